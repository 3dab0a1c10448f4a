// The file seams on real folders: links, pipes, create-new, replace, lock files and listings.
#include "platform/fs.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file_versions.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::ErrorKind;
using platform::FileKind;
using platform_test::read_file;
using platform_test::TempDir;
using platform_test::write_file;

// Sets the two queries side by side: metadata describes what a link leads to, link_metadata
// describes the link itself. For paths that aren't links, link_metadata still reports the real
// kind.
TEST(FileMetadata, LinksAreReportedOnlyWithoutFollowing) {
    TempDir dir;
    write_file(dir.path() / "file", "12345");
    fs::create_symlink(dir.path() / "file", dir.path() / "link");
    // The target is never created, so this link exists as a name but leads nowhere.
    fs::create_symlink(dir.path() / "missing", dir.path() / "dangling");
    ::mkfifo((dir.path() / "pipe").c_str(), 0600);

    EXPECT_EQ(platform::metadata(dir.path() / "link")->kind, FileKind::file);
    // The size is that of the five-byte target, not of the link, whose own size is the length of
    // the path it stores.
    EXPECT_EQ(platform::metadata(dir.path() / "link")->size, 5u);
    EXPECT_EQ(platform::link_metadata(dir.path() / "link")->kind, FileKind::link);
    EXPECT_EQ(platform::link_metadata(dir.path() / "dangling")->kind, FileKind::link);
    // Following the link ends at a missing name, so the result is the same error as for an absent
    // file, although link_metadata has just found the link.
    EXPECT_EQ(platform::metadata(dir.path() / "dangling").error().kind, ErrorKind::not_found);
    EXPECT_EQ(platform::link_metadata(dir.path()).value().kind, FileKind::directory);
    EXPECT_EQ(platform::link_metadata(dir.path() / "pipe")->kind, FileKind::special);
}

// The flag is derived from the mode bits and not from trying to write, so the result doesn't
// depend on which user runs the test. Mode 0444 lacks the owner's write bit 0200, while 0640 has
// it.
TEST(FileMetadata, ReadOnlyFollowsTheOwnersWriteBit) {
    TempDir dir;
    write_file(dir.path() / "file", "");
    ::chmod((dir.path() / "file").c_str(), 0444);
    EXPECT_TRUE(platform::metadata(dir.path() / "file")->read_only);
    ASSERT_TRUE(platform::set_attributes(dir.path() / "file", 0640).has_value());
    const auto info = platform::metadata(dir.path() / "file");
    EXPECT_FALSE(info->read_only);
    // Only the permission bits are reported. The raw mode of a regular file also carries type
    // bits, which would make it 0100640.
    EXPECT_EQ(info->attributes, 0640u);
}

TEST(FileMetadata, TellsOneVersionOfAFileFromTheNext) {
    TempDir dir;
    test_support::expect_versions_told_apart(dir.path());
}

// A successful open doesn't prove that the path is a regular file: links are refused at once, but
// a pipe opens and has to be recognised by its kind afterwards.
TEST(OpenNoFollow, LinksAreRefusedAndPipesDoNotBlock) {
    TempDir dir;
    write_file(dir.path() / "file", "abc");
    fs::create_symlink(dir.path() / "file", dir.path() / "link");
    ::mkfifo((dir.path() / "pipe").c_str(), 0600);

    const auto link = platform::open_no_follow(dir.path() / "link", platform::OpenAs::file);
    ASSERT_FALSE(link.has_value());
    EXPECT_EQ(link.error().kind, ErrorKind::invalid_input);

    // A plain blocking open of a pipe for reading waits until a writer appears. There is none
    // here, so a lost non-blocking open would hang the test rather than fail it.
    const auto pipe = platform::open_no_follow(dir.path() / "pipe", platform::OpenAs::file);
    ASSERT_TRUE(pipe.has_value()) << "a pipe without writer opens at once";
    EXPECT_EQ(pipe->info()->kind, FileKind::special);

    const auto file = platform::open_no_follow(dir.path() / "file", platform::OpenAs::file);
    ASSERT_TRUE(file.has_value());
    char buffer[8] = {};
    // Eight bytes are asked for and the file has three, so reaching the end early gives a short
    // count and not an error.
    EXPECT_EQ(file->read_full(buffer, sizeof buffer).value(), 3u);
    // The offset counts from the start of the file. The read above left the position at 3, so a
    // relative seek would go past the end and the next read would not return 'b'.
    ASSERT_TRUE(file->seek(1).has_value());
    EXPECT_EQ(file->read(buffer, 1).value(), 1u);
    EXPECT_EQ(buffer[0], 'b');

    EXPECT_EQ(platform::open_no_follow(dir.path() / "missing", platform::OpenAs::file).error().kind,
              ErrorKind::not_found);
    EXPECT_FALSE(platform::open_no_follow(dir.path() / "file", platform::OpenAs::directory).has_value());
}

