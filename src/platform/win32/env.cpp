// Environment and per-user folders on Windows.
#include "platform/env.h"

#include <windows.h>

#include <vector>

#include "core/paths.h"
#include "core/unicode.h"

namespace platform {

// Reads and sets environment variables, converting between the callers' UTF-8 and the UTF-16 of
// Windows, and takes the base of the data folder from them. env_var asks for the size first and
// then for the value; a missing variable and one with broken UTF-16 both answer none.
std::optional<std::string> env_var(const std::string& name) {
    const std::u16string wide_name = core::to_utf16(name);
    const auto* key = reinterpret_cast<const wchar_t*>(wide_name.c_str());
    const DWORD needed = GetEnvironmentVariableW(key, nullptr, 0);
    // The size includes the terminating NUL: abc answers 4 here and 3 below, and an empty variable
    // answers 1. A later length of at least needed means the value grew between the calls.
    if (needed == 0) return std::nullopt;
    std::vector<wchar_t> buffer(needed);
    // Success need not reset the last error, and a stale one would make an empty value look like a
    // failure.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(key, buffer.data(), needed);
    // A variable set to the empty text answers 0 too, without an error.
    if (length >= needed || (length == 0 && GetLastError() != ERROR_SUCCESS)) return std::nullopt;
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(buffer.data()), length);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // An unpaired surrogate is not valid Unicode: treat the variable as unset, as on POSIX.
        const char16_t unit = wide[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF) return std::nullopt;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
    }
    return core::from_utf16(wide);
}

bool set_env_var(const std::string& name, const std::optional<std::string>& value) {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    const std::u16string wide_name = core::to_utf16(name);
    const auto* key = reinterpret_cast<const wchar_t*>(wide_name.c_str());
    // Removing a variable that is not set counts as success.
    if (!value) return SetEnvironmentVariableW(key, nullptr) != 0 || GetLastError() == ERROR_ENVVAR_NOT_FOUND;
    const std::u16string wide_value = core::to_utf16(*value);
    return SetEnvironmentVariableW(key, reinterpret_cast<const wchar_t*>(wide_value.c_str())) != 0;
}

std::optional<std::filesystem::path> data_dir_base() {
    if (auto local = env_var("LOCALAPPDATA")) return core::path_from_utf8(*local);
    return std::nullopt;
}

}  // namespace platform
