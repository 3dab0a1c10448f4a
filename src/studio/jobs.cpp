// The Studio's job bodies: every request through the service client with the bearer token, ids as
// single path segments, one message sent at the end.
#include "studio/jobs.h"

#include <algorithm>
#include <utility>

#include "core/jobs.h"
#include "service/api.h"
#include "service/catalog.h"
#include "service/uploads.h"
#include "service/url.h"

namespace studio {

namespace {

// Carries out the Studio's service requests away from the UI thread and reports each outcome as
// one message. A job takes its own copies of the inputs, makes its requests in order and stops at
// the first failure that leaves it nothing to show. Failures before a change go out as errors;
// once the service has made a change, a failed reload is reported as text that says the change was
// made. The small send helpers build the messages, and each path through a job must reach exactly
// one of them.
constexpr std::size_t logo_batch_size = 8;

// Lives at namespace scope because the default argument of `request` binds a reference to it.
// Being const, it can be shared by jobs running at the same time.
const core::json::Value no_body;

// The result of the send is discarded on purpose: it fails when the Studio is gone, and then
// nobody is left to tell.
void send(JobContext& context, JobMessage message) { (void)context.tx.send(std::move(message)); }

void send_error(JobContext& context, core::Error error) { send(context, std::unexpected(std::move(error))); }

core::Result<core::json::Value> request(const JobContext& context, std::string_view method, std::string_view path,
                                        const core::json::Value& body = no_body) {
    return service::api_request(context.api_url, context.token, method, path, body);
}

// The answer read as the stored server `server_id` with its logo cached (a logo that cannot be
// fetched is only missing), sent as Saved.
void send_saved(JobContext& context, std::string_view server_id, const core::Result<core::json::Value>& answer) {
    if (!answer) return send_error(context, answer.error());
    auto server = model::Server::from_json_value(*answer);
    if (!server) return send_error(context, server.error());
    // Checked before the logo is fetched and before anything is sent as Saved, so the answer of
    // another server cannot replace the open form.
    if (server->id != server_id) {
        return send_error(context, core::Error("The service answered with another server. Reload to check the result."));
    }
    (void)service::cache_logo(context.api_url, *server);
    send(context, StudioJobResult{StudioJobResult::Saved{std::move(*server)}});
}

// After a change the service has made, reading its result back failed: `made` says what was done and
// the error what failed after it. An expired session still ends in the sign-out.
void send_changed(JobContext& context, std::string_view made, const core::Error& error) {
    // An expired session goes out as the plain error, because wrapping it in Changed would turn it
    // into ordinary text and hide its kind from the receiver.
    if (error.is_session_expired()) return send_error(context, error);
    send(context, StudioJobResult{StudioJobResult::Changed{std::string(made) + error.message()}});
}

// Used once a logo has been uploaded or removed. The server is read again because its logo fields
// have changed, and a failure here must not look as if the change itself had failed.
void send_logo_result(JobContext& context, std::string_view server_id) {
    auto server = fetch_server(context.api_url, context.token, server_id);
    if (!server) return send_changed(context, "Logo updated, but the server could not be reloaded: ", server.error());
    send(context, StudioJobResult{StudioJobResult::Logo{std::move(*server)}});
}

void send_members(JobContext& context, core::json::Value members) {
    send(context, StudioJobResult{StudioJobResult::Members{std::move(members)}});
}

}  // namespace

core::Result<model::Server> fetch_server(std::string_view api_url, std::string_view token, std::string_view server_id) {
    // Reads the whole list and picks the server out of it, so an id missing from the list ends as
    // "Server not found" even though the request succeeded.
    auto answer = service::api_request(api_url, token, "GET", "/api/servers", no_body);
    if (!answer) return std::unexpected(answer.error());
    auto catalog = model::Catalog::from_json_value(*answer);
    if (!catalog) return std::unexpected(catalog.error());
    for (auto& server : catalog->servers) {
        if (server.id != server_id) continue;
        (void)service::cache_logo(api_url, server);
        // `server` is a reference into the local catalogue, so without the move the whole record
        // would be copied. The catalogue is not used again.
        return std::move(server);
    }
    return core::fail("Server not found");
}

void load_logo_worker(std::string_view api_url, model::Server& server) { (void)service::cache_logo(api_url, server); }

void fetch_logos_batch(std::span<model::Server> batch, std::string_view api_url) {
    (void)core::run_batch<bool>(batch.size(), [&](std::size_t i) -> core::Result<bool> {
        // Each call touches only its own element of the batch, so the threads need no lock. The
        // span must stay valid and unresized until the batch ends.
        load_logo_worker(api_url, batch[i]);
        // Reports success even when the logo could not be fetched, so one missing logo does not
        // fail the batch.
        return true;
    });
}

void load_job(JobContext context) {
    auto me = request(context, "GET", "/api/me");
    // The account is asked for first; if that fails, the list is not requested. Both are needed
    // for one Loaded message.
    if (!me) return send_error(context, me.error());
    auto list = request(context, "GET", "/api/servers");
    if (!list) return send_error(context, list.error());
    auto catalog = model::Catalog::from_json_value(*list);
    if (!catalog) return send_error(context, catalog.error());
    auto& servers = catalog->servers;
    // Works in groups so that a long list does not start one thread per server at once. With 20
    // servers the starts are 0, 8 and 16 and the counts 8, 8 and 4; an empty list skips the loop
    // and still sends Loaded.
    for (std::size_t start = 0; start < servers.size(); start += logo_batch_size) {
        const auto count = std::min(logo_batch_size, servers.size() - start);
        fetch_logos_batch(std::span(servers).subspan(start, count), context.api_url);
    }
    send(context, StudioJobResult{StudioJobResult::Loaded{std::move(*me), std::move(servers)}});
}

void save_job(JobContext context, std::string server_id, std::string method, std::string path, core::json::Value body) {
    send_saved(context, server_id, request(context, method, path, body));
}

void create_server_job(JobContext context, std::string owner_id, model::Server server) {
    core::json::Value body = core::json::Value::object();
    body["owner_id"] = std::move(owner_id);
    body["server"] = server.to_json_value();
    // `server` was only serialised above, not moved, so its id is still there to compare with the
    // one the service answers.
    send_saved(context, server.id, request(context, "POST", "/api/servers", body));
}

void members_job(JobContext context, std::string path) {
    auto answer = request(context, "GET", path);
    if (!answer) return send_error(context, answer.error());
    send_members(context, std::move(*answer));
}

void member_change_job(JobContext context, std::string server_id, std::string user_id, std::optional<std::string> role) {
    // The path is built before any request, so an id that cannot form one ends the job with
    // nothing changed.
    auto list_path = service::server_path(server_id, "/members");
    if (!list_path) return send_error(context, list_path.error());
    // The member's path is the checked list path with one more segment.
    const std::string member_path = *list_path + "/" + service::encode_path_segment(user_id);
    // A role is set with PUT and its absence revokes access with DELETE. A failure in either
    // branch is a plain error, as the change was not confirmed.
    if (role) {
        core::json::Value body = core::json::Value::object();
        body["role"] = *role;
        if (auto changed = request(context, "PUT", member_path, body); !changed) return send_error(context, changed.error());
    } else {
        if (auto revoked = request(context, "DELETE", member_path); !revoked) return send_error(context, revoked.error());
    }
    // The list is read again because the answer to the change is not used as a list. From here on
    // a failure goes through `send_changed`: access has already changed, and a plain error would
    // invite the user to repeat it.
    auto members = request(context, "GET", *list_path);
    if (!members) {
        return send_changed(context, "Member access changed, but the member list could not be reloaded: ", members.error());
    }
    send_members(context, std::move(*members));
}

void remove_logo_job(JobContext context, std::string server_id) {
    auto path = service::server_path(server_id, "/logo");
    if (!path) return send_error(context, path.error());
    if (auto removed = request(context, "DELETE", *path); !removed) return send_error(context, removed.error());
    send_logo_result(context, server_id);
}

void logo_upload_job(JobContext context, std::string server_id, std::filesystem::path path) {
    if (auto uploaded = service::upload_logo(context.api_url, context.token, server_id, path); !uploaded) {
        return send_error(context, uploaded.error());
    }
    send_logo_result(context, server_id);
}

void backgrounds_job(JobContext context, model::Server server) {
    // Nothing was changed on the service here, so a caching failure is the job's whole outcome and
    // goes out as an error, unlike in the two jobs below.
    if (auto cached = service::cache_backgrounds(context.api_url, server); !cached) return send_error(context, cached.error());
    // The last value is false for a plain load; the removal and upload jobs pass true, as they
    // bring back a server that has changed.
    send(context, StudioJobResult{StudioJobResult::Backgrounds{std::move(server), std::nullopt, false}});
}

void remove_background_job(JobContext context, std::string server_id, std::string background_id) {
    auto removal = service::delete_background(context.api_url, context.token, server_id, background_id);
    if (!removal) return send_error(context, removal.error());
    std::optional<std::string> note;
    // The image is already gone from the service, so a preview failure becomes a note beside the
    // new server and not an error, which would withhold that server from the Studio.
    if (removal->cache_error) {
        note = "Background image removed, but the previews could not be loaded: " + removal->cache_error->message();
    }
    send(context, StudioJobResult{StudioJobResult::Backgrounds{std::move(removal->server), std::move(note), true}});
}

void backgrounds_upload_job(JobContext context, std::string server_id, std::vector<std::filesystem::path> paths) {
    auto outcome = service::upload_backgrounds(context.api_url, context.token, server_id, paths);
    if (!outcome) return send_error(context, outcome.error());
    // Files the service did not take matter more than previews this computer could not store.
    std::optional<std::string> note;
    // One note is sent at most. If 2 of 5 files failed and the previews failed too, only the
    // upload failure is told, with the reason of the last failed file.
    if (outcome->failed_count > 0) {
        note = "Some backgrounds could not be uploaded: " + outcome->last_error.value_or("");
    } else if (outcome->cache_error) {
        note = "Background images uploaded, but the previews could not be loaded: " + outcome->cache_error->message();
    }
    send(context, StudioJobResult{StudioJobResult::Backgrounds{std::move(outcome->server), std::move(note), true}});
}

}  // namespace studio
