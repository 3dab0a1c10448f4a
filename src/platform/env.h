// Environment variables and the per-user folders that come from them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The variable's value, or none when it is unset. A value that is not valid Unicode counts as unset.
std::optional<std::string> env_var(const std::string& name);

// Sets the variable for this process and the children it starts, or removes it when `value` is
// none. False when the system refuses (a name holding "=" or nothing).
bool set_env_var(const std::string& name, const std::optional<std::string>& value);

// The per-user data folder base: `LOCALAPPDATA` when set. On Windows nothing else; elsewhere the
// XDG data folder ($XDG_DATA_HOME, or ~/.local/share), which is what LOCALAPPDATA is on Windows.
std::optional<std::filesystem::path> data_dir_base();

}  // namespace platform
