// The current user's registry, where FiveM records its installation. There is none on POSIX systems.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The text of a string, expandable-string or multi-string value under HKEY_CURRENT_USER, with its
// trailing NULs removed and nothing expanded, as UTF-8. None when the key or value is missing, of
// another type or unreadable, and always on systems without a registry.
std::optional<std::string> current_user_string_value(std::string_view key, std::string_view value_name);

}  // namespace platform
