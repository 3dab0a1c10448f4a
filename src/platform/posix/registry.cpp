// POSIX systems have no registry: every value is missing.
#include "platform/registry.h"

namespace platform {

std::optional<std::string> current_user_string_value(std::string_view, std::string_view) {
    return std::nullopt;
}

}  // namespace platform
