// Uploads and deletions of the Studio's images.
#include "service/uploads.h"

#include "core/jobs.h"
#include "platform/fs.h"
#include "service/api.h"
#include "service/catalog.h"
#include "service/http.h"
#include "service/url.h"

namespace service {

namespace {

// At most `limit` bytes of the chosen file (a link to one is followed); an open or read failure is the
// system's error. A pipe or a device is never read: its read could block the job for ever and send
// nothing.
core::Result<std::string> read_file_prefix(const std::filesystem::path& path, std::size_t limit) {
    auto bytes = platform::read_plain_file(path, limit, platform::Links::follow);
    if (bytes) return std::move(*bytes);
    // This one kind gets a text of its own; other failures keep the system's error.
    if (bytes.error().kind == platform::ErrorKind::invalid_input) return core::fail("Only regular files can be uploaded");
    return std::unexpected(bytes.error().error);
}

// Sets the usual timeout and body limit, which callers then override where an upload needs it:
// upload_logo changes the body limit, upload_background the timeout.
HttpRequest octet_request(std::string method, std::string url, HttpHeader authorization, std::string body) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = {std::move(authorization), {"Content-Type", "application/octet-stream"}};
    request.body = std::move(body);
    request.timeout = api_timeout;
    request.body_limit = api_body_limit;
    return request;
}

// Caches the backgrounds of a server the service has just changed. A failure here is not the change's:
// the service holds it, so the caller gets the server and the reason apart.
std::optional<core::Error> cache_after_change(std::string_view base, model::Server& server) {
    auto cached = cache_backgrounds(base, server);
    if (cached) return std::nullopt;
    return std::move(cached.error());
}

}  // namespace

// The base, the file, the server id and the token are all checked before anything is sent, and the
// first failure in that order is the one reported.
core::Result<core::json::Value> upload_logo(std::string_view base, std::string_view token, std::string_view server_id,
                                            const std::filesystem::path& path) {
    const auto parsed = validate_api_base(base);
    if (!parsed) return std::unexpected(parsed.error());
    // One byte over the maximum is enough to show that a file is too large, so a huge file is
    // never read whole. A file of exactly max_logo_file bytes still passes.
    auto bytes = read_file_prefix(path, max_logo_file + 1);
    if (!bytes) return std::unexpected(bytes.error());
    if (bytes->size() > max_logo_file) return core::fail("Logo must be no larger than 2 MB");
    const auto api_path = server_path(server_id, "/logo");
    if (!api_path) return std::unexpected(api_path.error());
    auto authorization = bearer_header(token);
    if (!authorization) return std::unexpected(authorization.error());

    auto request = octet_request("PUT", api_url(*parsed, *api_path),
                                 std::move(*authorization), std::move(*bytes));
    // A 204 answer has no body, so its limit is 0; other statuses keep the usual one. It is then
    // handled before read_api_response, as an empty body holds no JSON value.
    request.body_limit = [](int status) { return status == 204 ? 0 : api_body_limit(status); };
    const HttpOutcome outcome = http_send(request);
    // The upload succeeded; there is just nothing to read.
    if (outcome && outcome->status == 204) return core::json::Value(nullptr);
    return read_api_response(outcome);
}

// The order of the text parameters differs from upload_logo: here server_id comes before token.
// All are string_views, so a swapped pair would still compile.
core::Result<model::Server> upload_background(const std::filesystem::path& path, std::string_view base,
                                              std::string_view server_id, std::string_view token) {
    auto bytes = read_file_prefix(path, max_background_file + 1);
    if (!bytes) return std::unexpected(bytes.error());
    // An empty file is refused here with the same text as one that is too large.
    if (bytes->empty() || bytes->size() > max_background_file) {
        return core::fail("Background image must be no larger than 5 MB");
    }
    const auto parsed = validate_api_base(base);
    if (!parsed) return std::unexpected(parsed.error());
    const auto api_path = server_path(server_id, "/backgrounds");
    if (!api_path) return std::unexpected(api_path.error());
    auto authorization = bearer_header(token);
    if (!authorization) return std::unexpected(authorization.error());
    auto request = octet_request("POST", api_url(*parsed, *api_path),
                                 std::move(*authorization), std::move(*bytes));
    // Replaces the api_timeout that octet_request has set.
    request.timeout = background_upload_timeout;
    return read_upload_response(http_send(request));
}

