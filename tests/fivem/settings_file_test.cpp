// Writing launch settings into a real "CitizenFX.ini": lock, links, backup, attributes, limits. The
// Windows forms of the attributes' rules are in the Win32 suite (tests/win32/fs_test.cpp).
#include "fivem/settings_file.h"

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/fs.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using fivem_test::read_file;
using fivem_test::TempDir;
using fivem_test::write_file;

// Runs apply_launch_settings on an ini file in a temporary folder, then checks the bytes written,
// the error message and which names are left in the folder. The list of names is what shows a
// stray backup, lock or temporary file. Most tests apply these same values, so an input must
// differ from them when an edit is wanted and equal them when it is not. The last test calls
// write_temp_file directly.
const model::LaunchSettings settings{3095, model::UpdateChannel::Release, 1};
// The text of a newly created file, with CRLF line ends and Release spelled "production". It also
// serves as input that already holds the settings.
const std::string expected_new =
    "[Game]\r\nSavedBuildNumber=3095\r\nUpdateChannel=production\r\nPureLevel=1\r\n";

// Throws instead of asserting, because gtest's ASSERT macros work only in functions that return
// void.
platform::FileInfo info_of(const fs::path& path) {
    auto info = platform::metadata(path);
    if (!info) throw std::runtime_error(info.error().error.full_text());
    return *info;
}

// The lock and the backup lie beside the ini file under its name plus a suffix. Tests plant, hold
// and read files at these paths, so the suffixes must stay equal to those the edit uses.
class SettingsFile : public ::testing::Test {
public:
    fs::path config() const { return dir.path() / "CitizenFX.ini"; }
    fs::path lock() const { return dir.path() / "CitizenFX.ini.orlo-launcher.lock"; }
    fs::path backup() const { return dir.path() / "CitizenFX.ini.orlo-launcher.bak"; }

    // Everything in the folder but the names given, so leftovers (temporary files, the lock) show.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            found.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared with a list.
        std::sort(found.begin(), found.end());
        return found;
    }

    // gtest builds a new fixture object for each test, so every test starts with its own folder;
    // the rows of a loop inside one test share it.
    TempDir dir;
};

TEST_F(SettingsFile, AbsentFileIsCreatedWithoutBackup) {
    ASSERT_TRUE(fivem::apply_launch_settings(config(), settings).has_value());
    EXPECT_EQ(read_file(config()), expected_new);
    EXPECT_EQ(names(), std::vector<std::string>{"CitizenFX.ini"});
}

TEST_F(SettingsFile, ChangedFileIsReplacedAndBackupHoldsThePreviousBytes) {
    const std::string before = "[Game]\nSavedBuildNumber=2802\nUpdateChannel=beta\nPureLevel=0\n";
    write_file(config(), before);
#ifndef _WIN32
    ::chmod(config().c_str(), 0640);
#endif
    ASSERT_TRUE(fivem::apply_launch_settings(config(), settings).has_value());
    // The old file's LF line ends are kept, unlike the CRLF of a new file; only the values change.
    EXPECT_EQ(read_file(config()), "[Game]\nSavedBuildNumber=3095\nUpdateChannel=production\nPureLevel=1\n");
    EXPECT_EQ(read_file(backup()), before);
    EXPECT_EQ(names(), (std::vector<std::string>{"CitizenFX.ini", "CitizenFX.ini.orlo-launcher.bak"}));
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(config().c_str(), &st), 0);
    // The mask 07777 drops the file type bits from st_mode, leaving the permissions to compare
    // with 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the attributes of the old file are kept";
#endif
}

TEST_F(SettingsFile, UnchangedFileIsNotTouched) {
    write_file(config(), expected_new);
    const auto before = info_of(config());
    ASSERT_TRUE(fivem::apply_launch_settings(config(), settings).has_value());
    // Equal bytes would not reveal a rewrite with the same content, so the file's identity and
    // change stamp are compared instead.
    const auto after = info_of(config());
    EXPECT_EQ(before.file_id, after.file_id);
    EXPECT_EQ(before.changed, after.changed);
    EXPECT_EQ(names(), std::vector<std::string>{"CitizenFX.ini"});
}

