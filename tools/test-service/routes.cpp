// The test service's routes: what the ORLO service, its sign-in pages, the update folder and a FiveM
// server answer to each request when no fault replaces the answer.
#include "service_state.h"

namespace test_service {

namespace {

// Splits the raw path at "/" and decodes each segment by itself, so an encoded "/" stays inside its
// segment as the service's router would keep it.
std::vector<std::string> raw_segments(std::string_view target) {
    // The target "/api/servers/a%2Fb?x=1" gives "api", "servers" and "a/b". Without a "?", find
    // returns npos and substr keeps the whole target.
    const auto q = target.find('?');
    std::string_view path = target.substr(0, q);
    std::vector<std::string> segments;
    while (!path.empty()) {
        if (path.front() == '/') path.remove_prefix(1);
        const auto slash = path.find('/');
        segments.push_back(percent_decode(path.substr(0, slash), false));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash);
        // A trailing slash counts as one more, empty segment: "/api/servers/" gives three, so
        // route_api does not take it for the server list, which needs exactly two.
        if (path == "/") {
            segments.emplace_back();
            break;
        }
    }
    return segments;
}

}  // namespace

// Picks the handler by path and leaves locking to it: answer_dynamic, route_auth and route_api
// each take the mutex themselves, and std::mutex is not recursive, so holding it across those
// calls would deadlock. Only the update folder is answered here, under a lock of its own.
Answer TestService::State::route(const RecordedRequest& request) {
    const auto segments = raw_segments(request.target);
    if (request.path == "/dynamic.json" && request.method == "GET") return answer_dynamic();
    if (request.path.starts_with("/auth/")) return route_auth(request);
    if (!segments.empty() && segments[0] == "api") return route_api(request, segments);
    if (request.method == "GET" && request.path.starts_with(update_folder)) {
        std::lock_guard lock(mutex);
        const auto name = request.path.substr(update_folder.size());
        if (name == "manifest.json") {
            if (!manifest) return not_found();
            return Answer{200, *manifest, "application/json", {}};
        }
        if (const auto it = installers.find(name); it != installers.end()) {
            return Answer{200, it->second, "application/octet-stream", {}};
        }
        return not_found();
    }
    return not_found();
}

Answer TestService::State::answer_dynamic() {
    DynamicStatus status;
    {
        // Copy the settings and release the lock before the delay: sleep_for locks the same mutex,
        // and other requests must still be answered while this one waits.
        std::lock_guard lock(mutex);
        status = dynamic;
    }
    if (status.delay.count() > 0) sleep_for(status.delay);
    if (status.raw_body) return Answer{status.status, *status.raw_body, "application/json", {}};
    Json doc;
    // A discarded value leaves the key out of the answer, which differs from null: null is still
    // written. sv_maxclients below follows the same rule.
    if (!status.clients.is_discarded()) doc["clients"] = status.clients;
    doc["gametype"] = "Roleplay";
    doc["hostname"] = "ORLO test city";
    doc["iv"] = "0";
    doc["mapname"] = "Los Santos";
    if (!status.sv_maxclients.is_discarded()) doc["sv_maxclients"] = status.sv_maxclients;
    return json_answer(status.status, doc);
}

