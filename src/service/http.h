// The blocking HTTP client every request of the program goes through: one fresh connection per
// request, fixed client settings, and answer bodies capped or streamed as the caller asks.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace service {

struct HttpHeader {
    std::string name;
    std::string value;
};

// The answer of one request: final status, its headers in arrival order, and the part of the
// decoded body that the request asked to keep.
struct HttpResponse {
    std::string url;  // the request URL, as sent
    int status = 0;
    std::vector<HttpHeader> headers;
    std::string body;
    // True when the body went on past the kept bytes (the transfer was stopped there).
    bool body_truncated = false;

    // The first header of that name (compared case-insensitively), or none.
    std::optional<std::string_view> header(std::string_view name) const;
};

// How many decoded body bytes to keep for an answer, chosen once its status is known. The transfer
// ends as soon as that many are kept, so a larger body is never read further; 0 reads none of it
// (the answer then ends with its headers, and `body_truncated` stays false).
using BodyLimit = std::function<std::size_t(int status)>;

// Receives the decoded body of a success answer (status below 400) piece by piece. `head` holds the
// status and headers, `head.body` stays empty. An error ends the request and is its result.
using BodySink = std::function<core::Status(const HttpResponse& head, std::string_view chunk)>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // Sent as given, after "Accept: */*" (unless one is given here) and the client's User-Agent.
    std::vector<HttpHeader> headers;
    // None: no body and no Content-Type of the client's own (a bodiless POST sends Content-Length 0).
    std::optional<std::string> body;
    // Covers name resolution, connecting, sending and reading the whole answer.
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
    // None keeps no body at all.
    BodyLimit body_limit;
    // When set, a success answer's body goes here instead of into `HttpResponse::body`
    // (`body_limit` then applies only to answers of 400 and above).
    BodySink sink;
};

// The outcome of one request: a transport failure (the error, whose message begins with the request
// URL), or an answer. Every status is an answer here; below 400 counts as success, 3xx included,
// since redirects are never followed.
using HttpOutcome = core::Result<HttpResponse>;

// Sends one request with the client settings: HTTP/1.1, no redirects, no proxy (none taken from the
// environment), connect time-out 30 s, "Accept-Encoding: gzip" decoded before any limit counts,
// TLS 1.2 or later verified against the built-in root certificates only, http and https only. A
// header name or value holding a control character is refused before anything is sent. Safe on any
// thread. The first request loads the HTTP library (`http_global_init`); while it cannot be loaded,
// every request fails with its URL, ": Could not load the HTTP library: " and the reason.
HttpOutcome http_send(const HttpRequest& request);

// The client's error for an answer of 400 or above: the URL, ": status code " and the number, with
// the status itself beside the text (`core::Error::http_status`).
core::Error http_status_error(const HttpResponse& response);

// An answer of 400 or above becomes `http_status_error`; transport failures pass unchanged.
HttpOutcome http_require_success(HttpOutcome outcome);

// Loads and sets up the HTTP library now instead of at the first request, on any thread; answers why
// it could not be loaded, which every request would then answer too. The program leaves it to its
// first request, made on a job thread, so that its window opens without the library; the test
// programs call it before their first test, so that no test's time limit counts the loading.
core::Status http_global_init();

}  // namespace service
