// The file seams and the settings-file editor on real Win32 files: the DELETE_ON_CLOSE lock file, also
// held by another process, MoveFileExW replacements, verbatim canonical paths, listings, attributes.
#include "platform/fs.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "fivem/launch.h"
#include "fivem/settings_file.h"
#include "file_versions.h"
#include "support.h"

namespace {

using namespace win32_test;

// Each test works on real files in a temporary folder of its own: it calls a platform function or
// fivem::apply_launch_settings, then checks the result and what is left on disk. The platform
// calls fail with a kind for callers to branch on and an error for the text; the settings editor
// fails with a plain error that may carry a cause. The lock name links the two halves: the editor
// takes a lock of this name beside CitizenFX.ini, so a test that holds it can make an edit fail.
// Scopes matter throughout, because several outcomes depend on a handle being closed first.
const std::string lock_name = "CitizenFX.ini.orlo-launcher.lock";

// Sorted because directory_iterator gives entries in no specified order. Comparing the whole list
// also catches leftover lock, temporary or backup files.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(core::path_to_utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// The expected file texts below spell these values out as SavedBuildNumber=3095,
// UpdateChannel=beta and PureLevel=1, so a change here must be made there too.
model::LaunchSettings build_3095() {
    model::LaunchSettings settings;
    settings.game_build = 3095;
    settings.channel = model::UpdateChannel::Beta;
    settings.pure_level = 1;
    return settings;
}

TEST(LockFile, IsExclusiveAndDeletedWhenReleased) {
    TempFolder dir;
    const fs::path path = dir.path() / lock_name;
    auto lock = platform::LockFile::acquire(path);
    ASSERT_TRUE(lock.has_value()) << lock.error().error.full_text();
    EXPECT_TRUE(fs::exists(path));

    const auto second = platform::LockFile::acquire(path);
    ASSERT_FALSE(second.has_value()) << "share mode 0 refuses this process too";
    // A held lock has its own kind, so a caller can tell "busy" from a real failure; error 32 is
    // Windows' sharing violation.
    EXPECT_EQ(second.error().kind, platform::ErrorKind::would_block);
    EXPECT_NE(second.error().error.message().find("(os error 32)"), std::string::npos)
        << second.error().error.message();

    // The optional still holds the object after this, so the file's removal comes from release()
    // and not from the destructor.
    lock->release();
    EXPECT_FALSE(fs::exists(path)) << "FILE_FLAG_DELETE_ON_CLOSE removes it with the handle";
    // The lock returned here is a temporary that dies at the end of the statement, so the next
    // check already sees the file gone again.
    EXPECT_TRUE(platform::LockFile::acquire(path).has_value());
    EXPECT_FALSE(fs::exists(path));
}

TEST(LockFile, AFileLeftOnDiskDoesNotBlock) {
    TempFolder dir;
    const fs::path path = dir.path() / lock_name;
    // Nobody has this file open, so only its name is in the way. Acquiring must accept an existing
    // file, and leaving the inner scope then deletes it, old content included.
    write_file(path, "left by a crash");
    {
        auto lock = platform::LockFile::acquire(path);
        ASSERT_TRUE(lock.has_value()) << lock.error().error.full_text();
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(LockFile, HeldByAnotherProcessRefusesTheEditUntilThatProcessEnds) {
    TempFolder dir;
    const fs::path config = dir.path() / "CitizenFX.ini";
    write_file(config, "[Game]\r\nUpdateChannel=production\r\n");
    const fs::path held_marker = dir.path() / "held";
    // The helper's hold-lock mode takes the lock, writes the marker and sleeps. The paths are
    // quoted because a temporary folder's path may contain blanks.
    Child holder(helper_program(), L"hold-lock \"" + (dir.path() / lock_name).native() + L"\" \"" +
                                       held_marker.native() + L"\"");
    // The marker is written only after the lock is held; without this wait the edit below could
    // run first and succeed.
    ASSERT_TRUE(wait_for_file(held_marker).has_value()) << "the holder never took the lock";

    const auto refused = fivem::apply_launch_settings(config, build_3095());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "FiveM launch settings are already being updated");
    ASSERT_NE(refused.error().cause(), nullptr);
    // The outer message is meant for the user, while the system's reason survives as the cause.
    EXPECT_NE(refused.error().cause()->message().find("(os error 32)"), std::string::npos);
    EXPECT_EQ(read_file(config), "[Game]\r\nUpdateChannel=production\r\n");

    // Ended without closing anything itself: the system closes the handle and deletes the file.
    holder.kill();
    EXPECT_FALSE(fs::exists(dir.path() / lock_name));
    const auto applied = fivem::apply_launch_settings(config, build_3095());
    ASSERT_TRUE(applied.has_value()) << applied.error().full_text();
    // An existing key is changed where it stands, missing keys are appended after it, and the
    // file's CRLF line ends are kept.
    EXPECT_EQ(read_file(config), "[Game]\r\nUpdateChannel=beta\r\nSavedBuildNumber=3095\r\nPureLevel=1\r\n");
}

TEST(SettingsFile, ReplacesTheFileAndTheBackupAndLeavesNothingElse) {
    TempFolder dir;
    const fs::path config = dir.path() / "CitizenFX.ini";
    const fs::path backup = dir.path() / "CitizenFX.ini.orlo-launcher.bak";
    // LF line ends and a different existing key, so the expected result differs from the CRLF
    // case: PureLevel stays first and the other two follow.
    write_file(config, "[Game]\nPureLevel=0\n");
    // Stale content shows that an existing backup is overwritten and does not stop the edit.
    write_file(backup, "an older backup");
    // A replacement is a new file with attributes of its own, so the hidden flag survives only if
    // the editor carries it over.
    ASSERT_TRUE(SetFileAttributesW(config.c_str(), FILE_ATTRIBUTE_HIDDEN));

    const auto applied = fivem::apply_launch_settings(config, build_3095());
    ASSERT_TRUE(applied.has_value()) << applied.error().full_text();
    EXPECT_EQ(read_file(config), "[Game]\nPureLevel=1\nSavedBuildNumber=3095\nUpdateChannel=beta\n");
    // The backup holds the bytes from just before this edit, with PureLevel still 0.
    EXPECT_EQ(read_file(backup), "[Game]\nPureLevel=0\n");
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"CitizenFX.ini", "CitizenFX.ini.orlo-launcher.bak"}));
    const auto info = platform::metadata(config);
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->attributes & FILE_ATTRIBUTE_HIDDEN) << "the attributes travel to the new file";

    // Unchanged settings write nothing: the backup keeps the bytes of the last change.
    ASSERT_TRUE(fivem::apply_launch_settings(config, build_3095()).has_value());
    EXPECT_EQ(read_file(backup), "[Game]\nPureLevel=0\n");
}