std::vector<core::Result<model::Server>> upload_batch(std::span<const std::filesystem::path> paths,
                                                      std::string_view base, std::string_view server_id,
                                                      std::string_view token) {
    // A failed upload is returned as a value in its own result, so it does not stop the others in
    // the group. The lambda holds references to the arguments, which must stay valid until
    // run_batch returns.
    return core::run_batch<model::Server>(
        paths.size(), [&](std::size_t i) { return upload_background(paths[i], base, server_id, token); });
}

// The last failure speaks for all of them; the general text serves only an empty list.
core::Error upload_failure_error(std::span<const std::string> failures) {
    if (failures.empty()) return core::Error("Could not upload background images");
    return core::Error(failures.back());
}

core::Result<BackgroundUploadOutcome> upload_backgrounds(std::string_view base, std::string_view token,
                                                         std::string_view server_id,
                                                         std::span<const std::filesystem::path> paths) {
    // upload_background validates the base again, but checking it here reports a bad one once,
    // before any file is read.
    if (auto parsed = validate_api_base(base); !parsed) return std::unexpected(parsed.error());
    if (paths.empty() || paths.size() > max_backgrounds) return core::fail("Choose up to 8 background images");

    std::optional<model::Server> kept;
    std::vector<std::string> failures;
    for (std::size_t start = 0; start < paths.size(); start += upload_group_size) {
        // Groups run one after another, with the uploads inside each started as one batch. The min
        // keeps subspan within the list: if groups held 3, then 8 paths would go as 3, 3 and 2.
        const auto group = paths.subspan(start, std::min(upload_group_size, paths.size() - start));
        for (auto& result : upload_batch(group, base, server_id, token)) {
            if (result) {
                // Uploads in a group can reach the service in any order, so the highest revision
                // marks the newest state of the server. Revisions 7, 5 and 6 leave 7; on a tie the
                // earlier result stays.
                if (!kept || result->revision > kept->revision) kept = std::move(*result);
            } else if (result.error().is_session_expired()) {
                // An expired session would fail the remaining groups as well, so none of them is
                // started. The caller gets this error even if earlier uploads succeeded.
                return std::unexpected(result.error());
            } else {
                failures.push_back(result.error().message());
            }
        }
    }
    // Only a run without a single success is an error; a partial one returns the server together
    // with the failure count and the last text.
    if (!kept) return std::unexpected(upload_failure_error(failures));
    // Runs once, after all groups, so the cache follows the newest server and not each
    // intermediate one. It must also come before kept is moved into the outcome.
    auto cache_error = cache_after_change(base, *kept);

    BackgroundUploadOutcome outcome{std::move(*kept), std::nullopt, failures.size(), std::move(cache_error)};
    if (!failures.empty()) outcome.last_error = failures.back();
    return outcome;
}

core::Result<BackgroundRemoval> delete_background(std::string_view base, std::string_view token,
                                                  std::string_view server_id, std::string_view background_id) {
    // Checked before the id becomes part of a request path, so a malformed one causes no request.
    if (!is_background_id(background_id)) return core::fail("Invalid background ID");
    const auto api_path = server_path(server_id, "/backgrounds/" + encode_path_segment(background_id));
    if (!api_path) return std::unexpected(api_path.error());
    const auto answer = api_request(base, token, "DELETE",
                                    *api_path,
                                    nullptr);
    if (!answer) return std::unexpected(answer.error());
    auto server = model::Server::from_json_value(*answer);
    // The deletion's answer must hold the server record. If it cannot be read, the caller gets an
    // error although the service may already have removed the image.
    if (!server) return std::unexpected(server.error());
    auto cache_error = cache_after_change(base, *server);
    return BackgroundRemoval{std::move(*server), std::move(cache_error)};
}

}  // namespace service