TEST_F(SettingsFile, LinkedOrFolderPathsAreRefusedAndNothingIsWritten) {
    const struct {
        const char* name;
        // A pointer to member function, because the paths depend on the fixture's folder, which is
        // known only at run time.
        fs::path (SettingsFile::*path)() const;
        bool folder;
    } cases[] = {
        {"settings file link", &SettingsFile::config, false},
        {"lock file link", &SettingsFile::lock, false},
        {"backup file link", &SettingsFile::backup, false},
        {"lock file folder", &SettingsFile::lock, true},
        {"settings file folder", &SettingsFile::config, true},
    };
    const auto no_links = test_support::links_unavailable();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.folder && no_links) continue;  // the folders are still tried
        // The link target lies in another folder, so it does not appear in names(), and its bytes
        // show whether a write went through the link.
        TempDir outside;
        const fs::path target = outside.path() / "target";
        write_file(target, "target bytes");
        const fs::path planted = (this->*c.path)();
        fs::remove_all(planted);
        // With the lock or backup planted, the ini is an ordinary file whose PureLevel 0 differs
        // from the wanted 1, so an edit is really due. When the ini itself is planted, it must not
        // be overwritten here.
        if (c.path != &SettingsFile::config) write_file(config(), "[Game]\nPureLevel=0\n");
        if (c.folder)
            fs::create_directory(planted);
        else
            fs::create_symlink(target, planted);

        const auto applied = fivem::apply_launch_settings(config(), settings);
        ASSERT_FALSE(applied.has_value());
        EXPECT_EQ(applied.error().message(), "FiveM configuration must be a regular file");
        EXPECT_EQ(read_file(target), "target bytes");
        if (c.path != &SettingsFile::config) {
            EXPECT_EQ(read_file(config()), "[Game]\nPureLevel=0\n");
        }
        // symlink_status looks at the link itself, where a plain exists would follow it to the
        // target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(planted))) << "the planted entry stays";
        fs::remove_all(planted);
        // When the ini was the planted entry it is already gone; remove then just returns false.
        // Both removals leave the folder empty for the next row.
        fs::remove(config());
        EXPECT_TRUE(names().empty()) << "no temporary file and no lock are left";
    }
}

TEST_F(SettingsFile, HeldLockRefusesTheEdit) {
    write_file(config(), "[Game]\nPureLevel=0\n");
    // Held by this same process, so the lock has to refuse a second holder even within one
    // process.
    auto held = platform::LockFile::acquire(lock());
    ASSERT_TRUE(held.has_value());
    const auto applied = fivem::apply_launch_settings(config(), settings);
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().message(), "FiveM launch settings are already being updated");
    EXPECT_NE(applied.error().cause(), nullptr);
    EXPECT_EQ(read_file(config()), "[Game]\nPureLevel=0\n");
    // Releasing also deletes the lock file, and the same edit then goes through.
    held->release();
    EXPECT_FALSE(fs::exists(lock()));
    EXPECT_TRUE(fivem::apply_launch_settings(config(), settings).has_value());
}

TEST_F(SettingsFile, LeftoverLockFileWithoutHolderDoesNotBlock) {
    // What blocks an edit is a holder, not the presence of the file. The leftover is taken over
    // and is gone afterwards.
    write_file(lock(), "");
    ASSERT_TRUE(fivem::apply_launch_settings(config(), settings).has_value());
    EXPECT_FALSE(fs::exists(lock()));
}

#ifndef _WIN32
TEST_F(SettingsFile, ReadOnlyFileIsRefusedBeforeAnyBackup) {
    write_file(config(), "[Game]\nPureLevel=0\n");
    ::chmod(config().c_str(), 0444);
    // On POSIX, renaming over a read-only file needs write access only to the folder, so mode 0444
    // alone would not stop a replacement.
    const auto applied = fivem::apply_launch_settings(config(), settings);
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().message(), "CitizenFX.ini is read-only");
    EXPECT_EQ(names(), std::vector<std::string>{"CitizenFX.ini"});
}
#endif

