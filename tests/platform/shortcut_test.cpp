// The launch shortcut stand-in: the written entry, and opening it starts its target as described.
#include "platform/shortcut.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform_test::read_file;
using platform_test::TempDir;
using platform_test::write_file;

// The target is a shell script that records its working folder and then each argument in brackets,
// so the test sees how the stored argument string was split. The record appears by rename,
// complete at once.
TEST(Shortcut, OpeningStartsTheTargetWithItsArgumentsInItsFolder) {
    TempDir dir;
    // Awkward names: blanks, a line break and a backslash must survive the entry's escaping.
    const fs::path folder = dir.path() / " odd \\ folder\nX=1";
    fs::create_directories(folder);
    const fs::path target = folder / "FiveM.exe";
    const fs::path record = dir.path() / "record";
    write_file(target, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                           record.string() + ".part'\nmv '" + record.string() + ".part' '" + record.string() +
                           "'\n");
    fs::permissions(target, fs::perms::owner_all);

    // Arguments are one string here: the double blank must not yield an empty argument, and the
    // quoted pair must arrive as one, which makes four in the record.
    const platform::Shortcut shortcut{.file = dir.path() / "FiveM-launch.lnk",
                                      .target = target,
                                      .arguments = "-b3095  -pure_1 \"two words\" fivem://connect/host:1",
                                      .working_dir = folder,
                                      .description = "Start FiveM with ORLO Launcher"};
    // An older, shorter file is already in place; the entry must replace it, so its first line is
    // checked below.
    write_file(shortcut.file, "stale");
    const auto written = platform::write_shortcut(shortcut);
    ASSERT_TRUE(written.has_value());
    const std::string entry = read_file(shortcut.file);
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n")) << entry;
    EXPECT_NE(entry.find("\nComment=Start FiveM with ORLO Launcher\n"), std::string::npos);
    // Written raw, the folder's line break would end its value and turn the rest of the name into
    // a key X.
    EXPECT_EQ(entry.find("\nX=1"), std::string::npos) << "a line break in a value starts no key";

    ASSERT_TRUE(platform::open_shortcut(shortcut.file).has_value());
    ASSERT_TRUE(platform_test::wait_for_file(record));
    EXPECT_EQ(read_file(record),
              folder.string() + "\n[-b3095]\n[-pure_1]\n[two words]\n[fivem://connect/host:1]\n");
}

TEST(Shortcut, FailuresAreReported) {
    TempDir dir;
    // The parent folder is not created on demand, and the error is a variant whose alternative
    // tells the caller that writing failed.
    const auto written = platform::write_shortcut(
        {.file = dir.path() / "missing-folder" / "FiveM-launch.lnk", .target = "/bin/true"});
    ASSERT_FALSE(written.has_value());
    EXPECT_TRUE(std::holds_alternative<platform::ShortcutWriteFailed>(written.error()));
    EXPECT_FALSE(platform::open_shortcut(dir.path() / "none.lnk").has_value());
    // This file can be read and has the right header but names nothing to start, which must be an
    // error as well.
    write_file(dir.path() / "empty.lnk", "[Desktop Entry]\n");
    EXPECT_FALSE(platform::open_shortcut(dir.path() / "empty.lnk").has_value());
}

}  // namespace
