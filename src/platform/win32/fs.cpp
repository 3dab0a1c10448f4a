// Files and folders on Windows: metadata through handles opened with or without
// FILE_FLAG_OPEN_REPARSE_POINT, final paths of handles, a FILE_FLAG_DELETE_ON_CLOSE lock file, CREATE_NEW
// files flushed with FlushFileBuffers, MoveFileExW replacements and FindFirstFileExW listings.
#include "platform/fs.h"

#include <limits>
#include <vector>

#include <windows.h>

#include "platform/win32/os_error.h"

namespace platform {

namespace {

using win32::Handle;
using win32::os_fail;
using win32::os_fail_last;

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}
std::intptr_t as_int(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

// FILETIME counts 100 ns ticks since 1601-01-01.
std::chrono::file_clock::time_point file_time(std::uint64_t ticks) {
    constexpr std::uint64_t ticks_to_1970 = 116444736000000000ull;
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    const Ticks since_1970(static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(ticks_to_1970));
    return std::chrono::file_clock::from_sys(std::chrono::sys_time<Ticks>(since_1970));
}

std::uint64_t ticks_of(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Only the reparse tag tells a link (a name surrogate: symbolic link, junction) from other reparse
// points such as deduplicated or cloud files.
OsResult<FileInfo> info_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION data{};
    if (!GetFileInformationByHandle(handle, &data)) return os_fail_last();
    FileInfo info;
    info.attributes = data.dwFileAttributes;
    info.read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.modified = file_time(ticks_of(data.ftLastWriteTime));
    // Handles that keep no change time (some pipes and devices) report the last write instead.
    FILE_BASIC_INFO basic{};
    info.changed = GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic))
                       ? file_time(static_cast<std::uint64_t>(basic.ChangeTime.QuadPart))
                       : info.modified;
    info.volume = data.dwVolumeSerialNumber;
    info.file_id = (static_cast<std::uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof(tag)))
            return os_fail_last();
        info.kind = IsReparseTagNameSurrogate(tag.ReparseTag) ? FileKind::link : FileKind::reparse_point;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        info.kind = FileKind::directory;
    } else {
        info.kind = FileKind::file;
    }
    return info;
}

// A handle for reading metadata only: neither reading nor writing the contents, so that it opens
// whatever another program holds, folders included.
OsResult<Handle> open_for_metadata(const std::filesystem::path& path, bool follow_links) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (!follow_links) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    Handle handle(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING, flags, nullptr));
    if (!handle.valid()) return os_fail_last();
    return handle;
}

OsResult<FileInfo> path_info(const std::filesystem::path& path, bool follow_links) {
    auto handle = open_for_metadata(path, follow_links);
    if (!handle) return std::unexpected(handle.error());
    return info_of(handle->get());
}

// SetFileAttributesW takes only these; the others (directory, compressed, sparse, reparse point ...)
// describe the file and are not set this way.
constexpr DWORD settable_attributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

OsResult<FileInfo> metadata(const std::filesystem::path& path) {
    return path_info(path, true);
}

OsResult<FileInfo> link_metadata(const std::filesystem::path& path) {
    return path_info(path, false);
}

OsResult<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
    auto handle = open_for_metadata(path, true);
    if (!handle) return std::unexpected(handle.error());
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle->get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return os_fail_last();
        // Too small a buffer answers the size needed, the terminating NUL included.
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

void File::close() {
    if (handle_ != -1) CloseHandle(as_handle(handle_));
    handle_ = -1;
}

OsResult<FileInfo> File::info() const {
    return info_of(as_handle(handle_));
}

OsResult<std::size_t> File::read(char* buffer, std::size_t size) const {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
    DWORD count = 0;
    if (!ReadFile(as_handle(handle_), buffer, wanted, &count, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
        return os_fail(error);
    }
    return count;
}

OsStatus File::seek(std::uint64_t offset) const {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
        return os_fail(ERROR_NEGATIVE_SEEK);
    }
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(as_handle(handle_), distance, nullptr, FILE_BEGIN)) return os_fail_last();
    return {};
}

OsStatus File::write_all(std::string_view bytes) const {
    while (!bytes.empty()) {
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD count = 0;
        if (!WriteFile(as_handle(handle_), bytes.data(), wanted, &count, nullptr)) return os_fail_last();
        bytes.remove_prefix(count);
    }
    return {};
}

OsStatus File::sync() const {
    if (!FlushFileBuffers(as_handle(handle_))) return os_fail_last();
    return {};
}

