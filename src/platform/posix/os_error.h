// errno to OsError for the POSIX side of the seams.
#pragma once

#include <cerrno>

#include "platform/os_error.h"

namespace platform::posix {

inline ErrorKind kind_of(int error_number) {
    switch (error_number) {
        case ENOENT:
        case ESRCH:
            return ErrorKind::not_found;
        case ELOOP:
            return ErrorKind::invalid_input;  // O_NOFOLLOW met a link
        case EWOULDBLOCK:
            return ErrorKind::would_block;
        default:
            return ErrorKind::other;
    }
}

inline OsError errno_os_error(int error_number) {
    return OsError{kind_of(error_number), core::errno_error(error_number)};
}

inline std::unexpected<OsError> fail_errno(int error_number = errno) {
    return std::unexpected(errno_os_error(error_number));
}

}  // namespace platform::posix