TEST(SettingsFile, AReadOnlyFileIsRefusedBeforeAnyBackup) {
    TempFolder dir;
    const fs::path config = dir.path() / "CitizenFX.ini";
    write_file(config, "[Game]\r\n");
    ASSERT_TRUE(SetFileAttributesW(config.c_str(), FILE_ATTRIBUTE_READONLY));
    const auto refused = fivem::apply_launch_settings(config, build_3095());
    // Reset before the first assertion, since a failing ASSERT leaves the test at once and Windows
    // refuses to delete a read-only file when the folder is cleaned up.
    SetFileAttributesW(config.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "CitizenFX.ini is read-only");
    // The refusal comes early enough that neither a backup nor a lock file remains.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"CitizenFX.ini"});
}

TEST(ReplacingAFile, MovesOverAnExistingTargetAndFailsForAMissingSource) {
    TempFolder dir;
    write_file(dir.path() / "new", "new bytes");
    write_file(dir.path() / "old", "old bytes");
    ASSERT_TRUE(platform::replace_file(dir.path() / "new", dir.path() / "old").has_value());
    EXPECT_EQ(read_file(dir.path() / "old"), "new bytes");
    EXPECT_FALSE(fs::exists(dir.path() / "new"));

    // The same call again: the first one moved "new" away, so now the source is missing, and the
    // target must keep its bytes.
    const auto missing = platform::replace_file(dir.path() / "new", dir.path() / "old");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, platform::ErrorKind::not_found);
    EXPECT_EQ(read_file(dir.path() / "old"), "new bytes");
}

