// Files and folders on POSIX systems: lstat/stat, O_NOFOLLOW opens checked by fstat, flock lock files
// unlinked before they close, O_EXCL files with fsync, rename followed by a sync of the folder.
#include "platform/fs.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/os_error.h"

namespace platform {

namespace {

using posix::fail_errno;

std::chrono::file_clock::time_point file_time(const struct timespec& at) {
    const std::chrono::sys_time<std::chrono::nanoseconds> since_epoch{std::chrono::seconds(at.tv_sec) +
                                                                      std::chrono::nanoseconds(at.tv_nsec)};
    return std::chrono::file_clock::from_sys(since_epoch);
}

// Shared by metadata, link_metadata and File::info, so their results can be compared field by
// field. The link kind can only come from lstat, since stat has already followed the link.
FileInfo info_from_stat(const struct stat& st) {
    FileInfo info;
    if (S_ISREG(st.st_mode))
        info.kind = FileKind::file;
    else if (S_ISDIR(st.st_mode))
        info.kind = FileKind::directory;
    else if (S_ISLNK(st.st_mode))
        info.kind = FileKind::link;
    else
        info.kind = FileKind::special;
    // st_size is signed; a negative value would become a huge number in the cast.
    info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644
    // becomes 0644, which set_attributes can take back.
    info.attributes = static_cast<FileAttributes>(st.st_mode & 07777);
    // Only the owner's write bit counts: mode 0464 is read-only here although the group may write.
    info.read_only = (st.st_mode & S_IWUSR) == 0;
    info.modified = file_time(st.st_mtim);
    info.changed = file_time(st.st_ctim);
    info.volume = static_cast<std::uint64_t>(st.st_dev);
    info.file_id = static_cast<std::uint64_t>(st.st_ino);
    return info;
}

// A signal can interrupt an open that waits, so EINTR means "try again" and not failure. The mode
// matters only with O_CREAT.
int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd == -1 && errno == EINTR);
    return fd;
}

void close_fd(std::intptr_t fd) {
    if (fd != -1) ::close(static_cast<int>(fd));
}

// Inode numbers are unique only within one device, so both must match.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

OsResult<FileInfo> metadata(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail_errno();
    return info_from_stat(st);
}

OsResult<FileInfo> link_metadata(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return fail_errno();
    return info_from_stat(st);
}

// Given a null buffer, realpath allocates the result with malloc, hence std::free as the deleter.
// The path must exist, because every link in it is resolved.
OsResult<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return fail_errno();
    return std::filesystem::path(resolved.get());
}

// Setting -1 makes a second close do nothing; otherwise it could close an unrelated file that was
// given the same number.
void File::close() {
    close_fd(handle_);
    handle_ = -1;
}

OsResult<FileInfo> File::info() const {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) return fail_errno();
    return info_from_stat(st);
}

// Makes one successful read at most, so the count may be below size before the end of the file; 0
// means the end when size is not 0.
OsResult<std::size_t> File::read(char* buffer, std::size_t size) const {
    for (;;) {
        const ssize_t count = ::read(static_cast<int>(handle_), buffer, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) return fail_errno();
    }
}

OsStatus File::seek(std::uint64_t offset) const {
    // Offsets are signed, so a larger value would turn negative in the cast below.
    if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return fail_errno(EINVAL);
    if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) == -1) return fail_errno();
    return {};
}

// The kernel may accept only part of the bytes: if 4 of 10 are taken, the loop goes on with the
// other 6. After an error, what was already written stays in the file.
OsStatus File::write_all(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t count = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return fail_errno();
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

OsStatus File::sync() const {
    if (::fsync(static_cast<int>(handle_)) != 0) return fail_errno();
    return {};
}

// O_NOFOLLOW covers only the last part of the path; links in parent folders are still followed.
// Unless a directory is asked for, the type is not checked here: a folder opens too, and
// File::info on the open handle tells what it is.
OsResult<File> open_no_follow(const std::filesystem::path& path, OpenAs kind) {
    // O_NONBLOCK keeps a pipe planted at the path from blocking the open; plain files ignore it.
    int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (kind == OpenAs::directory) flags |= O_DIRECTORY;
    const int fd = open_retrying(path.c_str(), flags);
    if (fd == -1) return fail_errno();
    return File(fd);
}

OsResult<File> open_following(const std::filesystem::path& path, OpenAs kind) {
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (kind == OpenAs::directory) flags |= O_DIRECTORY;
    const int fd = open_retrying(path.c_str(), flags);
    if (fd == -1) return fail_errno();
    return File(fd);
}

// O_EXCL makes success mean that this call created the file; anything already at the name, even a
// dangling link, fails with EEXIST. The umask narrows 0666.
OsResult<File> create_new_file(const std::filesystem::path& path) {
    const int fd =
        open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd == -1) return fail_errno();
    return File(fd);
}