// The lock is held for the whole request, so finding a sign-in, changing its stage and issuing the
// token form one step. Two polls arriving together with the same secret cannot both receive a
// token.
Answer TestService::State::route_auth(const RecordedRequest& request) {
    std::lock_guard lock(mutex);
    if (request.method == "POST" && request.path == "/auth/desktop") {
        SignInEntry entry;
        // The state goes into the browser's URL and finds the sign-in for the page; the secret is
        // returned in the JSON and is what a poll must present. 16 bytes give 32 hex digits after
        // "sec-".
        entry.info.secret = "sec-" + random_hex(16);
        entry.info.state = random_hex(8);
        entry.info.lang = request.query_param("lang").value_or("");
        entry.auto_user = auto_user;
        entry.auto_at = Clock::now() + auto_after;
        Json body;
        body["url"] = login_url ? *login_url : base + "/auth/discord?state=" + entry.info.state;
        body["secret"] = entry.info.secret;
        sign_ins.push_back(std::move(entry));
        changed.notify_all();
        return json_answer(200, body);
    }
    // The page only reports what will happen. Opening it approves nothing; the stage moves on in
    // the poll route.
    if (request.method == "GET" && request.path == "/auth/discord") {
        const auto state = request.query_param("state").value_or("");
        const auto it = std::find_if(sign_ins.begin(), sign_ins.end(),
                                     [&](const SignInEntry& e) { return e.info.state == state; });
        std::string text;
        if (it == sign_ins.end()) {
            text = "This sign-in link is not known to the ORLO test service. Start the sign-in again from the launcher.";
        } else if (it->auto_user) {
            const auto user = users.find(*it->auto_user);
            const std::string name = user != users.end() ? user->second.username : *it->auto_user;
            text = "The ORLO test service signs you in as " + name +
                   " automatically in a few seconds. You can close this tab and return to the launcher.";
        } else {
            text = "The ORLO test service is waiting for this sign-in to be approved. You can close this tab.";
        }
        std::string html =
            "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>ORLO sign-in</title></head>"
            "<body style=\"font-family:sans-serif;background:#271D35;color:#F7F0FC;padding:3em\">"
            "<h1>ORLO sign-in</h1><p>" + text + "</p></body></html>";
        return Answer{it == sign_ins.end() ? 400 : 200, std::move(html), "text/html; charset=utf-8", {}};
    }
    if (request.method == "POST" && request.path == "/auth/desktop/poll") {
        // With exceptions turned off, a malformed body parses to a discarded value, for which
        // is_object is false, so it gets the same 400 as a body of the wrong shape. The API routes
        // parse the same way.
        const auto body = Json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("secret") || !body["secret"].is_string()) {
            return error_answer(400, "Invalid request");
        }
        const auto secret = body["secret"].get<std::string>();
        const auto it = std::find_if(sign_ins.begin(), sign_ins.end(),
                                     [&](const SignInEntry& e) { return e.info.secret == secret; });
        if (it == sign_ins.end()) return error_answer(404, "Unknown sign-in");
        auto& info = it->info;
        // Counted before the stage is looked at, so polls answered with pending, 410 or 404 for a
        // known secret count too.
        ++info.polls;
        changed.notify_all();
        // No timer approves a sign-in; the first poll at or after auto_at does. With a delay of 3
        // seconds, a poll at 2.9 seconds still gets "pending" and one at 3.1 seconds gets the
        // session. Only a pending sign-in can move here, so an expired or used one stays as it is.
        if (info.stage == SignIn::Stage::pending && it->auto_user && Clock::now() >= it->auto_at) {
            info.stage = SignIn::Stage::approved;
            info.user_id = *it->auto_user;
        }
        switch (info.stage) {
        case SignIn::Stage::pending: {
            Json pending;
            pending["status"] = "pending";
            return json_answer(200, pending);
        }
        case SignIn::Stage::expired:
            return error_answer(410, "Sign-in expired");
        case SignIn::Stage::handed_out:
            return error_answer(404, "Unknown sign-in");
        case SignIn::Stage::approved:
            break;
        }
        // The stage is still approved when the user is missing, so a later poll can succeed once
        // that user exists. It becomes handed_out only after this check, and from then on the
        // secret yields no second token.
        const auto user = users.find(info.user_id);
        if (user == users.end()) return error_answer(500, "Unknown user");
        info.stage = SignIn::Stage::handed_out;
        Json session;
        session["token"] = issue_token(info.user_id);
        session["user"]["id"] = user->second.id;
        session["user"]["username"] = user->second.username;
        return json_answer(200, session);
    }
    if (request.method == "POST" && request.path == "/auth/logout") {
        const auto auth = request.header("Authorization");
        // Each test guards the next: substr(7) skips the "Bearer " that starts_with has just
        // confirmed, and erase returns 0 for a token that is not held. A second logout with the
        // same token therefore gets 401.
        if (!auth || !auth->starts_with("Bearer ") || tokens.erase(auth->substr(7)) == 0) {
            return error_answer(401, "Unauthorized");
        }
        return Answer{204, {}, std::nullopt, {}};
    }
    return not_found();
}

