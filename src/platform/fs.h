// Files and folders as the FiveM launch, the data folder and the image cache need them: metadata with
// and without following links, handles checked through the handle to be a plain file or folder,
// bounded reads of plain files, an exclusive lock file, create-new files forced to disk, replacing one
// file by another, attributes and folder listings.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os_error.h"

namespace platform {

enum class FileKind {
    file,           // a plain file
    directory,      // a plain folder
    link,           // a symbolic link or a junction (a name-surrogate reparse point on Windows)
    reparse_point,  // any other reparse point (Windows only)
    special,        // a device, pipe or socket (POSIX only)
};

// The native attribute bits: FILE_ATTRIBUTE_* on Windows, the permission bits of st_mode elsewhere.
using FileAttributes = std::uint32_t;

struct FileInfo {
    FileKind kind = FileKind::file;
    std::uint64_t size = 0;
    bool read_only = false;  // FILE_ATTRIBUTE_READONLY; elsewhere: the owner may not write
    FileAttributes attributes = 0;
    // What tells one version of a file from the next. `changed` moves with every write, rename or
    // metadata change, also one that puts `modified` back (ctime; ChangeTime on Windows). `file_id`
    // is the file's number on its volume (inode, file index), new for a file that replaced another.
    std::chrono::file_clock::time_point modified{};
    std::chrono::file_clock::time_point changed{};
    std::uint64_t volume = 0;
    std::uint64_t file_id = 0;
};

// The metadata of what the path names, following links.
OsResult<FileInfo> metadata(const std::filesystem::path& path);
// The metadata of the path itself: a link is reported as a link.
OsResult<FileInfo> link_metadata(const std::filesystem::path& path);

// The absolute path with every link resolved and every "." and ".." removed; on Windows the final
// path of a handle, in verbatim form.
OsResult<std::filesystem::path> canonical_path(const std::filesystem::path& path);

enum class OpenAs { file, directory };

// An open file or folder. Move-only; closes on destruction.
class File {
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool is_open() const { return handle_ != -1; }

    // The metadata of the open object itself, whatever its path names by now.
    OsResult<FileInfo> info() const;
    // Reads up to `size` bytes at the current position; 0 means the end of the file.
    OsResult<std::size_t> read(char* buffer, std::size_t size) const;
    // Reads until `size` bytes are in or the file ends; answers the count read.
    OsResult<std::size_t> read_full(char* buffer, std::size_t size) const;
    OsStatus seek(std::uint64_t offset) const;
    OsStatus write_all(std::string_view bytes) const;
    // Forces the written bytes to disk (FlushFileBuffers, fsync).
    OsStatus sync() const;
    void close();

    std::intptr_t native_handle() const { return handle_; }

private:
    friend OsResult<File> open_no_follow(const std::filesystem::path&, OpenAs);
    friend OsResult<File> open_following(const std::filesystem::path&, OpenAs);
    friend OsResult<File> create_new_file(const std::filesystem::path&);
    explicit File(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_ = -1;
};

// Opens for reading without following a link in the last component: a link is opened as itself (or
// refused by the system), so the caller checks `info()` of the handle. A file is shared for reading,
// writing and deleting; a folder for reading and writing only, so that it cannot be removed or
// renamed while held where the system allows that. Not-found failures have ErrorKind::not_found.
OsResult<File> open_no_follow(const std::filesystem::path& path, OpenAs kind);

// Opens for reading what the path names once every link is followed, sharing as `open_no_follow`
// does and without blocking on a pipe. The caller checks `info()` of the handle.
OsResult<File> open_following(const std::filesystem::path& path, OpenAs kind);

enum class Links { refuse, follow };

// Opens for reading only a plain file or a plain folder, as asked: checked before the open and again
// through the handle, so that a pipe or a device is never opened to be read (nothing blocks in the
// open or reads without end) and an object swapped in between is still caught. With Links::refuse a
// link is refused too ("Linked or invalid path"); with Links::follow what it names must be of the kind
// ("Not a regular file", "Not a folder"). Refusals have ErrorKind::invalid_input; not-found failures
// keep ErrorKind::not_found.
OsResult<File> open_plain(const std::filesystem::path& path, OpenAs kind, Links links);

// `open_plain` without links.
OsResult<File> open_without_links(const std::filesystem::path& path, OpenAs kind);

// At most `max_bytes` bytes of a plain file opened by `open_plain`. A caller that refuses larger
// files asks for one byte more than it takes and looks at the length.
OsResult<std::string> read_plain_file(const std::filesystem::path& path, std::size_t max_bytes, Links links);

// Creates a new file for writing; fails when the path exists (also as a link).
OsResult<File> create_new_file(const std::filesystem::path& path);

// Moves `source` over `target`, replacing a target that exists, and forces the move to disk.
OsStatus replace_file(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes a file (a link itself, never its target). A missing file has ErrorKind::not_found.
OsStatus remove_file(const std::filesystem::path& path);

// Sets the native attribute bits of what the path names (SetFileAttributesW, chmod).
OsStatus set_attributes(const std::filesystem::path& path, FileAttributes attributes);

// An exclusive lock file, created when missing and deleted when the lock is released or the process
// ends (FILE_FLAG_DELETE_ON_CLOSE; elsewhere an flock the holder unlinks before closing). A lock file
// held by anybody else fails with ErrorKind::would_block. The last component is never followed.
class LockFile {
public:
    static OsResult<LockFile> acquire(const std::filesystem::path& path);

    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();

    void release();

private:
    LockFile(std::filesystem::path path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}
    std::filesystem::path path_;
    std::intptr_t handle_ = -1;
};

struct DirectoryEntry {
    std::filesystem::path name;  // the entry's own name, without its folder
};

// The entries of a folder one at a time (FindFirstFileExW/FindNextFileW, readdir), so a caller can stop
// at a deadline. "." and ".." are never returned. The folder is opened without following a link.
class DirectoryListing {
public:
    static OsResult<DirectoryListing> open(const std::filesystem::path& path);

    DirectoryListing(DirectoryListing&& other) noexcept;
    DirectoryListing& operator=(DirectoryListing&& other) noexcept;
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;
    ~DirectoryListing();

    // The next entry; none at the end of the folder; an error for an entry that could not be read,
    // after which the listing may go on.
    std::optional<OsResult<DirectoryEntry>> next();

private:
    explicit DirectoryListing(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

}  // namespace platform
