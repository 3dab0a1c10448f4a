// The Windows programs the launch shortcut needs: PowerShell, which writes it through WScript.Shell, and
// Explorer, which opens it. Tests point them at stand-ins, since Wine has neither.
#pragma once

#include <chrono>
#include <filesystem>

namespace platform::win32 {

struct ShellPrograms {
    std::filesystem::path powershell;
    std::filesystem::path explorer;
    // A PowerShell that has not written the shortcut by then is stopped and the step fails.
    std::chrono::milliseconds shortcut_timeout{30'000};
};

// The real programs by their full paths under the system and Windows folders: started by bare name,
// a program of that name planted in the launcher's or the current folder would run instead.
ShellPrograms system_shell_programs();

// What write_shortcut and open_shortcut use: the system's programs unless tests set others.
ShellPrograms shell_programs();
void set_shell_programs_for_testing(const ShellPrograms& programs);
void reset_shell_programs_for_testing();

}  // namespace platform::win32
