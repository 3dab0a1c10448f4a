// core::Error: message, cause chain, the SessionExpired tag and the status of a failed answer.
#include "core/error.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace core {

// Builds errors as values whose causes form an immutable linked list, shared between copies;
// printing and comparison walk it from the outermost error inward.
Error::Error(std::string message) : message_(std::move(message)) {}

Error::Error(std::string message, Error cause)
    : message_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

Error Error::session_expired() {
    Error error{std::string(session_expired_text)};
    error.session_expired_ = true;
    return error;
}

Error Error::with_http_status(std::string message, int status) {
    Error error{std::move(message)};
    error.http_status_ = status;
    return error;
}

std::string Error::full_text() const {
    std::string text = message_;
    for (const Error* cause = this->cause(); cause != nullptr; cause = cause->cause()) {
        text += ": ";
        text += cause->message_;
    }
    return text;
}

// The new outer error has neither the expired tag nor a status: both stay on the copy kept as its
// cause, so wrapping an expired session makes is_session_expired() false.
Error Error::context(std::string context) const { return Error(std::move(context), *this); }

bool operator==(const Error& a, const Error& b) {
    if (a.message_ != b.message_ || a.session_expired_ != b.session_expired_ || a.http_status_ != b.http_status_) {
        return false;
    }
    // If either side has no cause, the pointers match only when both are null; otherwise the
    // chains are compared by content, level by level.
    if (a.cause_ == nullptr || b.cause_ == nullptr) return a.cause_ == b.cause_;
    return *a.cause_ == *b.cause_;
}

void fatal(std::string_view message) {
    // The precision bounds the read, since a string_view need not end in a NUL.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

Error task_stopped_error() { return Error(std::string(task_stopped_text)); }

Error errno_error(int error_number) {
    return Error(std::generic_category().message(error_number) + " (os error " + std::to_string(error_number) + ")");
}

}  // namespace core
