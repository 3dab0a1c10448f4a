// The service's answer rules and the authorised JSON request of the Studio.
#include "service/api.h"

#include "core/unicode.h"
#include "service/url.h"

namespace service {

namespace {

// Sends one authorised JSON request and turns the answer into a value or an error. api_request
// checks the base, the path and the token in that order, so a refused input never reaches
// http_send. The body limit is picked from the status, and read_api_response then sorts transport
// failures, error statuses and success bodies, in that order. The size limits and the readers
// depend on each other and have to change together.
bool has_control(std::string_view text) {
    for (const char c : text) {
        // Plain char may be signed; without the cast a UTF-8 byte such as 0xC3 would be negative
        // and count as a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

}  // namespace

// A 401 needs no body because api_status_error answers it from the status alone. A success body of
// 2097152 bytes passes, while byte 2097153 is let through so that api_success_body can see the
// excess.
std::size_t api_body_limit(int status) {
    if (status == 401) return 0;
    if (status >= 400) return max_error_body;
    return max_api_body + 1;
}

core::Result<std::string_view> api_success_body(const HttpResponse& response) {
    if (response.body_truncated || response.body.size() > max_api_body) return core::fail("API response too large");
    // The view points into the response, which must outlive it.
    return std::string_view(response.body);
}

core::Error api_status_error(const HttpResponse& response) {
    if (response.status == 401) return core::Error::session_expired();
    const std::string_view body = std::string_view(response.body).substr(0, max_error_body);
    if (!core::is_valid_utf8(body)) return core::Error("stream did not contain valid UTF-8");
    // With status 500, {"error":"Name taken"} gives "Name taken"; {"error":5}, an array or text
    // that is not JSON falls through to "HTTP 500".
    if (auto value = core::json::parse_value(body); value && value->is_object()) {
        if (const auto found = value->find("error"); found != value->end() && found->is_string()) {
            return core::Error(found->get<std::string>());
        }
    }
    return core::Error("HTTP " + std::to_string(response.status));
}

core::Result<core::json::Value> read_api_response(const HttpOutcome& outcome) {
    if (!outcome) return std::unexpected(outcome.error());
    if (outcome->status >= 400) return std::unexpected(api_status_error(*outcome));
    const auto body = api_success_body(*outcome);
    if (!body) return std::unexpected(body.error());
    return core::json::parse_value(*body);
}

core::Result<model::Server> read_upload_response(const HttpOutcome& outcome) {
    if (!outcome) return std::unexpected(outcome.error());
    if (outcome->status >= 400) return std::unexpected(api_status_error(*outcome));
    const auto body = api_success_body(*outcome);
    if (!body) return std::unexpected(body.error());
    return model::Server::from_json_bytes(*body);
}

std::string api_url(const Url& base, std::string_view path) {
    std::string url = base.text();
    if (url.ends_with('/')) url.pop_back();
    url += path;
    return url;
}

core::Result<HttpHeader> bearer_header(std::string_view token) {
    if (has_control(token)) return core::fail("Invalid session token");
    return HttpHeader{"Authorization", "Bearer " + std::string(token)};
}

core::Result<core::json::Value> api_request(std::string_view base, std::string_view token, std::string_view method,
                                            std::string_view path, const core::json::Value& body) {
    const auto parsed = validate_api_base(base);
    if (!parsed) return std::unexpected(parsed.error());
    if (path.size() < 5 || !path.starts_with("/api/")) return core::fail("Invalid API path");
    auto authorization = bearer_header(token);
    if (!authorization) return std::unexpected(authorization.error());

    HttpRequest request;
    request.method = std::string(method);
    request.url = api_url(*parsed, path);
    request.headers.push_back(std::move(*authorization));
    request.timeout = api_timeout;
    request.body_limit = [](int status) { return status == 204 ? 0 : api_body_limit(status); };
    // The comparison is case-sensitive, so "get" would be sent with a body.
    if (method != "GET" && method != "DELETE") {
        auto text = core::json::to_text(body);
        if (!text) return std::unexpected(text.error());
        request.body = std::move(*text);
        request.headers.push_back({"Content-Type", "application/json"});
    }

    const HttpOutcome outcome = http_send(request);
    // This has to come before read_api_response, which would hand the empty body to the JSON
    // parser and fail.
    if (outcome && outcome->status == 204) return core::json::Value(nullptr);
    return read_api_response(outcome);
}

// Only the id is encoded; `rest` is appended as given, so callers encode any variable segment in
// it.
core::Result<std::string> server_path(std::string_view server_id, std::string_view rest) {
    if (server_id.empty() || server_id == "." || server_id == "..") return core::fail("Invalid server id");
    return "/api/servers/" + encode_path_segment(server_id) + std::string(rest);
}

}  // namespace service
