// The system's texts for Win32 error codes, the error kinds the seams report, and UTF-16 conversion.
#include "platform/win32/os_error.h"

#include "core/unicode.h"

namespace platform::win32 {

// Turns Win32 error codes into readable text and coarse kinds, and converts between UTF-8 and
// UTF-16 for the wide calls. The text comes from the system, loses its trailing line break and
// gains the number, so on an English system code 5 reads "Access is denied. (os error 5)". A code
// without a system text still yields a usable message.
std::string error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        std::wstring_view message(buffer, length);
        // The system's messages end with a line break, sometimes after a full stop and a blank.
        while (!message.empty() &&
               (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
            message.remove_suffix(1);
        }
        text = narrow(message);
    }
    // FormatMessageW allocated this buffer itself, so it is released with LocalFree, and only
    // after narrow() has copied the text out of it.
    if (buffer != nullptr) LocalFree(buffer);
    if (text.empty()) text = "Unknown error";
    return text + " (os error " + std::to_string(code) + ")";
}

ErrorKind kind_of(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ErrorKind::not_found;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return ErrorKind::would_block;
        case ERROR_DIRECTORY:
        case ERROR_CANT_ACCESS_FILE:
        case ERROR_CANT_RESOLVE_FILENAME:
            return ErrorKind::invalid_input;
        // Codes not listed above, ERROR_ACCESS_DENIED among them, end up here; callers can then
        // tell them apart only by the error text.
        default:
            return ErrorKind::other;
    }
}

std::wstring wide(std::string_view text) {
    const std::u16string units = core::to_utf16(text);
    return std::wstring(units.begin(), units.end());
}

std::string narrow(std::wstring_view text) {
    return core::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

}  // namespace platform::win32
