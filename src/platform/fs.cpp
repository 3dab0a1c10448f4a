// What the file seam's types do the same way on every system; close(), read() and release() are each
// system's own.
#include "platform/fs.h"

#include <utility>

namespace platform {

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