// The bound cuts the content and is not an error: 10 bytes read with a bound of 4 give "0123". The
// link policy is applied before the type check, so the link to /dev/zero is refused as a link when
// links are refused, and as not regular when they are followed.
TEST(ReadPlainFile, ReadsOnlyPlainFilesAndOnlyUpToTheBound) {
    TempDir dir;
    write_file(dir.path() / "file", "0123456789");
    fs::create_directory(dir.path() / "folder");
    fs::create_symlink(dir.path() / "file", dir.path() / "link");
    // This device never reaches an end of file, so its type has to be checked rather than relying
    // on reading to the end.
    fs::create_symlink("/dev/zero", dir.path() / "zero");
    ::mkfifo((dir.path() / "pipe").c_str(), 0600);
    using platform::Links;
    const struct {
        const char* name;
        Links links;
        std::size_t max_bytes;
        // An empty string is not the same as null: it stands for a successful read of zero bytes,
        // as with a bound of 0.
        const char* bytes;    // null: refused
        const char* refusal;  // the refusal's text
    } cases[] = {
        {"file", Links::refuse, 100, "0123456789", ""},
        {"file", Links::refuse, 4, "0123", ""},
        {"file", Links::follow, 10, "0123456789", ""},
        {"file", Links::follow, 0, "", ""},
        {"link", Links::follow, 11, "0123456789", ""},
        {"link", Links::refuse, 11, nullptr, "Linked or invalid path"},
        {"zero", Links::follow, 11, nullptr, "Not a regular file"},
        {"zero", Links::refuse, 11, nullptr, "Linked or invalid path"},
        {"pipe", Links::follow, 11, nullptr, "Not a regular file"},
        {"folder", Links::follow, 11, nullptr, "Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.links == Links::follow ? ", following links" : ", refusing links"));
        const auto read = platform::read_plain_file(dir.path() / c.name, c.max_bytes, c.links);
        // Tests the pointer, not the text, so the row expecting "" takes the success branch.
        if (c.bytes) {
            ASSERT_TRUE(read.has_value()) << read.error().error.message();
            EXPECT_EQ(*read, c.bytes);
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error().kind, ErrorKind::invalid_input);
            // Both refusals share the kind invalid_input, so only the text tells a refused link
            // from a wrong file type.
            EXPECT_EQ(read.error().error.message(), c.refusal);
        }
    }
    EXPECT_EQ(platform::read_plain_file(dir.path() / "missing", 1, Links::follow).error().kind, ErrorKind::not_found);
}

