// The whole launch against a fake FiveM installation in a temporary LOCALAPPDATA, with real programs.
#include "fivem/launch.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using fivem_test::FakeInstall;
using fivem_test::read_file;
using fivem_test::rpf_archive;
using fivem_test::RunningProgram;
using fivem_test::TempDir;
using fivem_test::write_file;

// These values can be traced through the tests: 3095 becomes "-b3095" and SavedBuildNumber,
// Release becomes "production", and 1 becomes "-pure_1" and PureLevel.
const model::LaunchSettings settings{3095, model::UpdateChannel::Release, 1};
// The waits given to every launch in these tests, so that a launch that fails to finish does not
// hold up the run for long.
const fivem::LaunchTimings fast{std::chrono::milliseconds(2000), std::chrono::milliseconds(1000)};
// Differs from the settings above in all three keys. A file still equal to this text was therefore
// not edited.
const std::string old_ini = "[Game]\r\nSavedBuildNumber=2802\r\nUpdateChannel=beta\r\nPureLevel=0\r\n";

// LOCALAPPDATA points into the temporary folder, so the launch finds the fake installation by its
// normal search. The order of the members matters: the lock comes before anything is set up, and
// the installation is built from the folder's path.
class LaunchFiveM : public ::testing::Test {
protected:
    LaunchFiveM() : install(dir.path() / "FiveM") {
        ::setenv("LOCALAPPDATA", dir.path().c_str(), 1);
        write_file(install.app / "CitizenFX.ini", old_ini);
    }
    // Without this, later tests in the same process would search a folder that has been deleted.
    ~LaunchFiveM() override { ::unsetenv("LOCALAPPDATA"); }

    // The launch keeps its shortcut beside the installation, below LOCALAPPDATA, not inside
    // FiveM's own folders.
    fs::path shortcut() const { return dir.path() / "OrloLauncher" / "FiveM-launch.lnk"; }

    fivem_test::FiveMProcessTestLock lock;
    TempDir dir;
    FakeInstall install;
};

// Follows one launch to its end: running programs of both installations are closed, the settings
// are edited with a backup, the shortcut is written, and FiveM starts through it.
TEST_F(LaunchFiveM, ClosesFiveMWritesTheSettingsAndStartsFiveMConnected) {
    RunningProgram main(install.app / "FiveM.exe");
    RunningProgram game(install.app / "FiveM_b3095_GTAProcess.exe");
    RunningProgram other(dir.path() / "Second" / "FiveM.exe");

    const auto launched = fivem::launch_fivem("127.0.0.1:30120", std::nullopt, settings, fast);
    ASSERT_TRUE(launched.has_value()) << launched.error().full_text();
    // An empty optional inside a successful result means that no damaged mod was found.
    EXPECT_EQ(*launched, std::nullopt);
    EXPECT_TRUE(main.ended());
    EXPECT_TRUE(game.ended());
    EXPECT_TRUE(other.ended());
    EXPECT_EQ(read_file(install.app / "CitizenFX.ini"),
              "[Game]\r\nSavedBuildNumber=3095\r\nUpdateChannel=production\r\nPureLevel=1\r\n");
    // The backup holds the bytes from before the edit.
    EXPECT_EQ(read_file(install.app / "CitizenFX.ini.orlo-launcher.bak"), old_ini);

    const std::string entry = read_file(shortcut());
    EXPECT_NE(entry.find("Comment=Start FiveM with ORLO Launcher\n"), std::string::npos) << entry;
    // The started program runs on its own and writes its record some time after the launch
    // returns, so the test has to wait for the file.
    ASSERT_TRUE(fivem_test::wait_for_file(install.record));
    EXPECT_EQ(read_file(install.record),
              install.root.string() + "\n-b3095\n-pure_1\nfivem://connect/127.0.0.1:30120\n");
}

// The stray program belongs to no installation, so the launch stops at verification. By then
// nothing may have been closed, edited, backed up or started, not even for the game that could be
// verified.
TEST_F(LaunchFiveM, UnverifiableFiveMStopsTheLaunchBeforeTheSettings) {
    RunningProgram game(install.app / "FiveM_b3095_GTAProcess.exe");
    RunningProgram stray(dir.path() / "Downloads" / "fivem_x.exe");

    const auto launched = fivem::launch_fivem("127.0.0.1:30120", std::nullopt, settings, fast);
    ASSERT_FALSE(launched.has_value());
    EXPECT_EQ(launched.error().message(), "Could not verify the running FiveM path");
    EXPECT_FALSE(game.ended());
    EXPECT_FALSE(stray.ended());
    EXPECT_EQ(read_file(install.app / "CitizenFX.ini"), old_ini);
    EXPECT_FALSE(fs::exists(install.app / "CitizenFX.ini.orlo-launcher.bak"));
    EXPECT_FALSE(fs::exists(install.record));
}

// A damaged mod is a warning, not an error: its name comes back in the successful result.
TEST_F(LaunchFiveM, DamagedModIsReportedAndTheLaunchGoesOn) {
    write_file(install.app / "mods" / "broken.rpf", rpf_archive(0, 0, 16));
    // Without a build no "-b" argument is passed, whereas pure level 0 is a real value and still
    // gives "-pure_0".
    const auto launched = fivem::launch_fivem("127.0.0.1:30120", std::nullopt, {std::nullopt, {}, 0}, fast);
    ASSERT_TRUE(launched.has_value()) << launched.error().full_text();
    EXPECT_EQ(*launched, std::optional<std::string>("broken.rpf"));
    ASSERT_TRUE(fivem_test::wait_for_file(install.record));
    EXPECT_EQ(read_file(install.record),
              install.root.string() + "\n-pure_0\nfivem://connect/127.0.0.1:30120\n");
}