OsResult<File> open_no_follow(const std::filesystem::path& path, OpenAs kind) {
    const bool folder = kind == OpenAs::directory;
    // A folder is not shared for deleting, so that it cannot be removed or renamed while it is held.
    const DWORD share = folder ? FILE_SHARE_READ | FILE_SHARE_WRITE : share_all;
    DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT;
    if (folder) flags |= FILE_FLAG_BACKUP_SEMANTICS;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return os_fail_last();
    return File(as_int(handle));
}

OsResult<File> open_following(const std::filesystem::path& path, OpenAs kind) {
    const bool folder = kind == OpenAs::directory;
    const DWORD share = folder ? FILE_SHARE_READ | FILE_SHARE_WRITE : share_all;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return os_fail_last();
    File file(as_int(handle));
    // A pipe or a device reached through a link reports itself as no disk file; it is never read.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return platform::os_fail(ErrorKind::invalid_input, core::Error("Not a regular file"));
    }
    return file;
}

OsResult<File> create_new_file(const std::filesystem::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, share_all, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return os_fail_last();
    return File(as_int(handle));
}

OsStatus replace_file(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return os_fail_last();
    }
    return {};
}

OsStatus remove_file(const std::filesystem::path& path) {
    if (!DeleteFileW(path.c_str())) return os_fail_last();
    return {};
}

OsStatus set_attributes(const std::filesystem::path& path, FileAttributes attributes) {
    DWORD wanted = attributes & settable_attributes;
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileAttributesW(path.c_str(), wanted)) return os_fail_last();
    return {};
}

OsResult<LockFile> LockFile::acquire(const std::filesystem::path& path) {
    // Share mode 0: nobody else opens the file while it is held, this process included. The system
    // deletes it when the handle closes, also when the process ends without closing it.
    Handle handle(CreateFileW(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) return os_fail_last();
    const auto info = info_of(handle.get());
    if (!info) return std::unexpected(info.error());
    if (info->kind != FileKind::file) {
        return platform::os_fail(ErrorKind::invalid_input,
                                 core::Error("The lock file is not a regular file"));
    }
    return LockFile(path, as_int(handle.release()));
}

void LockFile::release() {
    if (handle_ == -1) return;
    CloseHandle(as_handle(handle_));
    handle_ = -1;
}

namespace {

// FindFirstFileExW answers the first entry itself; it waits here until next() asks for it.
struct Listing {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW pending{};
    bool has_pending = false;
    ~Listing() {
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
    }
};

bool is_dot_entry(const wchar_t* name) {
    return (name[0] == L'.' && name[1] == L'\0') || (name[0] == L'.' && name[1] == L'.' && name[2] == L'\0');
}

}  // namespace

OsResult<DirectoryListing> DirectoryListing::open(const std::filesystem::path& path) {
    const auto info = link_metadata(path);
    if (!info) return std::unexpected(info.error());
    if (info->kind != FileKind::directory) return os_fail(ERROR_DIRECTORY);
    auto listing = std::make_unique<Listing>();
    const std::filesystem::path pattern = path / L"*";
    listing->find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &listing->pending,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (listing->find == INVALID_HANDLE_VALUE) {
        // No entry at all (not even "." and "..", as in a drive's root): an empty listing.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return DirectoryListing(listing.release());
        return os_fail_last();
    }
    listing->has_pending = true;
    return DirectoryListing(listing.release());
}

DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
}

DirectoryListing& DirectoryListing::operator=(DirectoryListing&& other) noexcept {
    if (this != &other) {
        delete static_cast<Listing*>(handle_);
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

DirectoryListing::~DirectoryListing() {
    delete static_cast<Listing*>(handle_);
}

std::optional<OsResult<DirectoryEntry>> DirectoryListing::next() {
    auto* listing = static_cast<Listing*>(handle_);
    if (listing == nullptr || listing->find == INVALID_HANDLE_VALUE) return std::nullopt;
    for (;;) {
        if (!listing->has_pending) {
            if (!FindNextFileW(listing->find, &listing->pending)) {
                const DWORD error = GetLastError();
                FindClose(listing->find);
                listing->find = INVALID_HANDLE_VALUE;
                if (error == ERROR_NO_MORE_FILES) return std::nullopt;
                // FindNextFileW cannot go on after a failure, so the listing ends after reporting it.
                return OsResult<DirectoryEntry>(os_fail(error));
            }
        }
        listing->has_pending = false;
        if (is_dot_entry(listing->pending.cFileName)) continue;
        return OsResult<DirectoryEntry>(
            DirectoryEntry{std::filesystem::path(std::wstring(listing->pending.cFileName))});
    }
}

}  // namespace platform
