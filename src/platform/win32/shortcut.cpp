// Launch shortcuts on Windows: PowerShell writes the ".lnk" through WScript.Shell from three environment
// variables, and Explorer opens it. Both are started by full path; PowerShell gets a time-out.
#include "platform/shortcut.h"

#include <mutex>
#include <optional>
#include <vector>

#include <windows.h>

#include "core/paths.h"
#include "platform/process.h"
#include "platform/win32/child.h"
#include "platform/win32/os_error.h"
#include "platform/win32/shell_programs.h"

namespace platform {

namespace win32 {

namespace {

std::mutex programs_mutex;
std::optional<ShellPrograms> test_programs;

std::filesystem::path folder_from(UINT (*get)(LPWSTR, UINT), const wchar_t* fallback) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const UINT length = get(buffer.data(), static_cast<UINT>(buffer.size()));
        if (length == 0) return fallback;
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

}  // namespace

ShellPrograms system_shell_programs() {
    const auto system = folder_from(GetSystemDirectoryW, L"C:\\Windows\\System32");
    // The shared Windows folder, not a per-user one that terminal services may hand out.
    const auto windows = folder_from(GetSystemWindowsDirectoryW, L"C:\\Windows");
    return ShellPrograms{
        .powershell = system / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe",
        .explorer = windows / L"explorer.exe",
    };
}

ShellPrograms shell_programs() {
    const std::lock_guard lock(programs_mutex);
    if (test_programs) return *test_programs;
    return system_shell_programs();
}

void set_shell_programs_for_testing(const ShellPrograms& programs) {
    const std::lock_guard lock(programs_mutex);
    test_programs = programs;
}

void reset_shell_programs_for_testing() {
    const std::lock_guard lock(programs_mutex);
    test_programs.reset();
}

}  // namespace win32

namespace {

// PowerShell's single-quoted string: every kind of single quote it knows (', and U+2018 to U+201B) is
// doubled.
std::string single_quoted(std::string_view text) {
    std::string quoted = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool curly = i + 2 < text.size() && text[i] == '\xE2' && text[i + 1] == '\x80' &&
                           static_cast<unsigned char>(text[i + 2]) >= 0x98 &&
                           static_cast<unsigned char>(text[i + 2]) <= 0x9B;
        const std::size_t length = curly ? 3 : 1;
        quoted += text.substr(i, length);
        if (curly || text[i] == '\'') quoted += text.substr(i, length);
        i += length - 1;
    }
    quoted.push_back('\'');
    return quoted;
}

std::string duration_text(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

// Paths and arguments reach the script only through the environment, never inside its text. The
// working folder is the target's own, which is what callers give as `working_dir`.
std::string shortcut_script(std::string_view description) {
    return "$ErrorActionPreference='Stop';"
           "$shell=New-Object -ComObject WScript.Shell;"
           "$link=$shell.CreateShortcut($env:ORLO_FIVEM_SHORTCUT);"
           "$link.TargetPath=$env:ORLO_FIVEM_EXE;"
           "$link.Arguments=$env:ORLO_FIVEM_ARGS;"
           "$link.WorkingDirectory=(Split-Path -LiteralPath $env:ORLO_FIVEM_EXE);"
           "$link.Description=" +
           single_quoted(description) +
           ";"
           "$link.Save()";
}

}  // namespace

std::expected<std::string, ShortcutFailure> write_shortcut(const Shortcut& shortcut) {
    const win32::ShellPrograms programs = win32::shell_programs();
    Command command{
        .program = programs.powershell,
        .arguments = {"-NoProfile", "-NonInteractive", "-Command", shortcut_script(shortcut.description)},
        .environment = {{"ORLO_FIVEM_EXE", core::path_to_utf8(shortcut.target)},
                        {"ORLO_FIVEM_SHORTCUT", core::path_to_utf8(shortcut.file)},
                        {"ORLO_FIVEM_ARGS", shortcut.arguments}},
    };
    const auto run = win32::run_captured_until(command, programs.shortcut_timeout);
    if (!run) return std::unexpected(ShortcutFailure(ShortcutStartFailed{run.error()}));
    if (run->timed_out) {
        const std::string limit = duration_text(programs.shortcut_timeout);
        return std::unexpected(ShortcutFailure(ShortcutStartFailed{
            core::Error("PowerShell did not finish within " + limit + " and was stopped")}));
    }
    if (run->output.exit_code != 0) {
        return std::unexpected(ShortcutFailure(ShortcutWriteFailed{run->output.standard_error}));
    }
    return run->output.standard_error;
}

core::Status open_shortcut(const std::filesystem::path& file) {
    Command command{
        .program = win32::shell_programs().explorer,
        .arguments = {core::path_to_utf8(file)},
    };
    return start_detached(command);
}

}  // namespace platform
