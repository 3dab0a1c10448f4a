// Loading a library on Windows: LoadLibraryExW searching the program's folder and System32 only.
#include "platform/library.h"

#include <windows.h>

#include "platform/win32/os_error.h"

namespace platform {

core::Result<Library> Library::load(std::string_view file_name) {
    std::string name(file_name);
    if (!is_plain_file_name(name)) return core::fail(name + ": not a library file name");
    // The same folders serve the libraries it imports in turn.
    constexpr DWORD search = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    // A damaged file answers with an error here instead of a message box the player has to close.
    DWORD previous_mode = 0;
    const bool mode_set = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_mode) != 0;
    HMODULE handle = LoadLibraryExW(win32::wide(name).c_str(), nullptr, search);
    const DWORD error = GetLastError();
    if (mode_set) SetThreadErrorMode(previous_mode, nullptr);
    if (handle == nullptr) return core::fail(name + ": " + win32::error_text(error));
    return Library(handle, std::move(name));
}

core::Result<LibraryFunction> Library::function(const char* name) const {
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(handle_), name);
    if (address == nullptr) {
        return core::fail(file_name_ + ": no function " + name + ": " + win32::error_text(GetLastError()));
    }
    return reinterpret_cast<LibraryFunction>(address);
}

}  // namespace platform
