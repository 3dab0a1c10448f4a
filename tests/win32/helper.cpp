// The one small program the Windows tests start. Run with a mode as its first argument it does one job
// for a test; copied under another name it stands in for a program Wine lacks or for FiveM:
//   "powershell*.exe"  writes the shortcut named by ORLO_FIVEM_SHORTCUT with what it was given;
//                      "*fail*" instead reports an error and exits 1, "*hang*" never finishes;
//   "FiveM*.exe"       records its arguments beside itself and sleeps until it is terminated;
//   any other name     records its arguments beside itself in "<name>.record".
// With ORLO_TEST_SHELL=windows (the real program's test) PowerShell writes a real shortcut through
// IShellLinkW, as WScript.Shell does, and "explorer.exe" opens its argument with ShellExecuteExW, as
// Explorer does for a shortcut, besides recording its arguments.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// <windows.h> first: the other Win32 headers build on its types.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
// clang-format on

#include "platform/fs.h"

namespace {

std::string utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::wstring own_path() {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::wstring(buffer.data(), length);
}

std::wstring lower(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

std::vector<std::wstring> arguments() {
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> result(list, list + count);
    LocalFree(list);
    return result;
}

std::string env(const wchar_t* name) {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return "<unset>";
    return utf8(std::wstring_view(buffer.data(), length));
}

// Every argument after the program and every ORLO_ variable, one per line; the reader splits at LF.
std::string record(const std::vector<std::wstring>& args) {
    std::string text = "pid=" + std::to_string(GetCurrentProcessId()) + "\n";
    for (std::size_t i = 1; i < args.size(); ++i)
        text += "arg=" + utf8(args[i]) + "\n";
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            const std::wstring_view item(entry);
            if (lower(std::wstring(item.substr(0, 5))) == L"orlo_" && !item.starts_with(L"ORLO_TEST_")) {
                text += "env=" + utf8(item) + "\n";
            }
        }
        FreeEnvironmentStringsW(block);
    }
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    text += "cwd=" + utf8(folder) + "\n";
    return text;
}

// Written beside and moved into place, so a test that sees the file sees all of it.
bool write_whole(const std::wstring& path, const std::string& bytes) {
    const std::wstring part = path + L".part";
    HANDLE file =
        CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void print(DWORD stream, const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Stand-ins are killed by the tests; this only keeps a forgotten one from living on.
constexpr DWORD longest_sleep_ms = 120'000;

std::wstring wide_env(const wchar_t* name) {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::wstring(buffer.data(), length);
}

bool windows_shell() { return env(L"ORLO_TEST_SHELL") == "windows"; }

// What WScript.Shell's CreateShortcut and Save do with the launcher's three variables.
bool write_real_shortcut() {
    const std::wstring target = wide_env(L"ORLO_FIVEM_EXE");
    const std::wstring file = wide_env(L"ORLO_FIVEM_SHORTCUT");
    const std::wstring arguments = wide_env(L"ORLO_FIVEM_ARGS");
    const std::wstring folder = target.substr(0, target.find_last_of(L'\\'));
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return false;
    IShellLinkW* link = nullptr;
    bool saved = false;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        link->SetPath(target.c_str());
        link->SetArguments(arguments.c_str());
        link->SetWorkingDirectory(folder.c_str());
        IPersistFile* persist = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
            saved = SUCCEEDED(persist->Save(file.c_str(), TRUE));
            persist->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return saved;
}

// Explorer opening a shortcut: the shell resolves it and starts its target.
bool shell_open(const std::wstring& file) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SHELLEXECUTEINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool opened = ShellExecuteExW(&info);
    CoUninitialize();
    return opened;
}

int powershell(const std::vector<std::wstring>& args, const std::wstring& name) {
    const std::string text = record(args);
    if (name.find(L"fail") != std::wstring::npos) {
        print(STD_ERROR_HANDLE, "  Running scripts is disabled on this system.\r\n");
        return 1;
    }
    if (name.find(L"hang") != std::wstring::npos) {
        write_whole(own_path() + L".record", text);
        Sleep(longest_sleep_ms);
        return 0;
    }
    if (windows_shell()) {
        if (!write_real_shortcut()) {
            print(STD_ERROR_HANDLE, "cannot write the shortcut");
            return 2;
        }
        return 0;
    }
    std::vector<wchar_t> target(32768);
    const DWORD length =
        GetEnvironmentVariableW(L"ORLO_FIVEM_SHORTCUT", target.data(), static_cast<DWORD>(target.size()));
    if (length == 0 || !write_whole(std::wstring(target.data(), length), text)) {
        print(STD_ERROR_HANDLE, "cannot write the shortcut");
        return 2;
    }
    print(STD_ERROR_HANDLE, "WARNING: stand-in");
    return 0;
}

struct ColorDialogSearch {
    HWND dialog = nullptr;
    HWND owner = nullptr;
};

// The colour dialog of another process of this session: a dialog window with the colour edits.
BOOL CALLBACK find_color_dialog(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<ColorDialogSearch*>(context);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    constexpr int red_edit = 706;
    if (process != GetCurrentProcessId() && std::wstring(name) == L"#32770" && IsWindowVisible(window) &&
        GetDlgItem(window, red_edit) != nullptr) {
        search->dialog = window;
        search->owner = GetWindow(window, GW_OWNER);
        return FALSE;
    }
    return TRUE;
}

// What a person does in the colour dialog: types the colour's red, green and blue into its edits and
// presses OK. Records the owner's process and size beside itself, so the test sees who owns the dialog.
int choose_color(const std::wstring& hex) {
    const unsigned long rgb = std::wcstoul(hex.c_str(), nullptr, 16);
    ColorDialogSearch search;
    for (int tries = 0; tries < 300 && !search.dialog; ++tries) {
        EnumWindows(find_color_dialog, reinterpret_cast<LPARAM>(&search));
        if (!search.dialog) Sleep(100);
    }
    if (!search.dialog) {
        print(STD_ERROR_HANDLE, "no colour dialog");
        return 3;
    }
    RECT owner_rect{};
    DWORD owner_process = 0;
    GetWindowThreadProcessId(search.owner, &owner_process);
    GetWindowRect(search.owner, &owner_rect);
    constexpr int edits[] = {706, 707, 708};
    const unsigned values[] = {unsigned(rgb >> 16) & 0xFF, unsigned(rgb >> 8) & 0xFF, unsigned(rgb) & 0xFF};
    for (int i = 0; i < 3; ++i) SetDlgItemInt(search.dialog, edits[i], values[i], FALSE);
    PostMessageW(search.dialog, WM_COMMAND, IDOK, 0);
    const std::string report = "owner-pid=" + std::to_string(owner_process) + "\nowner-size=" +
                               std::to_string(owner_rect.right - owner_rect.left) + "x" +
                               std::to_string(owner_rect.bottom - owner_rect.top) + "\n";
    return write_whole(own_path() + L".record", report) ? 0 : 2;
}

// Whether the font family is installed and has a glyph for every character of `text`.
int has_glyphs(const std::wstring& family, const std::wstring& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, family.c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&wanted);
    HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    std::vector<WORD> glyphs(text.size());
    const DWORD mapped = GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                                          GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    if (lower(face) != lower(family)) {
        print(STD_ERROR_HANDLE, "no font " + utf8(family) + ", only " + utf8(face));
        return 4;
    }
    for (const WORD glyph : glyphs) {
        if (mapped == GDI_ERROR || glyph == 0xFFFF) {
            print(STD_ERROR_HANDLE, utf8(family) + " lacks glyphs of " + utf8(text));
            return 5;
        }
    }
    return 0;
}

}  // namespace