TEST(CreateNewFile, WritesSyncsAndRefusesAnExistingName) {
    TempFolder dir;
    const fs::path path = dir.path() / "made";
    {
        auto file = platform::create_new_file(path);
        ASSERT_TRUE(file.has_value()) << file.error().error.full_text();
        ASSERT_TRUE(file->write_all("written").has_value());
        ASSERT_TRUE(file->sync().has_value());
    }
    // Read after the inner scope has closed the file, so the refusal that follows is due to the
    // existing name and not to a handle still open.
    EXPECT_EQ(read_file(path), "written");
    EXPECT_FALSE(platform::create_new_file(path).has_value());
    ASSERT_TRUE(platform::remove_file(path).has_value());
    // Removing a name that is already gone is reported as not_found, which lets a caller treat it
    // as done if it wants to.
    const auto gone = platform::remove_file(path);
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().kind, platform::ErrorKind::not_found);
}

TEST(CanonicalPath, IsTheVerbatimFinalPathWhichStrippingMakesPlain) {
    TempFolder dir;
    fs::create_directories(dir.path() / "FiveM" / "FiveM.app");
    const auto canonical =
        platform::canonical_path(dir.path() / "FiveM" / "FiveM.app" / ".." / "." / "FiveM.app");
    ASSERT_TRUE(canonical.has_value()) << canonical.error().error.full_text();
    const std::string text = core::path_to_utf8(*canonical);
    EXPECT_TRUE(text.starts_with("\\\\?\\")) << text;
    // The detour through ".." and "." must be resolved away, leaving one FiveM.app at the end.
    EXPECT_TRUE(text.ends_with("\\FiveM\\FiveM.app")) << text;
    EXPECT_EQ(text.find("\\.."), std::string::npos) << text;

    const std::string plain = fivem::strip_verbatim_prefix(*canonical);
    EXPECT_EQ(plain, text.substr(4));
    EXPECT_EQ(plain[1], ':') << "a drive path";
    EXPECT_TRUE(fs::is_directory(core::path_from_utf8(plain)));
    // A network path needs more than that: dropping four characters would leave
    // UNC\server\share\FiveM, so the UNC part has to become the two leading backslashes.
    EXPECT_EQ(fivem::strip_verbatim_prefix(L"\\\\?\\UNC\\server\\share\\FiveM"), "\\\\server\\share\\FiveM");
    // A path without the prefix comes back unchanged.
    EXPECT_EQ(fivem::strip_verbatim_prefix(L"C:\\Games\\FiveM"), "C:\\Games\\FiveM");

    // The final path is that of an existing file, so an absent one is an error and not a guess
    // from the text.
    const auto missing = platform::canonical_path(dir.path() / "absent");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, platform::ErrorKind::not_found);
}

TEST(Metadata, TellsFilesFromFoldersWithSizesAndAttributes) {
    TempFolder dir;
    write_file(dir.path() / "file.bin", std::string(5000, 'x'));
    const auto file = platform::link_metadata(dir.path() / "file.bin");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->kind, platform::FileKind::file);
    EXPECT_EQ(file->size, 5000u);
    EXPECT_FALSE(file->read_only);

    const auto folder = platform::metadata(dir.path());
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->kind, platform::FileKind::directory);
    EXPECT_TRUE(folder->attributes & FILE_ATTRIBUTE_DIRECTORY);

    ASSERT_TRUE(
        platform::set_attributes(dir.path() / "file.bin", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    const auto marked = platform::metadata(dir.path() / "file.bin");
    ASSERT_TRUE(marked.has_value());
    EXPECT_TRUE(marked->read_only);
    EXPECT_TRUE(marked->attributes & FILE_ATTRIBUTE_HIDDEN);
    // Cleared again so that the read-only file can be deleted with its folder.
    ASSERT_TRUE(platform::set_attributes(dir.path() / "file.bin", FILE_ATTRIBUTE_NORMAL));

    // The parent is missing too. Windows has a separate error for that, path not found instead of
    // file not found, and both must map to not_found.
    const auto missing = platform::metadata(dir.path() / "no" / "such");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, platform::ErrorKind::not_found);
}

TEST(Metadata, TellsOneVersionOfAFileFromTheNext) {
    TempFolder dir;
    test_support::expect_versions_told_apart(dir.path());
}

