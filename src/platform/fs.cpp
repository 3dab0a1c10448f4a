// What the file seam does the same way on every system: the checked opens and bounded reads, and the
// handle types' moves; close(), read(), release() and the raw opens are each system's own.
#include "platform/fs.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

bool is_kind(FileKind kind, OpenAs wanted) {
    return wanted == OpenAs::file ? kind == FileKind::file : kind == FileKind::directory;
}

std::unexpected<OsError> refused(OpenAs kind, Links links) {
    const char* text = links == Links::refuse ? "Linked or invalid path"
                       : kind == OpenAs::file ? "Not a regular file"
                                              : "Not a folder";
    return os_fail(ErrorKind::invalid_input, core::Error(text));
}

}  // namespace

OsResult<File> open_plain(const std::filesystem::path& path, OpenAs kind, Links links) {
    const auto before = links == Links::refuse ? link_metadata(path) : metadata(path);
    if (!before) return std::unexpected(before.error());
    if (!is_kind(before->kind, kind)) return refused(kind, links);
    auto file = links == Links::refuse ? open_no_follow(path, kind) : open_following(path, kind);
    if (!file) {
        // O_NOFOLLOW refusing a link that was swapped in after the check is still a link.
        if (file.error().kind == ErrorKind::invalid_input) return refused(kind, links);
        return std::unexpected(file.error());
    }
    const auto after = file->info();
    if (!after || !is_kind(after->kind, kind)) return refused(kind, links);
    return file;
}

OsResult<File> open_without_links(const std::filesystem::path& path, OpenAs kind) {
    return open_plain(path, kind, Links::refuse);
}

OsResult<std::string> read_plain_file(const std::filesystem::path& path, std::size_t max_bytes, Links links) {
    const auto file = open_plain(path, OpenAs::file, links);
    if (!file) return std::unexpected(file.error());
    // Sized by what the file holds now, so a small file costs no buffer of the largest size; a file
    // that grows meanwhile is still read only up to the bound.
    const auto info = file->info();
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(info ? info->size + 1 : max_bytes, max_bytes)));
    std::size_t total = 0;
    for (;;) {
        const auto count = file->read_full(bytes.data() + total, bytes.size() - total);
        if (!count) return std::unexpected(count.error());
        total += *count;
        if (total < bytes.size() || bytes.size() == max_bytes) break;
        bytes.resize(std::min(max_bytes, bytes.size() * 2));
    }
    bytes.resize(total);
    return bytes;
}

File::File(File&& other) noexcept : handle_(other.handle_) {
    other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

File::~File() {
    close();
}

OsResult<std::size_t> File::read_full(char* buffer, std::size_t size) const {
    std::size_t total = 0;
    while (total < size) {
        const auto count = read(buffer + total, size - total);
        if (!count) return std::unexpected(count.error());
        if (*count == 0) break;
        total += *count;
    }
    return total;
}

LockFile::LockFile(LockFile&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_) {
    other.handle_ = -1;
}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

LockFile::~LockFile() {
    release();
}

}  // namespace platform
