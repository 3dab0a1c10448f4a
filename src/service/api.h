// Requests to the service's JSON API and the rules that turn its answers into values or errors,
// the SessionExpired error of every answer 401 among them.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/json.h"
#include "model/records.h"
#include "service/http.h"
#include "service/url.h"

namespace service {

// "/api/servers/{id}" followed by `rest`, the id as one path segment. Percent-encoding keeps any other
// id to one segment, but no encoding saves these three: "." and ".." (or "%2E%2E") are dot segments to
// any URL normaliser and "" disappears between two slashes, so the bearer token would go to another
// API path: they answer "Invalid server id".
core::Result<std::string> server_path(std::string_view server_id, std::string_view rest = {});

// Overall time-out of every request to the service's API.
inline constexpr std::chrono::milliseconds api_timeout = std::chrono::seconds(10);
// The largest success body read (2 MiB); one byte more is read to tell that it went over.
inline constexpr std::size_t max_api_body = 2 * 1024 * 1024;
// How much of an error answer's body is read for its "error" text.
inline constexpr std::size_t max_error_body = 8192;

// The body limit of an answer that is read by the rules below: 2 MiB + 1 for success, none for 401,
// 8192 bytes for other errors.
std::size_t api_body_limit(int status);

// The answer rules: a transport failure passes unchanged; below 400 the body is parsed as JSON
// ("API response too large" above 2 MiB); 401 is SessionExpired; other errors carry the service's
// "error" text or "HTTP " and the status.
core::Result<core::json::Value> read_api_response(const HttpOutcome& outcome);
// The same rules, with a success body read as a `Server`.
core::Result<model::Server> read_upload_response(const HttpOutcome& outcome);

// The error rules of the readers above for an answer of 400 or above (SessionExpired for 401).
core::Error api_status_error(const HttpResponse& response);

// The checks of a success body before it is parsed: "API response too large" when it went over.
core::Result<std::string_view> api_success_body(const HttpResponse& response);

// The "Authorization" header for a token. A token holding a control character could
// add request headers of its own, so it is refused before anything is sent.
core::Result<HttpHeader> bearer_header(std::string_view token);

// The URL of `path` on a base that passed `validate_api_base`: the parsed base's text without its
// final "/", then the path as given. Built from the parsed form, not from the text as written, so the
// HTTP library connects to the very host the base rule checked: it resolves "127.0.0.1." (which the
// URL rule reads as the address 127.0.0.1) through DNS, for one.
std::string api_url(const Url& base, std::string_view path);

// One authorised JSON request: base rule, a path beginning with "/api/", "Bearer" token; GET and
// DELETE send no body, every other method the body as compact JSON. 204 gives null.
core::Result<core::json::Value> api_request(std::string_view base, std::string_view token, std::string_view method,
                                            std::string_view path, const core::json::Value& body);

}  // namespace service
