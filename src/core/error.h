// The one error type of the program: a fixed English message with an optional chain of causes.
// `core::Result<T>` carries either a value or such an error; failures travel as values.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core {

class Error {
public:
    explicit Error(std::string message);
    Error(std::string message, Error cause);

    // The answer of the service for a lapsed token; the only error callers tell apart by type.
    static Error session_expired();
    // An error that reports an answer with a failing HTTP status. The status travels beside the text,
    // so a caller that gives one status a meaning of its own never reads the text for it.
    static Error with_http_status(std::string message, int status);

    const std::string& message() const { return message_; }
    // The error this one was made from, or nullptr.
    const Error* cause() const { return cause_.get(); }
    bool is_session_expired() const { return session_expired_; }
    // The status of the answer this error reports; none for every other error.
    std::optional<int> http_status() const { return http_status_; }

    // The message followed by every cause, joined by ": ", for diagnostics.
    std::string full_text() const;

    // A new error whose message is `context` and whose cause is this error.
    Error context(std::string context) const;

    friend bool operator==(const Error& a, const Error& b);

private:
    std::string message_;
    std::shared_ptr<const Error> cause_;
    bool session_expired_ = false;
    std::optional<int> http_status_;
};

inline constexpr std::string_view session_expired_text = "Your session expired. Please sign in again.";

// The error of a scoped worker thread that ended abnormally.
inline constexpr std::string_view task_stopped_text = "The background task stopped. Reload to check the result.";
Error task_stopped_error();

// An operating-system error number as an error with the system's own text.
Error errno_error(int error_number);

// Stops the program with `message` on standard error: the answer to an impossible state (a programming
// error), never to a failure the user can meet.
[[noreturn]] void fatal(std::string_view message);

template <typename T>
using Result = std::expected<T, Error>;

// `Result<void>` reads better as `Status` at call sites that only succeed or fail.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error(std::move(message))); }
inline std::unexpected<Error> fail(std::string message, Error cause) {
    return std::unexpected(Error(std::move(message), std::move(cause)));
}

}  // namespace core