int main() {
    const std::vector<std::wstring> args = arguments();
    const std::wstring path = own_path();
    const std::wstring name = lower(path.substr(path.find_last_of(L'\\') + 1));

    if (name.starts_with(L"powershell")) return powershell(args, name);
    if (name.starts_with(L"fivem")) {
        write_whole(path + L".record", record(args));
        Sleep(longest_sleep_ms);
        return 0;
    }
    if (name == L"explorer.exe" && windows_shell()) {
        const bool recorded = write_whole(path + L".record", record(args));
        return recorded && args.size() > 1 && shell_open(args[1]) ? 0 : 2;
    }
    if (name != L"win32_helper.exe") return write_whole(path + L".record", record(args)) ? 0 : 2;

    const std::wstring mode = args.size() > 1 ? args[1] : L"";
    if (mode == L"echo") {
        // The arguments on standard output, standard input's bytes after them, a line on standard
        // error and the exit code named by ORLO_TEST_EXIT.
        std::string text = record(args);
        char buffer[256];
        DWORD count = 0;
        std::string input;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof(buffer), &count, nullptr) &&
               count > 0) {
            input.append(buffer, count);
        }
        print(STD_OUTPUT_HANDLE, text + "stdin=" + input + "\n");
        print(STD_ERROR_HANDLE, "to standard error");
        return std::atoi(env(L"ORLO_TEST_EXIT").c_str());
    }
    if (mode == L"flood" && args.size() > 2) {
        // Fills both pipes well past their buffers, interleaved.
        const std::string block(4096, 'x');
        const int blocks = _wtoi(args[2].c_str());
        for (int i = 0; i < blocks; ++i) {
            print(STD_ERROR_HANDLE, block);
            print(STD_OUTPUT_HANDLE, block);
        }
        return 0;
    }
    if (mode == L"probe-handle" && args.size() > 3) {
        // Whether a file handle of the parent's is open here: an inherited handle keeps its value, and
        // a handle of our own at that value names another file.
        const auto value = static_cast<std::uintptr_t>(std::wcstoull(args[2].c_str(), nullptr, 16));
        std::vector<wchar_t> name(32768);
        const DWORD length = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(value), name.data(),
                                                       static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
        const bool inherited = length > 0 && lower(std::wstring(name.data(), length)) == lower(args[3]);
        print(STD_OUTPUT_HANDLE, inherited ? "inherited" : "not inherited");
        return 0;
    }
    if (mode == L"hold-lock" && args.size() > 3) {
        // Holds the lock file the launcher takes and tells the test through a marker file.
        auto lock = platform::LockFile::acquire(std::filesystem::path(args[2]));
        if (!lock) {
            print(STD_ERROR_HANDLE, lock.error().error.message());
            return 3;
        }
        if (!write_whole(args[3], "held")) return 2;
        Sleep(longest_sleep_ms);
        return 0;
    }
    if (mode == L"choose-color" && args.size() > 2) return choose_color(args[2]);
    if (mode == L"glyphs" && args.size() > 3) return has_glyphs(args[2], args[3]);
    print(STD_ERROR_HANDLE, "unknown mode");
    return 64;
}
