// Environment and per-user folders on POSIX systems.
#include "platform/env.h"

#include <cstdlib>

#include "core/paths.h"
#include "core/unicode.h"

namespace platform {

// Text that is not valid UTF-8 counts as unset, so a caller cannot tell the two apart; an empty
// value comes back as an empty string.
std::optional<std::string> env_var(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    std::string text(value);
    if (!core::is_valid_utf8(text)) return std::nullopt;
    return text;
}

// A missing value removes the variable; the name is checked first because "=" ends the name in an
// environment entry.
bool set_env_var(const std::string& name, const std::optional<std::string>& value) {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    return (value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str())) == 0;
}

std::optional<std::filesystem::path> data_dir_base() {
    if (auto local = env_var("LOCALAPPDATA")) return core::path_from_utf8(*local);
    // A relative value is skipped: XDG_DATA_HOME=data with HOME=/home/u gives
    // /home/u/.local/share.
    if (auto xdg = env_var("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
        return core::path_from_utf8(*xdg);
    }
    if (auto home = env_var("HOME"); home && !home->empty()) {
        return core::path_from_utf8(*home) / ".local" / "share";
    }
    return std::nullopt;
}

}  // namespace platform
