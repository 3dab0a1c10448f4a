// The version rule, the Release rules, the mark of an installed program and the update folder's name.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "fixture.h"
#include "platform/program.h"
#include "updater/updater.h"

namespace {

using updater::Version;

// A part has one to nine ASCII digits and no leading zero unless it is 0 itself: 999999999 is
// accepted, 1000000000 is not. Signs, spaces and a missing or fourth part are refused, not skipped
// or trimmed.
TEST(ParseVersion, AcceptsThreePlainNumbersOnly) {
    struct Case {
        std::string_view text;
        std::optional<Version> version;
    };
    const Case cases[] = {
        {"0.2.0", Version{0, 2, 0}},
        {"0.0.0", Version{0, 0, 0}},
        {"10.20.30", Version{10, 20, 30}},
        {"999999999.0.1", Version{999999999, 0, 1}},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1.2.3.", std::nullopt},
        {".1.2", std::nullopt},
        {"1..2", std::nullopt},
        {"01.2.3", std::nullopt},
        {"1.2.00", std::nullopt},
        {"1000000000.0.0", std::nullopt},
        {"+1.2.3", std::nullopt},
        {"-1.2.3", std::nullopt},
        {"1.2.3 ", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"1.2.x", std::nullopt},
        {"1.2.\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE is a digit, but not an ASCII one
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(updater::parse_version(c.text), c.version);
    }
}

TEST(ParseVersion, ComparesNumericallyMajorFirst) {
    // Compared as text, "0.10.0" would sort below "0.9.9", because '1' comes before '9'. As
    // numbers, 10 is above 9. The dereferences rely on each literal here being a version that
    // parses.
    EXPECT_GT(*updater::parse_version("0.10.0"), *updater::parse_version("0.9.9"));
    EXPECT_GT(*updater::parse_version("1.0.0"), *updater::parse_version("0.999.999"));
    EXPECT_LT(*updater::parse_version("0.1.9"), *updater::parse_version("0.2.0"));
}

TEST(CheckRelease, RefusesEveryFieldOutsideItsRule) {
    // The unchanged release has to pass first. Otherwise a refusal further down would prove
    // nothing about the field that its case changes.
    EXPECT_TRUE(updater::check_release(updater_test::valid_release()).has_value());
    struct Case {
        const char* name;
        std::function<void(model::Release&)> change;
        bool valid;
    };
    // Each case breaks one rule at a time. The first also changes the file name, so that it still
    // agrees with the version and cannot be the reason for the refusal. The size limit is
    // inclusive: 256 * 1024 * 1024 = 268435456 passes and one byte more does not.
    const Case cases[] = {
        {"not a version", [](auto& r) { r.version = "0.3"; r.filename = "orlo-launcher-0.3.exe"; }, false},
        {"channel beta", [](auto& r) { r.channel = "beta"; }, false},
        {"channel in capitals", [](auto& r) { r.channel = "STABLE"; }, false},
        {"target of another processor", [](auto& r) { r.target = "windows-arm64"; }, false},
        {"target in capitals", [](auto& r) { r.target = "Windows-x64"; }, false},
        {"file name of another version", [](auto& r) { r.filename = "orlo-launcher-0.2.9.exe"; }, false},
        {"file name with a folder", [](auto& r) { r.filename = "../orlo-launcher-0.3.0.exe"; }, false},
        {"file name in capitals", [](auto& r) { r.filename = "ORLO-launcher-0.3.0.exe"; }, false},
        {"size 0", [](auto& r) { r.size = 0; }, false},
        {"size 1", [](auto& r) { r.size = 1; }, true},
        {"size 256 MiB", [](auto& r) { r.size = 268435456; }, true},
        {"size one byte over 256 MiB", [](auto& r) { r.size = 268435457; }, false},
        {"upper-case digest", [](auto& r) { r.sha256 = std::string(64, 'A'); }, false},
        {"digest one digit short", [](auto& r) { r.sha256 = std::string(63, 'a'); }, false},
        {"digest one digit more", [](auto& r) { r.sha256 = std::string(65, 'a'); }, false},
        {"digest with a non-hex letter", [](auto& r) { r.sha256 = std::string(63, 'a') + "g"; }, false},
        {"every hex digit", [](auto& r) { r.sha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh release, so no change carries over into the next one.
        auto release = updater_test::valid_release();
        c.change(release);
        const auto checked = updater::check_release(release);
        EXPECT_EQ(checked.has_value(), c.valid);
        // The error exists only when the release was refused. Its text is the same whichever rule
        // was broken, so a failing case is told apart by its trace name.
        if (!checked) {
            EXPECT_EQ(checked.error().message(), "Invalid update manifest");
        }
    }
}

// The steps share one folder and reuse the name unins000.exe, so each form of the entry has to be
// removed before the next is made.
TEST(FindInstallDir, AnswersTheFolderOnlyForARegularUninstaller) {
    updater_test::TempDir dir;
    const auto& folder = dir.path();
    EXPECT_EQ(updater::find_install_dir(std::nullopt), std::nullopt) << "no folder";
    EXPECT_EQ(updater::find_install_dir(folder), std::nullopt) << "no uninstaller";

    // An entry of the right name is not enough: a directory called unins000.exe must not count as
    // an uninstaller.
    std::filesystem::create_directory(folder / "unins000.exe");
    EXPECT_EQ(updater::find_install_dir(folder), std::nullopt) << "a folder of that name";
    std::filesystem::remove(folder / "unins000.exe");

    // The link is made before its target exists. Writing the target afterwards turns the same link
    // from dangling to valid, so the two checks differ only in what the link leads to.
    std::filesystem::create_symlink(folder / "missing", folder / "unins000.exe");
    EXPECT_EQ(updater::find_install_dir(folder), std::nullopt) << "a dangling link";
    updater_test::write_file(folder / "missing", "MZ");
    EXPECT_EQ(updater::find_install_dir(folder), folder) << "a link to a file is followed";
    // This removes the link itself and leaves its target, which makes room for the regular file
    // written next.
    std::filesystem::remove(folder / "unins000.exe");

    updater_test::write_file(folder / "unins000.exe", "MZ");
    EXPECT_EQ(updater::find_install_dir(folder), folder) << "a regular file";
    EXPECT_EQ(updater::find_install_dir(folder / "elsewhere"), std::nullopt) << "a folder that does not exist";
}

TEST(RandomDir, MakesPrivateFoldersWithSixRandomLettersAndDigits) {
    updater_test::TempDir dir;
    const auto first = platform::create_random_dir("orlo-launcher-update-", 6, dir.path());
    const auto second = platform::create_random_dir("orlo-launcher-update-", 6, dir.path());
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_TRUE(second) << second.error().message();
    // Both folders exist at this point, so the second call had to settle on a name other than the
    // first.
    EXPECT_NE(*first, *second);
    const std::regex name("orlo-launcher-update-[A-Za-z0-9]{6}");
    for (const auto& made : {*first, *second}) {
        SCOPED_TRACE(made.string());
        EXPECT_EQ(made.parent_path(), dir.path());
        EXPECT_TRUE(std::regex_match(made.filename().string(), name));
        // The mode is read back from the file system. Masked with 0777 it must be exactly 0700:
        // full access for the owner and none for group or others.
        struct stat st{};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // The parent must already exist. A missing one comes back as an error and is not created along
    // the way.
    EXPECT_FALSE(platform::create_random_dir("x-", 6, dir.path() / "missing")) << "a parent that does not exist";
}

TEST(RandomDir, GivesUpWhenEveryNameIsTaken) {
    updater_test::TempDir dir;
    // Without random characters every draw names the same, existing entry; the draws must end.
    updater_test::write_file(dir.path() / "taken", "");
    // With a random length of 0 the whole name is the prefix "taken", which the file above
    // occupies. After its last attempt the function must hand back the system's EEXIST error, and
    // not loop on or return the existing entry.
    const auto made = platform::create_random_dir("taken", 0, dir.path());
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message(), core::errno_error(EEXIST).message());
}

TEST(ProgramPath, IsTheRunningExecutable) {
    const auto path = platform::program_path();
    ASSERT_TRUE(path) << path.error().message();
    EXPECT_TRUE(path->is_absolute());
    // The expected name is that of this test executable, so renaming the program means changing it
    // here too.
    EXPECT_EQ(path->filename(), "updater_tests");
}

}  // namespace