// rename swaps the name in one step, so others see the old target or the new one, never a gap.
// Both paths must be on the same file system.
OsStatus replace_file(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (::rename(source.c_str(), target.c_str()) != 0) return fail_errno();
    // The rename is done; syncing the folder only makes it survive a power cut, so its failure is not
    // reported as a failed move.
    std::filesystem::path folder = target.parent_path();
    // A bare name such as "a.txt" has no parent path; its folder is the current one.
    if (folder.empty()) folder = ".";
    const int fd = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd != -1) {
        (void)::fsync(fd);
        ::close(fd);
    }
    return {};
}

OsStatus remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0) return fail_errno();
    return {};
}

// chmod follows links, so a link's target is what changes.
OsStatus set_attributes(const std::filesystem::path& path, FileAttributes attributes) {
    if (::chmod(path.c_str(), static_cast<mode_t>(attributes & 07777)) != 0) return fail_errno();
    return {};
}

OsResult<LockFile> LockFile::acquire(const std::filesystem::path& path) {
    // A holder unlinks the file before closing it, so a lock taken on an inode that no longer has this
    // name is stale: let go and open again.
    constexpr int attempts = 8;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // No O_EXCL: a file left behind by a crashed holder must still open, and its lock ended
        // with that process. O_CLOEXEC matters as well, since a started program that inherited the
        // descriptor would keep the lock alive.
        const int fd = open_retrying(path.c_str(),
                                     O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
        if (fd == -1) return fail_errno();
        struct stat held {};
        if (::fstat(fd, &held) != 0) {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            return fail_errno(error);
        }
        if (!S_ISREG(held.st_mode)) {
            ::close(fd);
            return os_fail(ErrorKind::invalid_input, core::Error("The lock file is not a regular file"));
        }
        int locked;
        do {
            // LOCK_NB fails with EWOULDBLOCK while another holds the lock, which the caller
            // receives as ErrorKind::would_block instead of waiting.
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            ::close(fd);
            return fail_errno(error);
        }
        struct stat named {};
        // Suppose we open inode 5, its holder unlinks and closes it, and another process creates
        // inode 6 at the path. Our lock on 5 then succeeds but excludes nobody; lstat shows 6, so
        // the next attempt competes for that one.
        if (::lstat(path.c_str(), &named) == 0 && same_file(held, named)) return LockFile(path, fd);
        ::close(fd);
    }
    // Losing that race on every attempt is reported like a lock that is held, so callers handle a
    // single case.
    return fail_errno(EWOULDBLOCK);
}

// The unlink comes before the close, while the lock is still held. Closed first, the file could be
// locked by another process and then lose its name under it.
void LockFile::release() {
    if (handle_ == -1) return;
    // Only our own inode is removed: whatever else may have been put at the path stays.
    struct stat held {};
    struct stat named {};
    if (::fstat(static_cast<int>(handle_), &held) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
        same_file(held, named)) {
        (void)::unlink(path_.c_str());
    }
    close_fd(handle_);
    handle_ = -1;
}

// After fdopendir succeeds the stream owns the descriptor and closedir closes it; only on failure
// is it closed here.
OsResult<DirectoryListing> DirectoryListing::open(const std::filesystem::path& path) {
    const int fd = open_retrying(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1) return fail_errno();
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(fd);
        return fail_errno(error);
    }
    return DirectoryListing(dir);
}

// The emptied source has a null handle, so its destructor closes nothing and its next() reports
// the end.
DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
}

DirectoryListing& DirectoryListing::operator=(DirectoryListing&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) ::closedir(static_cast<DIR*>(handle_));
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

DirectoryListing::~DirectoryListing() {
    if (handle_ != nullptr) ::closedir(static_cast<DIR*>(handle_));
}

// Gives an entry, an error, or nullopt at the end. Both the end and an error close the stream, so
// later calls return nullopt. Entries hold the bare name, without the folder's path.
std::optional<OsResult<DirectoryEntry>> DirectoryListing::next() {
    if (handle_ == nullptr) return std::nullopt;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno tells them apart, and it
        // must be cleared first because success leaves an old value in place.
        errno = 0;
        const dirent* entry = ::readdir(static_cast<DIR*>(handle_));
        if (entry == nullptr) {
            const int error = errno;
            // readdir cannot go on after a failure, so the listing ends after reporting it.
            ::closedir(static_cast<DIR*>(handle_));
            handle_ = nullptr;
            if (error == 0) return std::nullopt;
            return OsResult<DirectoryEntry>(fail_errno(error));
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        return OsResult<DirectoryEntry>(DirectoryEntry{std::filesystem::path(std::string(name))});
    }
}

}  // namespace platform
