// Win32 error codes as the program's errors: the system's own text (FormatMessageW) and the kinds that
// callers of the seams tell apart. Shared by the Windows side of the seams only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <windows.h>

#include "core/error.h"
#include "platform/os_error.h"

namespace platform::win32 {

// The system's message for `code` followed by " (os error <code>)".
std::string error_text(DWORD code);

inline core::Error error_from(DWORD code) {
    return core::Error(error_text(code));
}
inline std::unexpected<core::Error> fail(DWORD code) {
    return std::unexpected(error_from(code));
}
inline std::unexpected<core::Error> fail_last() {
    return fail(GetLastError());
}

ErrorKind kind_of(DWORD code);

inline OsError os_error(DWORD code) {
    return OsError{kind_of(code), error_from(code)};
}
inline std::unexpected<OsError> os_fail(DWORD code) {
    return std::unexpected(os_error(code));
}
inline std::unexpected<OsError> os_fail_last() {
    return os_fail(GetLastError());
}

// UTF-8 text to the NUL-terminated UTF-16 the wide calls take, and back (unpaired surrogates become
// U+FFFD). wchar_t is a UTF-16 unit on Windows.
std::wstring wide(std::string_view text);
std::string narrow(std::wstring_view text);

// An owned HANDLE; INVALID_HANDLE_VALUE and null both mean none.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release() {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void reset(HANDLE handle = nullptr) {
        if (valid()) CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace platform::win32
