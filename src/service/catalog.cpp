// The catalogue download and the media fan-outs: batches of 8 servers, each with up to 8 background
// downloads at once.
#include "service/catalog.h"

#include <set>

#include "core/jobs.h"
#include "core/paths.h"
#include "model/validate.h"
#include "service/api.h"
#include "service/http.h"
#include "service/images.h"

namespace service {

namespace {

// Downloads the server list, checks it, and then fills in the local paths of each server's logo
// and backgrounds. fetch_servers works through the list in batches, one after another; inside a
// batch each server is one job, which fetches the logo first and then runs a further batch for its
// backgrounds. The jobs write their paths straight into the caller's Server objects, so the list
// must stay in place until they end. A failed image download costs only that image's path, while a
// failed check or an abnormally ended worker ends the whole fetch.
std::filesystem::path background_target(const std::filesystem::path& folder, const model::BackgroundImage& background) {
    return folder / core::path_from_utf8(background.id + ".webp");
}

// The request carries no token. The status is looked at before the body, so an error answer is
// never parsed as a catalogue.
core::Result<std::vector<model::Server>> read_catalog(const Url& base) {
    HttpRequest request;
    request.url = api_url(base, "/api/servers");
    request.timeout = api_timeout;
    request.body_limit = api_body_limit;
    const HttpOutcome outcome = http_send(request);
    if (!outcome) return std::unexpected(outcome.error());
    if (outcome->status >= 400) return std::unexpected(api_status_error(*outcome));
    const auto body = api_success_body(*outcome);
    if (!body) return std::unexpected(body.error());
    auto catalog = model::Catalog::from_json_bytes(*body);
    if (!catalog) return std::unexpected(catalog.error());
    return std::move(catalog->servers);
}

}  // namespace

// The id becomes both a file name and a URL segment. With no dot, slash or backslash allowed, an
// id such as "../x" cannot lead out of the cache folder.
bool is_background_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

core::Result<std::vector<model::Server>> fetch_servers(std::string_view base) {
    const auto parsed = validate_api_base(base);
    if (!parsed) return std::unexpected(parsed.error());
    auto servers = read_catalog(*parsed);
    if (!servers) return std::unexpected(servers.error());
    // The whole list is checked before the first download, so a bad entry in last place fails
    // without any media being fetched.
    if (servers->size() > max_catalog_servers) return core::fail("Too many servers");
    // The set holds views of the ids inside `servers`, so those strings must not move or change
    // while it is in use.
    std::set<std::string_view> ids;
    for (const auto& server : *servers) {
        if (auto valid = model::validate_server(server); !valid) return std::unexpected(valid.error());
        if (!ids.insert(server.id).second) return core::fail("Duplicate server id");
    }
    const std::span<model::Server> all(*servers);
    // Twenty servers give batches starting at 0, 8 and 16, with 8, 8 and 4 servers; an empty list
    // gives none. A failed batch keeps the later ones from starting.
    for (std::size_t start = 0; start < all.size(); start += media_batch_size) {
        const auto batch = all.subspan(start, std::min(media_batch_size, all.size() - start));
        if (auto media = fetch_media_batch(base, batch); !media) return std::unexpected(media.error());
    }
    return servers;
}

core::Status fetch_media_batch(std::string_view base, std::span<model::Server> servers) {
    const auto results = core::run_batch<bool>(servers.size(), [&](std::size_t i) -> core::Result<bool> {
        if (auto media = fetch_server_media(base, servers[i]); !media) return std::unexpected(media.error());
        return true;
    });
    // Results are read by index after the batch has ended, so the error reported depends on the
    // order of the servers and not on which job failed first.
    for (const auto& result : results) {
        if (!result) return std::unexpected(result.error());
    }
    return {};
}

core::Status fetch_server_media(std::string_view base, model::Server& server) {
    (void)cache_logo(base, server);  // a server without its logo is still shown
    return cache_backgrounds(base, server);
}

core::Status cache_logo(std::string_view base, model::Server& server) {
    // Cleared before any check, so every early return leaves no path from an earlier fetch.
    server.logo_path.reset();
    const auto parsed = validate_api_base(base);
    if (!parsed) return std::unexpected(parsed.error());
    if (auto valid = model::validate_server(server); !valid) return std::unexpected(valid.error());
    if (!server.logo_url) return {};

    const auto folder = CacheFolder::open({"logos", cache_key(*parsed)});
    if (!folder) return std::unexpected(folder.error());
    // The revision is part of the name: id "abc" at revision 3 is stored as "abc-3.webp", and
    // revision 4 gets a new file instead of reusing the old picture.
    const auto target = folder->path() / core::path_from_utf8(server.id + "-" + std::to_string(server.revision) + ".webp");
    // Only the logo's presence counts: it always comes from the service's own logo path.
    const auto url = join_path(*parsed, "/api/servers/" + encode_path_segment(server.id) + "/logo");
    if (!url) return std::unexpected(url.error());
    if (auto stored = download_image(*url, target, LOGO_IMAGE_LIMITS); !stored) return stored;
    // Set only once the download has succeeded, so the path never names a logo that failed.
    server.logo_path = target;
    return {};
}

core::Status cache_backgrounds(std::string_view base, model::Server& server) {
    const auto parsed = validate_api_base(base);
    if (!parsed) return std::unexpected(parsed.error());
    if (auto valid = model::validate_server(server); !valid) return std::unexpected(valid.error());
    if (server.backgrounds.size() > max_backgrounds) return core::fail("Maximum 8 backgrounds per server");
    std::set<std::string_view> ids;
    for (const auto& background : server.backgrounds) {
        // Two backgrounds with the same id would share one target file, and parallel workers would
        // write it at the same time. The id is checked here because background_target builds a
        // file name from it.
        if (!is_background_id(background.id) || !ids.insert(background.id).second) {
            return core::fail("Invalid background ID");
        }
    }
    // Held until every download into it has ended.
    const auto folder = CacheFolder::open({"backgrounds", cache_key(*parsed), server.id});
    if (!folder) return std::unexpected(folder.error());
    return fetch_backgrounds_parallel(*parsed, server, folder->path());
}

// Works in two passes: images already known valid get their path at once, and only the rest go to
// workers. With 8 backgrounds of which 6 are known, two jobs run.
core::Status fetch_backgrounds_parallel(const Url& base, model::Server& server, const std::filesystem::path& folder) {
    // An image whose file is known valid needs no worker: the refresh every 60 s would otherwise start
    // a thread for each of up to 800 images only to find each one cached.
    std::vector<model::BackgroundImage*> wanted;
    for (auto& background : server.backgrounds) {
        const auto target = background_target(folder, background);
        if (cached_image_verdicts().known_valid(target, BACKGROUND_IMAGE_LIMITS.max_bytes, BACKGROUND_IMAGE_LIMITS.max_side)) {
            background.image_path = target;
        } else {
            // These pointers lead into server.backgrounds, so that vector must not grow or shrink
            // before run_batch returns.
            wanted.push_back(&background);
        }
    }
    // Workers report nothing but an abnormal end; each sets only its own image's path.
    const auto results = core::run_batch<bool>(wanted.size(), [&](std::size_t i) -> core::Result<bool> {
        fetch_background_image(base, server, *wanted[i], folder);
        return true;
    });
    // A failed download does not show up here, as the job returns true either way; it is seen only
    // as an absent image_path.
    for (const auto& result : results) {
        if (!result) return std::unexpected(result.error());
    }
    return {};
}

void fetch_background_image(const Url& base, const model::Server& server, model::BackgroundImage& background,
                            const std::filesystem::path& folder) {
    // Cleared first, so a URL that cannot be built or a failed download leaves no stale path.
    background.image_path.reset();
    const auto target = background_target(folder, background);
    const auto url = join_path(base, "/api/servers/" + encode_path_segment(server.id) + "/backgrounds/" +
                                         encode_path_segment(background.id));
    if (!url) return;
    if (download_image(*url, target, BACKGROUND_IMAGE_LIMITS)) background.image_path = target;
}

}  // namespace service
