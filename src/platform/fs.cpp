// What the file seam's types do the same way on every system; release() is each system's own.
#include "platform/fs.h"

#include <utility>

namespace platform {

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