// The order of the checks decides the answer for a single server: public image reads come first,
// then a missing or unknown token gives 401, an unknown server 404 and an insufficient role 403.
// The mutex is held throughout, which keeps the pointers from find valid while they are used.
Answer TestService::State::route_api(const RecordedRequest& request, const std::vector<std::string>& segments) {
    std::lock_guard lock(mutex);
    const auto& method = request.method;
    const auto n = segments.size();
    // segments[0] == "api"
    if (n == 2 && segments[1] == "me" && method == "GET") {
        const auto user = user_of(request);
        if (!user) return error_answer(401, "Unauthorized");
        return json_answer(200, me_of(*user));
    }
    if (n < 2 || segments[1] != "servers") return not_found();

    if (n == 2 && method == "GET") {
        Json list = Json::array();
        for (const auto& entry : servers) list.push_back(entry.record);
        Json body;
        body["servers"] = std::move(list);
        return json_answer(200, body);
    }
    // Public image reads need no token.
    if (method == "GET" && n == 4 && segments[3] == "logo") {
        auto* entry = find(segments[2]);
        if (!entry || !entry->logo) return not_found();
        // image_content_type nests two optionals, and value_or replaces only the outer one. Unset,
        // the stored type is used; set to a string, that string is; set to an empty inner
        // optional, the answer has no content type.
        auto type = entry->image_content_type.value_or(entry->logo->content_type);
        return Answer{200, entry->logo->bytes, std::move(type), {}};
    }
    if (method == "GET" && n == 5 && segments[3] == "backgrounds") {
        auto* entry = find(segments[2]);
        if (!entry) return not_found();
        for (const auto& [bg, image] : entry->backgrounds) {
            if (bg == segments[4]) return Answer{200, image.bytes, entry->image_content_type.value_or(image.content_type), {}};
        }
        return not_found();
    }

    const auto user = user_of(request);
    if (!user) return error_answer(401, "Unauthorized");
    const bool admin = users.at(*user).platform_admin;

    if (n == 2 && method == "POST") {
        if (!admin) return error_answer(403, "Only platform administrators can create servers");
        const auto body = Json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("owner_id") || !body["owner_id"].is_string() ||
            !body.contains("server") || !body["server"].is_object() || !body["server"].contains("id") ||
            !body["server"]["id"].is_string() || body["server"]["id"].get<std::string>().empty()) {
            return error_answer(400, "Invalid server");
        }
        const auto id = body["server"]["id"].get<std::string>();
        if (find(id)) return error_answer(409, "A server with this ID already exists");
        ServerEntry entry;
        // The caller's object keeps its other fields, but the image fields and the revision are
        // overwritten, so a new server starts at revision 1 without images whatever was sent.
        entry.record = body["server"];
        entry.record["logo_url"] = nullptr;
        entry.record["backgrounds"] = Json::array();
        entry.record["revision"] = 1;
        entry.owner = body["owner_id"].get<std::string>();
        servers.push_back(std::move(entry));
        return json_answer(200, servers.back().record);
    }
    if (n < 3) return not_found();
    auto* entry = find(segments[2]);
    if (!entry) return error_answer(404, "Server not found");
    // role_of answers "owner" for a platform administrator on every server, so the checks below
    // need no separate case. An editor may change content and images but not the record as a
    // whole, and an empty role may do neither.
    const auto role = role_of(*user, *entry);
    const bool may_manage = role == "owner" || role == "admin";
    const bool may_edit = may_manage || role == "editor";
    const auto& id = segments[2];

    if (n == 3 && method == "PUT") {
        if (!may_manage) return error_answer(403, "You do not have permission to edit this server");
        auto body = Json::parse(request.body, nullptr, false);
        if (!body.is_object()) return error_answer(400, "Invalid server");
        for (const char* key : {"id", "name", "category", "description", "address", "accent"}) {
            if (!body.contains(key) || !body[key].is_string()) return error_answer(400, "Invalid server");
        }
        if (body["id"].get<std::string>() != id) return error_answer(400, "The server ID cannot change");
        // The revision is optional here. With the record at 4, a body carrying 3 gets 409, while
        // one with 4 or without a revision is stored as 5. A value that is not a non-negative
        // integer reads as 0 and conflicts unless the record is at 0 too.
        if (body.contains("revision") && revision_of(body) != revision_of(entry->record)) {
            return error_answer(409, "This server was changed elsewhere. Reload and try again.");
        }
        const auto revision = revision_of(entry->record);
        // The body replaces the whole record, so an optional field it leaves out is gone
        // afterwards. The image fields are carried over from the stored record because they
        // describe the uploads held in entry, which this route does not change.
        body["logo_url"] = entry->record.contains("logo_url") ? entry->record["logo_url"] : Json(nullptr);
        body["backgrounds"] = entry->record.contains("backgrounds") ? entry->record["backgrounds"] : Json::array();
        body["revision"] = revision + 1;
        entry->record = std::move(body);
        return json_answer(200, entry->record);
    }
    if (n == 4 && segments[3] == "content" && method == "PUT") {
        if (!may_edit) return error_answer(403, "You do not have permission to edit this server");
        const auto body = Json::parse(request.body, nullptr, false);
        // Unlike the full PUT above, this route insists on a revision, so content cannot be
        // replaced without naming the state it was based on.
        if (!body.is_object() || !body.contains("revision") || !is_unsigned(body["revision"])) {
            return error_answer(400, "Invalid content");
        }
        if (revision_of(body) != revision_of(entry->record)) {
            return error_answer(409, "This server was changed elsewhere. Reload and try again.");
        }
        for (const char* key : {"categories", "rules", "updates"}) {
            if (!body.contains(key) || !body[key].is_array()) return error_answer(400, "Invalid content");
            entry->record[key] = body[key];
        }
        bump(*entry);
        return json_answer(200, entry->record);
    }
    if (n >= 4 && segments[3] == "members") {
        // Stricter than may_manage: a member with the admin role is refused, while a platform
        // administrator passes because role_of calls them owner. Membership changes leave the
        // record's revision alone, so they cause no conflict for someone editing the content.
        if (role != "owner") return error_answer(403, "Only the owner can manage members");
        if (n == 4 && method == "GET") return json_answer(200, members_of(*entry));
        if (n != 5) return not_found();
        const auto& member_id = segments[4];
        if (method == "PUT") {
            if (!is_discord_id(member_id)) return error_answer(400, "Invalid Discord ID");
            const auto body = Json::parse(request.body, nullptr, false);
            if (!body.is_object() || !body.contains("role") || !body["role"].is_string()) {
                return error_answer(400, "Invalid role");
            }
            const auto new_role = body["role"].get<std::string>();
            if (new_role != "admin" && new_role != "editor") return error_answer(400, "Invalid role");
            if (member_id == entry->owner) return error_answer(400, "The owner cannot be given another role");
            auto it = std::find_if(entry->members.begin(), entry->members.end(),
                                   [&](const Member& m) { return m.user_id == member_id; });
            // A repeated PUT changes the role in place; role_of stops at the first matching entry,
            // so a second one would have no effect.
            if (it != entry->members.end()) {
                it->role = new_role;
            } else {
                entry->members.push_back(Member{member_id, new_role});
            }
            return json_answer(200, members_of(*entry));
        }
        if (method == "DELETE") {
            const auto before = entry->members.size();
            std::erase_if(entry->members, [&](const Member& m) { return m.user_id == member_id; });
            if (entry->members.size() == before) return error_answer(404, "Member not found");
            return json_answer(200, members_of(*entry));
        }
        return not_found();
    }
    if (n == 4 && segments[3] == "logo") {
        if (!may_edit) return error_answer(403, "You do not have permission to edit this server");
        if (method == "PUT") {
            // The limit is 2,097,152 bytes, and a logo of exactly that size passes. The type is
            // taken from the leading bytes, not from the request's Content-Type.
            if (request.body.size() > 2 * 1024 * 1024) return error_answer(413, "Logo too large");
            const auto type = sniff_image(request.body);
            if (!type) return error_answer(400, "Unsupported image");
            entry->logo = StoredImage{request.body, *type};
            entry->record["logo_url"] = logo_url(id);
            bump(*entry);
            return json_answer(200, entry->record);
        }
        if (method == "DELETE") {
            entry->logo.reset();
            entry->record["logo_url"] = nullptr;
            bump(*entry);
            return json_answer(200, entry->record);
        }
        return not_found();
    }
    if (segments.size() >= 4 && segments[3] == "backgrounds") {
        if (!may_edit) return error_answer(403, "You do not have permission to edit this server");
        if (n == 4 && method == "POST") {
            if (request.body.size() > 5 * 1024 * 1024) return error_answer(413, "Background image too large");
            const auto type = sniff_image(request.body);
            if (!type) return error_answer(400, "Unsupported image");
            if (entry->backgrounds.size() >= 8) return error_answer(400, "Maximum 8 backgrounds per server");
            std::string bg_id;
            // counter is shared by all servers, but an ID must be unique only within this one, so
            // the loop steps over those already present: with counter at 2 and a "bg-3" in the
            // list, the new ID is "bg-4".
            do {
                bg_id = "bg-" + std::to_string(++counter);
            } while (std::any_of(entry->backgrounds.begin(), entry->backgrounds.end(),
                                 [&](const auto& bg) { return bg.first == bg_id; }));
            entry->backgrounds.emplace_back(std::move(bg_id), StoredImage{request.body, *type});
            // The record's list is derived from the stored images, so it must be rebuilt before
            // the record is returned. refresh_backgrounds leaves the revision alone, hence the
            // separate bump.
            refresh_backgrounds(*entry, id);
            bump(*entry);
            return json_answer(200, entry->record);
        }
        if (n == 5 && method == "DELETE") {
            const auto before = entry->backgrounds.size();
            std::erase_if(entry->backgrounds, [&](const auto& bg) { return bg.first == segments[4]; });
            if (entry->backgrounds.size() == before) return error_answer(404, "Background not found");
            refresh_backgrounds(*entry, id);
            bump(*entry);
            return json_answer(200, entry->record);
        }
    }
    return not_found();
}

}  // namespace test_service
