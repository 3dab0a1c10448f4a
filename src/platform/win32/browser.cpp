// Opening a URL on Windows: ShellExecuteExW with the "open" verb, as Explorer would for a link.
#include "platform/browser.h"

#include <string>

// <windows.h> first: the other Win32 headers build on its types.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
// clang-format on

#include "platform/win32/os_error.h"

namespace platform {

core::Status open_url_in_browser(std::string_view url) {
    const std::wstring file = win32::wide(url);
    const std::wstring verb = L"open";

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool com_ready = com == S_OK || com == S_FALSE;

    SHELLEXECUTEINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = nullptr;
    info.lpVerb = verb.c_str();
    info.lpFile = file.c_str();
    info.lpParameters = nullptr;
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;
    const BOOL opened = ShellExecuteExW(&info);
    // Read before anything else can overwrite it, CoUninitialize included.
    const DWORD last_error = GetLastError();

    if (com_ready) CoUninitialize();
    if (!opened) return win32::fail(last_error);
    return {};
}

}  // namespace platform
