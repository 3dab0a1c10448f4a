// The current user's registry: string values read with RegOpenKeyExW and RegQueryValueExW.
#include "platform/registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <windows.h>

#include "platform/win32/os_error.h"

namespace platform {

namespace {

constexpr DWORD first_buffer_bytes = 2048;
// A value that keeps growing between two reads is given up on after this many tries.
constexpr int max_reads = 8;

class Key {
public:
    explicit Key(HKEY key) : key_(key) {}
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { RegCloseKey(key_); }
    HKEY get() const { return key_; }

private:
    HKEY key_;
};

}  // namespace

std::optional<std::string> current_user_string_value(std::string_view key, std::string_view value_name) {
    const std::wstring wide_key = win32::wide(key);
    const std::wstring wide_name = win32::wide(value_name);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide_key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const Key held(opened);

    std::vector<BYTE> buffer(first_buffer_bytes);
    DWORD type = REG_NONE;
    DWORD size = 0;
    for (int read = 0;; ++read) {
        if (read == max_reads) return std::nullopt;
        size = static_cast<DWORD>(buffer.size());
        const LSTATUS status =
            RegQueryValueExW(held.get(), wide_name.c_str(), nullptr, &type, buffer.data(), &size);
        if (status == ERROR_SUCCESS) break;
        if (status != ERROR_MORE_DATA) return std::nullopt;
        // The size needed, plus room for the NUL a string stored without one gets when read.
        buffer.resize(std::max<std::size_t>(size, buffer.size()) + sizeof(wchar_t));
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return std::nullopt;

    // Nothing is expanded: an expandable string comes back with its %NAME% references.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), buffer.data(), text.size() * sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return win32::narrow(text);
}

}  // namespace platform
