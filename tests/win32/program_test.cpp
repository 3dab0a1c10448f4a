// The running program, the temporary folder and the installer start, with a stand-in installer that
// records the command line it was given.
#include "platform/program.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "updater/installer.h"
#include "support.h"

namespace {

using namespace win32_test;

// Changing the name of the test executable breaks this check, because the name is compared as
// literal text.
TEST(ProgramPath, IsThisTestProgram) {
    const auto path = platform::program_path();
    ASSERT_TRUE(path.has_value()) << path.error().full_text();
    EXPECT_EQ(path->filename(), "win32_tests.exe");
    EXPECT_TRUE(path->is_absolute());
}

TEST(CreateRandomDir, MakesNewFoldersWithTheNameRule) {
    const auto temp = platform::temp_dir();
    ASSERT_TRUE(temp.has_value());
    EXPECT_TRUE(fs::is_directory(*temp));
    TempFolder parent;
    // Passing the parent puts both folders inside `parent`, whose destructor removes them. The
    // second argument is the number of random characters added after the prefix.
    const auto first = platform::create_random_dir("orlo-launcher-update-", 6, parent.path());
    const auto second = platform::create_random_dir("orlo-launcher-update-", 6, parent.path());
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_NE(*first, *second);
    const std::string name = core::path_to_utf8(first->filename());
    // The prefix has 21 characters and 6 random ones follow, which makes 27. This has to stay an
    // ASSERT: with a shorter name, `begin() + 21` below would point past the end.
    ASSERT_EQ(name.size(), 27u);
    EXPECT_TRUE(name.starts_with("orlo-launcher-update-"));
    // The cast matters because `std::isalnum` has undefined behaviour for a negative `char`.
    EXPECT_TRUE(std::all_of(name.begin() + 21, name.end(),
                            [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
    EXPECT_TRUE(fs::is_directory(*first));
    // Missing parent folders are not created on the way; the call fails instead.
    EXPECT_FALSE(platform::create_random_dir("x", 6, parent.path() / "absent" / "deeper").has_value());
}

TEST(StartInstaller, TheInstallerReceivesTheNineSwitchesAsNineArguments) {
    TempFolder dir;
    // Both folder names contain a blank, so a switch that carries this path reaches the installer
    // whole only if it is quoted.
    const fs::path program_dir = dir.path() / "Program Files" / "ORLO Launcher";
    fs::create_directories(program_dir);
    // This file is only looked up and not started, so two bytes are enough. The metadata check
    // below separates a failed setup from a failed lookup.
    write_file(program_dir / "unins000.exe", "MZ");
    const auto marker = platform::metadata(program_dir / "unins000.exe");
    ASSERT_TRUE(marker.has_value());
    ASSERT_EQ(marker->kind, platform::FileKind::file);

    const auto update = platform::create_random_dir("orlo-launcher-update-", 6, dir.path());
    ASSERT_TRUE(update.has_value());
    const fs::path installer = stand_in(*update, "orlo-launcher-0.3.0.exe");
    const auto install_dir = updater::find_install_dir(program_dir);
    // An empty result compares unequal to a path, so the test ends here before `*install_dir` is
    // dereferenced.
    ASSERT_EQ(install_dir, program_dir);
    const auto switches = updater::installer_switches(*install_dir);
    ASSERT_EQ(switches.size(), 9u);
    ASSERT_TRUE(platform::start_installer(installer, switches).has_value());
    const auto record = wait_for_file(*update / "orlo-launcher-0.3.0.exe.record");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record_values(*record, "arg"), switches);
}

// Under the usual Windows argument rules a backslash before a closing quote escapes that quote. If
// the last backslash were not doubled, the folder would run on into "/SP-" and fewer arguments
// would arrive.
TEST(StartInstaller, AFolderEndingInABackslashStaysOneArgument) {
    TempFolder dir;
    const fs::path installer = stand_in(dir.path(), "orlo-launcher-0.3.0.exe");
    const std::vector<std::string> arguments{"/VERYSILENT", "/DIR=C:\\Program Files\\ORLO Launcher\\",
                                             "/SP-"};
    ASSERT_TRUE(platform::start_installer(installer, arguments).has_value());
    const auto record = wait_for_file(dir.path() / "orlo-launcher-0.3.0.exe.record");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record_values(*record, "arg"), arguments);
}

TEST(StartInstaller, AMissingInstallerIsTheSystemError) {
    TempFolder dir;
    // The folder exists and only the file is absent, so Windows reports error 2 (file not found)
    // and not 3 (path not found).
    const auto started = platform::start_installer(dir.path() / "absent.exe", {});
    ASSERT_FALSE(started.has_value());
    EXPECT_NE(started.error().message().find("(os error 2)"), std::string::npos) << started.error().message();
}

}  // namespace
