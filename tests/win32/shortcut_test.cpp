// The launch shortcut with stand-ins for PowerShell and Explorer, which Wine lacks, and the whole
// FiveM launch on a fake installation found through the registry.
#include "platform/shortcut.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "fivem/launch.h"
#include "fivem/support.h"
#include "platform/process.h"
#include "platform/win32/shell_programs.h"
#include "support.h"

namespace {

using namespace win32_test;
using namespace std::chrono_literals;

// Points the shortcut seam at stand-ins for one test.
class StandIns {
public:
    // `powershell_name` selects the behaviour, since the helper acts according to its file name.
    // Declare this object after the TempFolder, so that the programs are reset before the folder
    // holding them is removed.
    StandIns(const fs::path& folder, const std::string& powershell_name,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(30'000)) {
        // This replaces process-wide state, so two live objects would overwrite each other's
        // programs.
        platform::win32::set_shell_programs_for_testing({
            .powershell = stand_in(folder / "system", powershell_name),
            .explorer = stand_in(folder / "windows", "explorer.exe"),
            .shortcut_timeout = timeout,
        });
        explorer_record_ = folder / "windows" / "explorer.exe.record";
    }
    // Resetting in the destructor also covers a test that returns early from a failed ASSERT.
    ~StandIns() { platform::win32::reset_shell_programs_for_testing(); }
    // A copy would reset the programs when it is destroyed, while the original is still in use.
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    const fs::path& explorer_record() const { return explorer_record_; }

private:
    fs::path explorer_record_;
};

// Only paths are put together here and nothing is created on disk. A test that expects the
// shortcut to be written must create "Data Folder" first.
platform::Shortcut fivem_shortcut(const fs::path& folder) {
    return platform::Shortcut{
        .file = folder / "Data Folder" / "FiveM-launch.lnk",
        .target = folder / "Games" / "FiveM" / "FiveM.exe",
        .arguments = "-b3095 -pure_1 fivem://connect/city.example:30120",
        .working_dir = folder / "Games" / "FiveM",
        .description = "Start FiveM with ORLO Launcher",
    };
}

TEST(SystemShellPrograms, AreFullPathsUnderTheSystemAndWindowsFolders) {
    wchar_t system[MAX_PATH] = {};
    wchar_t windows[MAX_PATH] = {};
    ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
    // `GetSystemWindowsDirectoryW` gives the shared Windows folder even on a terminal server,
    // where `GetWindowsDirectoryW` may give a private one for the user.
    ASSERT_NE(GetSystemWindowsDirectoryW(windows, MAX_PATH), 0u);
    const auto programs = platform::win32::system_shell_programs();
    EXPECT_EQ(programs.powershell, fs::path(system) / L"WindowsPowerShell\\v1.0\\powershell.exe");
    EXPECT_EQ(programs.explorer, fs::path(windows) / L"explorer.exe");
    EXPECT_EQ(programs.shortcut_timeout, 30s);
    // This holds only while no replacement is set, so a test that forgot to reset the programs
    // could make it fail, depending on the order of the tests.
    EXPECT_EQ(platform::win32::shell_programs().powershell, programs.powershell) << "the product's choice";
}

TEST(WriteShortcut, PowerShellGetsTheFixedScriptAndExactlyTheThreeVariables) {
    TempFolder dir;
    const StandIns stand_ins(dir.path(), "powershell.exe");
    const auto shortcut = fivem_shortcut(dir.path());
    fs::create_directories(shortcut.file.parent_path());

    const auto written = platform::write_shortcut(shortcut);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, "WARNING: stand-in") << "the error output of a success is handed on";
    const auto record = read_file(shortcut.file);
    ASSERT_TRUE(record.has_value()) << "the stand-in writes the shortcut named in ORLO_FIVEM_SHORTCUT";

