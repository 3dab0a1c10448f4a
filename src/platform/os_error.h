// The failure of an operating-system call: the system's own text plus the few kinds callers tell apart.
#pragma once

#include <expected>

#include "core/error.h"

namespace platform {

enum class ErrorKind {
    other,
    not_found,      // the path, or the process, does not exist (any more)
    invalid_input,  // the object is of the wrong kind for the request (a link, a folder where a file was
                    // asked)
    would_block,    // somebody else holds it (a held lock)
};

struct OsError {
    ErrorKind kind = ErrorKind::other;
    core::Error error;
};

template <typename T>
using OsResult = std::expected<T, OsError>;
using OsStatus = OsResult<void>;

inline std::unexpected<OsError> os_fail(ErrorKind kind, core::Error error) {
    return std::unexpected(OsError{kind, std::move(error)});
}

}  // namespace platform