// Each case fails at a different check, and all of these checks must come before the running game
// is closed and before anything is written.
TEST_F(LaunchFiveM, FailuresBeforeTheShortcutChangeNothingOnDisk) {
    const struct {
        const char* name;
        std::string address;
        model::LaunchSettings settings;
        // Damages the installation before the launch; null where the address or the settings are
        // already the cause. A plain function pointer suffices because the lambdas capture
        // nothing.
        void (*breakage)(const FakeInstall&);
        const char* message;
    } cases[] = {
        {"address without port", "127.0.0.1", settings, nullptr, "Address must be host:port"},
        {"bad port", "127.0.0.1:0", settings, nullptr, "Invalid server address: 127.0.0.1:0"},
        {"bad build", "127.0.0.1:30120", {0, {}, 0}, nullptr, "Game build must be between 1 and 99999"},
        {"bad pure level", "127.0.0.1:30120", {std::nullopt, {}, 3}, nullptr, "Pure level must be 0, 1 or 2"},
        {"FiveM missing", "127.0.0.1:30120", settings, [](const FakeInstall& i) { fs::remove(i.exe); },
         "FiveM was not found. Install and set up FiveM, then try again."},
        {"DLL missing", "127.0.0.1:30120", settings,
         [](const FakeInstall& i) { fs::remove(i.app / "adhesive.dll"); },
         "Required FiveM file is missing: adhesive.dll"},
        {"settings file linked", "127.0.0.1:30120", settings,
         [](const FakeInstall& i) {
             // The settings stay readable through the link, so the refusal comes from the link and
             // not from a missing file.
             fs::rename(i.app / "CitizenFX.ini", i.root / "elsewhere.ini");
             fs::create_symlink(i.root / "elsewhere.ini", i.app / "CitizenFX.ini");
         },
         "FiveM configuration must be a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own installation, and LOCALAPPDATA is pointed away from the fixture's
        // intact one, which the search would otherwise find.
        TempDir local;
        ::setenv("LOCALAPPDATA", local.path().c_str(), 1);
        FakeInstall broken(local.path() / "FiveM");
        write_file(broken.app / "CitizenFX.ini", old_ini);
        if (c.breakage != nullptr) c.breakage(broken);
        // Runs during the failing launch to show that a mistake found early does not cost the
        // player a running game.
        RunningProgram game(broken.app / "FiveM_b3095_GTAProcess.exe");

        const auto launched = fivem::launch_fivem(c.address, std::nullopt, c.settings, fast);
        ASSERT_FALSE(launched.has_value());
        EXPECT_EQ(launched.error().message(), c.message);
        EXPECT_FALSE(fs::exists(local.path() / "OrloLauncher")) << "no shortcut folder";
        EXPECT_FALSE(game.ended());
        EXPECT_FALSE(fs::exists(broken.app / "CitizenFX.ini.orlo-launcher.bak"));
    }
}

// A folder with a file in it stands where the shortcut belongs, and a plain remove fails on a
// folder that is not empty.
TEST_F(LaunchFiveM, OldShortcutThatCannotBeRemovedStopsTheLaunch) {
    // A shortcut that stayed behind would connect to the last server, so it must go before a new one.
    write_file(shortcut() / "blocker", "");
    RunningProgram game(install.app / "FiveM_b3095_GTAProcess.exe");
    const auto launched = fivem::launch_fivem("127.0.0.1:30120", std::nullopt, settings, fast);
    ASSERT_FALSE(launched.has_value());
    EXPECT_EQ(launched.error().message(), "Could not prepare the FiveM shortcut");
    // The system's own error is kept as the cause below the general message.
    EXPECT_NE(launched.error().cause(), nullptr);
    // The old shortcut is removed before FiveM is closed and the settings are edited, so this
    // failure leaves both untouched.
    EXPECT_FALSE(game.ended());
    EXPECT_EQ(read_file(install.app / "CitizenFX.ini"), old_ini);
}

TEST_F(LaunchFiveM, ShortcutOfTheLastLaunchIsReplaced) {
    ASSERT_TRUE(fivem::launch_fivem("10.0.0.1:30120", std::nullopt, settings, fast).has_value());
    ASSERT_TRUE(fivem_test::wait_for_file(install.record));
    // The first record must be complete and then deleted; otherwise the second wait would be
    // satisfied by the old file.
    fs::remove(install.record);
    ASSERT_TRUE(fivem::launch_fivem("10.0.0.2:30121", std::nullopt, settings, fast).has_value());
    ASSERT_TRUE(fivem_test::wait_for_file(install.record));
    EXPECT_NE(read_file(install.record).find("fivem://connect/10.0.0.2:30121\n"), std::string::npos);
    // The entry must be written anew, not appended to: nothing of the first address may remain.
    EXPECT_EQ(read_file(shortcut()).find("10.0.0.1"), std::string::npos);
}

}  // namespace