    auto variables = record_values(*record, "env");
    // The order in which the variables are recorded is not part of the contract, so they are
    // sorted to ARGS, EXE, SHORTCUT. Comparing whole vectors also catches an extra recorded
    // variable.
    std::sort(variables.begin(), variables.end());
    EXPECT_EQ(variables, (std::vector<std::string>{
                             "ORLO_FIVEM_ARGS=-b3095 -pure_1 fivem://connect/city.example:30120",
                             "ORLO_FIVEM_EXE=" + core::path_to_utf8(shortcut.target),
                             "ORLO_FIVEM_SHORTCUT=" + core::path_to_utf8(shortcut.file),
                         }));
    const auto arguments = record_values(*record, "arg");
    // The count must be an ASSERT because the lines below index up to `arguments[3]`.
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_EQ(arguments[0], "-NoProfile");
    EXPECT_EQ(arguments[1], "-NonInteractive");
    EXPECT_EQ(arguments[2], "-Command");
    const std::string& script = arguments[3];
    // This setting must come first: it turns later errors into terminating ones, so a failed step
    // ends the script instead of letting it run on to an apparent success.
    EXPECT_TRUE(script.starts_with("$ErrorActionPreference='Stop';")) << script;
    EXPECT_NE(script.find("New-Object -ComObject WScript.Shell"), std::string::npos);
    EXPECT_NE(script.find("CreateShortcut($env:ORLO_FIVEM_SHORTCUT)"), std::string::npos);
    // The working folder is derived from the target inside the script, which is why three
    // variables are enough and none carries `working_dir`.
    EXPECT_NE(script.find("(Split-Path -LiteralPath $env:ORLO_FIVEM_EXE)"), std::string::npos);
    EXPECT_NE(script.find("Description='Start FiveM with ORLO Launcher'"), std::string::npos);
    EXPECT_TRUE(script.ends_with("$link.Save()")) << script;
    EXPECT_EQ(script.find("fivem://"), std::string::npos)
        << "paths and arguments travel only in the variables";
    // "Games" is a folder in the target path, so finding it would mean that a path had been pasted
    // into the script text, where quotes or `$` in a name could change its meaning.
    EXPECT_EQ(script.find("Games"), std::string::npos);
}

TEST(WriteShortcut, AFailingPowerShellHandsOverItsErrorOutput) {
    TempFolder dir;
    const StandIns stand_ins(dir.path(), "powershell-fail.exe");
    const auto written = platform::write_shortcut(fivem_shortcut(dir.path()));
    ASSERT_FALSE(written.has_value());
    // The error is a variant, and `get_if` gives null for another alternative. A PowerShell that
    // ran and failed must be told apart from one that did not start or finish.
    const auto* failed = std::get_if<platform::ShortcutWriteFailed>(&written.error());
    ASSERT_NE(failed, nullptr);
    // The output is handed over raw, with its leading blanks and line end. Trimming happens
    // further up, as the message in the last launch test shows.
    EXPECT_EQ(failed->error_output, "  Running scripts is disabled on this system.\r\n");
}

TEST(WriteShortcut, APowerShellThatNeverEndsIsStoppedAtTheTimeOut) {
    TempFolder dir;
    // The short limit keeps the test quick; with the default it would wait 30 seconds.
    const StandIns stand_ins(dir.path(), "powershell-hang.exe", 400ms);
    const auto written = platform::write_shortcut(fivem_shortcut(dir.path()));
    ASSERT_FALSE(written.has_value());
    // A time-out is reported as `ShortcutStartFailed`, not as a failed write, and its cause
    // carries the limit in milliseconds.
    const auto* stopped = std::get_if<platform::ShortcutStartFailed>(&written.error());
    ASSERT_NE(stopped, nullptr);
    EXPECT_EQ(stopped->cause.message(), "PowerShell did not finish within 400 ms and was stopped");
    EXPECT_FALSE(is_running("powershell-hang.exe")) << "the stand-in is stopped, not left behind";
}

TEST(WriteShortcut, APowerShellThatCannotStartIsAStartFailure) {
    platform::win32::set_shell_programs_for_testing({.powershell = L"C:\\nonexistent\\powershell.exe"});
    TempFolder dir;
    const auto written = platform::write_shortcut(fivem_shortcut(dir.path()));
    // No StandIns object guards this test, so the reset has to come before the first ASSERT, which
    // could leave the function early.
    platform::win32::reset_shell_programs_for_testing();
    ASSERT_FALSE(written.has_value());
    EXPECT_NE(std::get_if<platform::ShortcutStartFailed>(&written.error()), nullptr);
}

TEST(OpenShortcut, ExplorerGetsThePathAsItsOneArgument) {
    TempFolder dir;
    const StandIns stand_ins(dir.path(), "powershell.exe");
    // The blanks and the comma are deliberate: Explorer treats commas in its command line as
    // separators, so the path must arrive quoted as one piece. The file is not created, as only
    // the handover is tested.
    const fs::path file = dir.path() / "Data Folder, Two" / "FiveM-launch.lnk";
    ASSERT_TRUE(platform::open_shortcut(file).has_value());
    const auto record = wait_for_file(stand_ins.explorer_record());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record_values(*record, "arg"), std::vector<std::string>{core::path_to_utf8(file)});
}

// The DLLs the launcher checks, and the folder layout FiveM installs.
fs::path make_installation(const fs::path& root) {
    const fs::path app = root / "FiveM.app";
    fs::create_directories(app / "mods");
    stand_in(root, "FiveM.exe");
    // `copy_file` without options fails if the target exists, so `root` must be a fresh folder.
    for (const char* name : {"rage-scripting-five.dll", "adhesive.dll", "nui-core.dll"}) {
        fs::copy_file(fake_dll(), app / name);
    }
    // The launch tests compare this file byte for byte, line ends included, so a change here has
    // to be repeated in their expected texts.
    write_file(app / "CitizenFX.ini", "[Game]\r\nSavedBuildNumber=2802\r\nUpdateChannel=production\r\n");
    write_file(app / "mods" / "broken.rpf", "7FPR");
    return app;
}