TEST(OpenNoFollow, ReadsSeeksAndHoldsAFolderAgainstRemoval) {
    TempFolder dir;
    write_file(dir.path() / "data", "0123456789");
    auto file = platform::open_no_follow(dir.path() / "data", platform::OpenAs::file);
    ASSERT_TRUE(file.has_value()) << file.error().error.full_text();
    ASSERT_TRUE(file->seek(4).has_value());
    std::string bytes(10, '\0');
    // Ten bytes are asked for from offset 4 of a ten-byte file, so six arrive. Reaching the end
    // early is a short count, not an error, and the rest of the buffer stays zero, hence the
    // substr.
    const auto count = file->read_full(bytes.data(), bytes.size());
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(bytes.substr(0, *count), "456789");
    EXPECT_EQ(file->info()->kind, platform::FileKind::file);

    fs::create_directories(dir.path() / "app");
    {
        auto folder = platform::open_no_follow(dir.path() / "app", platform::OpenAs::directory);
        ASSERT_TRUE(folder.has_value()) << folder.error().error.full_text();
        EXPECT_EQ(folder->info()->kind, platform::FileKind::directory);
        EXPECT_FALSE(MoveFileExW((dir.path() / "app").c_str(), (dir.path() / "moved").c_str(), 0))
            << "a held folder cannot be renamed";
    }
    // The very same move works once the handle is closed, which shows that the held handle was
    // what refused it.
    EXPECT_TRUE(MoveFileExW((dir.path() / "app").c_str(), (dir.path() / "moved").c_str(), 0));

    const auto missing = platform::open_no_follow(dir.path() / "absent", platform::OpenAs::file);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, platform::ErrorKind::not_found);
}

TEST(ReadPlainFile, ReadsAPlainFileToTheBoundAndNoFolderOrDevice) {
    TempFolder dir;
    write_file(dir.path() / "data", "0123456789");
    fs::create_directories(dir.path() / "app");
    // None of these paths is a link, so both policies must give the same answers.
    for (const auto links : {platform::Links::refuse, platform::Links::follow}) {
        EXPECT_EQ(platform::read_plain_file(dir.path() / "data", 100, links).value(), "0123456789");
        // A file longer than the bound is cut to its first bytes without an error; a caller that
        // must notice the cut has to ask for one byte more than it accepts.
        EXPECT_EQ(platform::read_plain_file(dir.path() / "data", 4, links).value(), "0123");
        const auto folder = platform::read_plain_file(dir.path() / "app", 100, links);
        ASSERT_FALSE(folder.has_value());
        EXPECT_EQ(folder.error().kind, platform::ErrorKind::invalid_input);
        EXPECT_FALSE(platform::read_plain_file(L"\\\\.\\NUL", 100, links).has_value()) << "a device is not read";
    }
}

TEST(DirectoryListing, GivesEveryEntryOnceWithoutDotEntries) {
    TempFolder dir;
    write_file(dir.path() / "a.rpf", "");
    write_file(dir.path() / core::path_from_utf8("ไทย.rpf"), "");
    fs::create_directories(dir.path() / "sub");
    auto listing = platform::DirectoryListing::open(dir.path());
    ASSERT_TRUE(listing.has_value()) << listing.error().error.full_text();
    std::vector<std::string> names;
    // Two layers: an empty optional ends the listing, while a present one holds either an entry or
    // the error met while reading it.
    while (auto entry = listing->next()) {
        ASSERT_TRUE(entry->has_value());
        names.push_back(core::path_to_utf8((*entry)->name));
    }
    // Listing order depends on the file system. Sorting compares UTF-8 bytes, which puts the Thai
    // name after the ASCII ones.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.rpf", "sub", "ไทย.rpf"}));

    fs::create_directories(dir.path() / "empty");
    auto empty = platform::DirectoryListing::open(dir.path() / "empty");
    ASSERT_TRUE(empty.has_value());
    // On Windows even an empty folder lists "." and "..", so an immediate end shows that both are
    // skipped.
    EXPECT_FALSE(empty->next().has_value());
    EXPECT_FALSE(platform::DirectoryListing::open(dir.path() / "a.rpf").has_value());
}

}  // namespace