TEST_F(SettingsFile, SizeLimitIsInclusive) {
    // Exactly at the limit and already holding the values: accepted, and unchanged.
    std::string exact = expected_new + ";";
    // Pads the line begun by ";" with "x" until the text is exactly max_ini_size bytes long,
    // leaving the settings above it as they were. One more "x" below goes over the limit.
    exact.resize(fivem::max_ini_size, 'x');
    write_file(config(), exact);
    EXPECT_TRUE(fivem::apply_launch_settings(config(), settings).has_value());
    write_file(config(), exact + "x");
    const auto applied = fivem::apply_launch_settings(config(), settings);
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().message(), "CitizenFX.ini is too large to edit safely");
    // Neither call made a backup: the first had nothing to change and the second was refused.
    EXPECT_EQ(names(), std::vector<std::string>{"CitizenFX.ini"});
}

TEST_F(SettingsFile, SettingsOutOfRangeAreRefusedFirst) {
    // Builds 0 and 100000 lie just outside the range and pure level 3 just above it. The row
    // "both" fixes the order: the build is checked before the pure level.
    const struct {
        const char* name;
        model::LaunchSettings settings;
        const char* message;
    } cases[] = {
        {"build 0", {0, model::UpdateChannel::Release, 0}, "Game build must be between 1 and 99999"},
        {"build 100000",
         {100000, model::UpdateChannel::Release, 0},
         "Game build must be between 1 and 99999"},
        {"pure 3", {std::nullopt, model::UpdateChannel::Release, 3}, "Pure level must be 0, 1 or 2"},
        {"both", {0, model::UpdateChannel::Release, 3}, "Game build must be between 1 and 99999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto applied = fivem::apply_launch_settings(config(), c.settings);
        ASSERT_FALSE(applied.has_value());
        EXPECT_EQ(applied.error().message(), c.message);
        // The refusal leaves no ini, lock or temporary file, so the next row again starts from an
        // empty folder.
        EXPECT_TRUE(names().empty());
    }
}

TEST_F(SettingsFile, ChannelsAreWrittenInFiveMsWords) {
    const struct {
        model::UpdateChannel channel;
        const char* text;
    } cases[] = {{model::UpdateChannel::Release, "production"},
                 {model::UpdateChannel::Beta, "beta"},
                 {model::UpdateChannel::Latest, "canary"}};
    // The first row creates the file and the later ones edit what the row before left. The build
    // is none, so no SavedBuildNumber line appears.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(fivem::apply_launch_settings(config(), {std::nullopt, c.channel, 0}).has_value());
        EXPECT_EQ(read_file(config()),
                  std::string("[Game]\r\nUpdateChannel=") + c.text + "\r\nPureLevel=0\r\n");
    }
}

TEST_F(SettingsFile, TemporaryFilesAreNamedUniquelyAndRemovedWhenDropped) {
    // Kept outside the block, since the path is still needed after the object that owns the file
    // is gone.
    fs::path first_path;
    {
        // Both objects are alive at once, so a repeated name would make them collide.
        auto first = fivem::write_temp_file(config(), "one");
        auto second = fivem::write_temp_file(config(), "two");
        ASSERT_TRUE(first.has_value() && second.has_value());
        first_path = first->path();
        EXPECT_NE(first->path(), second->path());
        EXPECT_TRUE(first->path().filename().string().starts_with("CitizenFX.ini.orlo-"));
        EXPECT_EQ(first->path().extension(), ".tmp");
        EXPECT_EQ(read_file(second->path()), "two");
    }
    // Leaving the block destroyed both objects, and that alone removed their files.
    EXPECT_FALSE(fs::exists(first_path));
    EXPECT_TRUE(names().empty());
}

}  // namespace