TEST(LaunchFiveM, RunsTheWholeSequenceOnAFakeInstallation) {
    // Other test programs under this Wine prefix run FiveM's names too.
    const fivem_test::FiveMProcessTestLock lock;
    // Objects are destroyed in reverse order: the children end first, then the overrides are
    // undone and the folder is removed, and the lock goes last. Moving the children above the
    // folder would leave running programs in it during removal.
    TempFolder dir;
    const fs::path root = dir.path() / "Games" / "FiveM";
    const fs::path app = make_installation(root);
    // The launch below gets no program path, so the installation has to be found through this
    // value.
    const RegistryOverride value(L"Software\\CitizenFX\\FiveM", L"Last Run Location", root.native());
    // The shortcut is written below this folder, so the redirection also keeps the test out of the
    // user's real data.
    const EnvOverride local(L"LOCALAPPDATA", (dir.path() / "Local App Data").native());
    const StandIns stand_ins(dir.path(), "powershell.exe");
    Child running(root / "FiveM.exe");
    // The game process has its own name and lies in "FiveM.app", so it checks that the launch ends
    // more than "FiveM.exe".
    Child game(stand_in(app, "FiveM_b3095_GTAProcess.exe"));

    model::LaunchSettings settings;
    // The two settings show up twice: as "-b3095 -pure_1" in the shortcut's arguments, and as
    // SavedBuildNumber=3095 and PureLevel=1 in the ini file.
    settings.game_build = 3095;
    settings.pure_level = 1;
    const auto launched = fivem::launch_fivem("city.example:30120", std::nullopt, settings);
    ASSERT_TRUE(launched.has_value()) << launched.error().full_text();
    // A broken mod does not stop the launch; its file name comes back as the value of a success.
    EXPECT_EQ(*launched, std::optional<std::string>("broken.rpf"));

    EXPECT_FALSE(running.running());
    EXPECT_FALSE(game.running());
    // The build number is replaced in place, the unrelated UpdateChannel line survives, and the
    // missing PureLevel is appended with the same CRLF line end.
    EXPECT_EQ(read_file(app / "CitizenFX.ini"),
              "[Game]\r\nSavedBuildNumber=3095\r\nUpdateChannel=production\r\nPureLevel=1\r\n");

    // The test creates neither "Local App Data" nor "OrloLauncher", so the launch has to make the
    // folders itself.
    const fs::path shortcut = dir.path() / "Local App Data" / "OrloLauncher" / "FiveM-launch.lnk";
    // A plain read is enough because the launch waits for PowerShell to finish. Explorer is not
    // waited for, hence `wait_for_file` further down.
    const auto written = read_file(shortcut);
    ASSERT_TRUE(written.has_value());
    const auto variables = record_values(*written, "env");
    EXPECT_NE(std::find(variables.begin(), variables.end(),
                        "ORLO_FIVEM_ARGS=-b3095 -pure_1 fivem://connect/city.example:30120"),
              variables.end());
    // The installation's canonical path is verbatim; PowerShell and Explorer get it plain.
    EXPECT_NE(std::find(variables.begin(), variables.end(),
                        "ORLO_FIVEM_EXE=" + core::path_to_utf8(root / "FiveM.exe")),
              variables.end());
    const auto opened = wait_for_file(stand_ins.explorer_record());
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(record_values(*opened, "arg"), std::vector<std::string>{core::path_to_utf8(shortcut)});
}

TEST(LaunchFiveM, APowerShellErrorStopsTheLaunchBeforeFiveMIsTouched) {
    // Other test programs under this Wine prefix run FiveM's names too.
    const fivem_test::FiveMProcessTestLock lock;
    TempFolder dir;
    const fs::path root = dir.path() / "FiveM";
    const fs::path app = make_installation(root);
    const EnvOverride local(L"LOCALAPPDATA", dir.path().native());
    const StandIns stand_ins(dir.path(), "powershell-fail.exe");
    Child running(root / "FiveM.exe");

    // The program path is given directly, so this test needs no registry value.
    const auto launched = fivem::launch_fivem("city.example:30120", root / "FiveM.exe", {});
    ASSERT_FALSE(launched.has_value());
    EXPECT_EQ(launched.error().message(),
              "Could not prepare the FiveM shortcut: Running scripts is disabled on this system.");
    // The running FiveM and the unchanged ini file together fix the order: the shortcut must be
    // written before processes are ended or settings saved, so that a failure leaves the user's
    // session as it was.
    EXPECT_TRUE(running.running());
    EXPECT_EQ(read_file(app / "CitizenFX.ini"),
              "[Game]\r\nSavedBuildNumber=2802\r\nUpdateChannel=production\r\n");
}

}  // namespace