// At 300,000 bytes the file is far larger than those in the table, so a read that stops after one
// small buffer would show. The bound 200,001 is odd, so it can't fall on the edge of an even-sized
// block, and the last block must be cut exactly.
TEST(ReadPlainFile, ALargeFileIsReadWholeOrCutAtTheBound) {
    TempDir dir;
    const std::string bytes(300'000, 'x');
    write_file(dir.path() / "file", bytes);
    EXPECT_EQ(platform::read_plain_file(dir.path() / "file", 1'000'000, platform::Links::refuse).value(), bytes);
    EXPECT_EQ(platform::read_plain_file(dir.path() / "file", 200'001, platform::Links::refuse).value().size(), 200'001u);
}

TEST(CreateNewFile, RefusesAnythingAtThePathAndReplaceMovesOver) {
    TempDir dir;
    write_file(dir.path() / "existing", "old");
    // An existence check that follows links reports nothing at this path, so checking first and
    // then creating would write through the link to elsewhere.
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / "dangling");
    EXPECT_FALSE(platform::create_new_file(dir.path() / "existing").has_value());
    EXPECT_FALSE(platform::create_new_file(dir.path() / "dangling").has_value());
    EXPECT_FALSE(fs::exists(dir.path() / "elsewhere")) << "no file was created through the link";

    auto file = platform::create_new_file(dir.path() / "new");
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(file->write_all("new bytes").has_value());
    // The bytes are synced and the file closed before the rename, so the final name doesn't come
    // to point at content that has yet to reach the disk.
    ASSERT_TRUE(file->sync().has_value());
    file->close();
    // The source comes first and the target second. The existing target is overwritten, and the
    // source name disappears with the move.
    ASSERT_TRUE(platform::replace_file(dir.path() / "new", dir.path() / "existing").has_value());
    EXPECT_EQ(read_file(dir.path() / "existing"), "new bytes");
    EXPECT_FALSE(fs::exists(dir.path() / "new"));
    // Removing an absent file is reported as an error, so callers that don't mind its absence have
    // to accept not_found themselves.
    EXPECT_EQ(platform::remove_file(dir.path() / "new").error().kind, ErrorKind::not_found);
}

TEST(LockFile, IsExclusiveAndGoneWhenReleased) {
    TempDir dir;
    const fs::path path = dir.path() / "x.lock";
    auto first = platform::LockFile::acquire(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(fs::exists(path));
    // The second attempt comes from the same process and still conflicts. It returns would_block
    // instead of waiting, as waiting here would never end.
    const auto second = platform::LockFile::acquire(path);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().kind, ErrorKind::would_block);
    first->release();
    EXPECT_FALSE(fs::exists(path));
    // The result is a temporary that is destroyed once this check is done, and its destruction
    // releases the lock without a call to release.
    EXPECT_TRUE(platform::LockFile::acquire(path).has_value());
    EXPECT_FALSE(fs::exists(path)) << "the temporary lock above was released when dropped";
}

// Holding a lock means holding a particular file, not just the path, so release has to compare its
// own file with the one now at the path before removing anything.
TEST(LockFile, ReleaseRemovesOnlyItsOwnFile) {
    TempDir dir;
    const fs::path path = dir.path() / "x.lock";
    auto first = platform::LockFile::acquire(path);
    ASSERT_TRUE(first.has_value());
    // Takes the name away while the first lock is still held. The next acquire then creates a
    // different file at the same path.
    fs::remove(path);
    auto second = platform::LockFile::acquire(path);
    ASSERT_TRUE(second.has_value()) << "a lock on a file that lost its name is no lock";
    first->release();
    EXPECT_TRUE(fs::exists(path)) << "the second holder's file stays";
    // The second lock must still be in force after the first release. Had that release removed the
    // file by path alone, a third holder could get in here.
    EXPECT_FALSE(platform::LockFile::acquire(path).has_value());
}

// Acquiring fails without side effects: the target keeps its bytes, and the link itself is neither
// removed nor replaced.
TEST(LockFile, NeverFollowsALink) {
    TempDir dir;
    write_file(dir.path() / "target", "keep");
    fs::create_symlink(dir.path() / "target", dir.path() / "x.lock");
    EXPECT_FALSE(platform::LockFile::acquire(dir.path() / "x.lock").has_value());
    EXPECT_EQ(read_file(dir.path() / "target"), "keep");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "x.lock"));
}

TEST(DirectoryListing, GivesEveryEntryButDotsAndRefusesLinkedFolders) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder");
    write_file(dir.path() / "folder" / "a", "");
    write_file(dir.path() / "folder" / "b", "");
    fs::create_directory(dir.path() / "folder" / "sub");
    auto listing = platform::DirectoryListing::open(dir.path() / "folder");
    ASSERT_TRUE(listing.has_value());
    std::vector<std::string> names;
    // Each step gives nothing at the end, or a result that may itself be an error, hence the
    // second unwrapping with value().
    while (auto entry = listing->next())
        names.push_back(entry->value().name.string());
    // Folders list their entries in no fixed order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "sub"}));
    // Asking again after the end stays at the end and doesn't restart the listing.
    EXPECT_FALSE(listing->next().has_value());

    fs::create_directory_symlink(dir.path() / "folder", dir.path() / "linked");
    EXPECT_FALSE(platform::DirectoryListing::open(dir.path() / "linked").has_value());
}

TEST(CanonicalPath, ResolvesLinksAndDots) {
    TempDir dir;
    fs::create_directories(dir.path() / "a" / "b");
    fs::create_directory_symlink(dir.path() / "a" / "b", dir.path() / "l");
    // The link is resolved before the dots: l leads to a/b, ".." goes up to a, and b gives a/b.
    // Cancelling "l/.." as text would give b directly under the temporary folder, which doesn't
    // exist. The comparison also needs the temporary folder's own path to be free of links.
    EXPECT_EQ(platform::canonical_path(dir.path() / "l" / ".." / "b").value(), dir.path() / "a" / "b");
    EXPECT_EQ(platform::canonical_path(dir.path() / "missing").error().kind, ErrorKind::not_found);
}

}  // namespace
