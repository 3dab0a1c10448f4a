// An in-process stand-in for the ORLO service API and for FiveM "dynamic.json" status endpoints, on
// cpp-httplib over 127.0.0.1, with state and scripted faults that tests set and a log they inspect.
//
// Usage:
//   test_service::TestService svc;                       // listens on 127.0.0.1 with an ephemeral port
//   svc.put_server(test_service::make_server("alpha", "Alpha City", svc.address()));
//   auto token = svc.add_user("123456789012345678", "Ada");   // a valid bearer token for that user
//   svc.set_fault({"GET", "/api/servers"}, test_service::Fault::error(500, "Server not found").once());
//   ... run the client against svc.base_url() ...
//   for (auto& r : svc.requests()) r.header("Accept");
// The destructor stops the server; a delay still running is cut short then. Every method may be called
// from any thread while requests are being served.
//
// A second TestService can act as a FiveM server (its address() for a Server's "address"), or as a
// proxy that must see no request. Path segments are percent-decoded one by one, so "/api/servers/a%2Fb"
// names the server "a/b"; RecordedRequest::target keeps the bytes the client sent.
//
// Routes (the service's own; every answer body is JSON unless said otherwise):
//   GET    /api/servers                          {"servers": [Server...]} (public; a token is not needed)
//   POST   /api/servers                          {"owner_id", "server"} -> Server (platform admins only)
//   PUT    /api/servers/{id}                     whole Server -> Server (owner, admin)
//   PUT    /api/servers/{id}/content             {"revision","categories","rules","updates"} -> Server (editor+)
//   GET    /api/servers/{id}/members             {"owner": id, "members": [{"user_id","role"}]} (owner)
//   PUT    /api/servers/{id}/members/{user}      {"role": "admin"|"editor"} -> members (owner)
//   DELETE /api/servers/{id}/members/{user}      -> members (owner)
//   GET    /api/servers/{id}/logo                the logo's bytes with its content type (public)
//   PUT    /api/servers/{id}/logo                octet-stream body -> Server (editor+)
//   DELETE /api/servers/{id}/logo                -> Server (editor+)
//   GET    /api/servers/{id}/backgrounds/{bg}    the image's bytes with its content type (public)
//   POST   /api/servers/{id}/backgrounds         octet-stream body -> Server with one more background (editor+)
//   DELETE /api/servers/{id}/backgrounds/{bg}    -> Server (editor+)
//   GET    /api/me                               {"id","username","platform_admin","roles":[{"server_id","role"}]}
//   POST   /auth/desktop?lang=xx                 {"url": base + "/auth/discord?state=...", "secret": ...}
//   GET    /auth/discord                         a small HTML login page
//   POST   /auth/desktop/poll                    {"secret"} -> {"status":"pending"} or {"token","user"}
//   POST   /auth/logout                          revokes the bearer token; 204
//   GET    /dynamic.json                         the FiveM status document (set_dynamic_status)
//   GET    /updates/stable/windows-x64/manifest.json   the signed Envelope, or 404 before a release
//   GET    /updates/stable/windows-x64/{file}          the installer's bytes (application/octet-stream)
// Authorised routes answer 401 {"error": "Unauthorized"} for a missing or unknown token, 403 for a role
// that may not do it, 404 {"error": ...} for an unknown server, member or image, 409 for a stale revision.
// The service's own ids, sizes and rules: uploaded backgrounds get ids "bg-N"; a logo must be at most
// 2 MiB and a background at most 5 MiB of WebP or PNG bytes (else 413 or 400 "Unsupported image"); at
// most 8 backgrounds (400 "Maximum 8 backgrounds per server"); every change bumps "revision", and a
// whole-server or content save whose "revision" is not the stored one answers 409.
// Answers carry an exact Content-Length and are never compressed unless a fault asks for it, whatever
// the client's Accept-Encoding says.
//
// Faults: set_fault(match, fault) appends a rule; for every request the rules are tried in the order they
// were set and the first that matches and has uses left applies (Fault::once / Fault::times limit the
// uses; without them a rule applies to every matching request until clear_faults). A fault either
// replaces the answer (Fault::answer, ::error, ::json, ::html, ::redirect) or lets the service answer as
// usual (Fault::pass) and only changes how: a delay, gzip encoding (with the compressed Content-Length),
// no Content-Length (the body ends when the connection closes), chunked transfer, or a declared
// Content-Length that differs from the body. With Fault::also_handle the service still carries out the
// request (state changes) before its answer is replaced.
//
// Update manifests are Envelopes signed with Ed25519 under the RFC 8032 test-1 seed (public key
// `update_public_key_hex`); publish_release signs a Release and serves its installer beside the manifest.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace test_service {

// The RFC 8032 test-1 key pair that signs every manifest this service serves.
inline constexpr std::string_view update_secret_seed_hex =
    "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
inline constexpr std::string_view update_public_key_hex =
    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

using Clock = std::chrono::steady_clock;
// Objects keep their keys in insertion order, as the service writes them (the same tree as core::json::Value).
using Json = nlohmann::ordered_json;

// One request as the service received it, with the status it answered.
struct RecordedRequest {
    std::string method;
    std::string path;    // percent-decoded, without the query
    std::string target;  // the request target exactly as sent (percent-encoding and query kept)
    std::string query;   // the raw text after "?", empty when there is none
    // Sorted by name ASCII case-insensitively (httplib's order); repeats of one name in the order received.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int status = 0;  // the status answered; 0 while the answer is still being prepared (a delay)
    Clock::time_point started;
    Clock::time_point finished;  // when the answer was ready to be sent

    // The first header of that name, compared ASCII case-insensitively.
    std::optional<std::string> header(std::string_view name) const;
    bool has_header(std::string_view name) const { return header(name).has_value(); }
    // The query parameter's percent-decoded value.
    std::optional<std::string> query_param(std::string_view name) const;
};

// Which requests a fault applies to. Empty method: any method. Empty path: any path. A path ending in
// "*" matches every path that begins with the text before it. `body`, when set, must equal the request
// body exactly (to fail one file of several uploaded to the same path).
struct Match {
    std::string method;
    std::string path;
    std::optional<std::string> body;
    std::function<bool(const RecordedRequest&)> when;  // optional extra condition

    Match() = default;
    Match(std::string path_) : path(std::move(path_)) {}
    Match(const char* path_) : path(path_) {}
    Match(std::string method_, std::string path_) : method(std::move(method_)), path(std::move(path_)) {}

    bool matches(const RecordedRequest& request) const;
};

enum class Framing {
    content_length,     // exact Content-Length (the default)
    no_content_length,  // no Content-Length, no chunking: the body ends when the connection closes
    chunked,            // Transfer-Encoding: chunked
};

struct Fault {
    // The answer that replaces the service's own; absent: the service answers as usual.
    struct Answer {
        int status = 200;
        std::string body;
        std::optional<std::string> content_type = "application/json";  // absent: no Content-Type header
        std::vector<std::pair<std::string, std::string>> headers;
    };
    std::optional<Answer> replace;
    bool also_handle = false;  // carry out the request before replacing its answer
    std::chrono::milliseconds delay{0};  // before the answer is sent
    bool gzip = false;                   // gzip the body; Content-Length counts the compressed bytes
    Framing framing = Framing::content_length;
    // A Content-Length header of this value in place of the body's real length: a larger value sends the
    // whole body and then closes the connection; a smaller one sends only that many bytes.
    std::optional<std::uint64_t> declared_length;
    std::optional<std::size_t> uses;  // absent: every matching request
    std::vector<std::pair<std::string, std::string>> extra_headers;  // added to whichever answer is sent
    std::optional<std::optional<std::string>> content_type_override;  // of whichever answer is sent

    static Fault pass();
    static Fault answer(int status, std::string body,
                        std::optional<std::string> content_type = "application/json");
    static Fault json(int status, const Json& value);
    static Fault error(int status, std::string_view message);  // {"error": message}
    static Fault html(int status, std::string html);
    static Fault redirect(int status, std::string location);  // with a small HTML body
    static Fault slow(std::chrono::milliseconds delay);       // the usual answer, late

    // Modified copies, to chain: Fault::error(500, "x").once().with_delay(50ms).
    Fault once() const;
    Fault times(std::size_t count) const;
    Fault with_delay(std::chrono::milliseconds d) const;
    Fault gzipped() const;
    Fault without_content_length() const;  // the body ends where the service closes the connection
    Fault chunked() const;
    Fault with_declared_length(std::uint64_t length) const;
    Fault with_header(std::string name, std::string value) const;  // on the replacing answer or the usual one
    Fault with_content_type(std::optional<std::string> type) const;  // absent: drop the header
    Fault handling_request() const;  // sets also_handle
};

// What "/dynamic.json" answers. `clients` and `sv_maxclients` are JSON values so tests can send numbers,
// strings, null or leave them out (Json(Json::value_t::discarded)); `raw_body` replaces the whole
// document. The answer carries FiveM's other members too ("hostname", "gametype", "mapname", "iv").
struct DynamicStatus {
    Json clients = 0;
    Json sv_maxclients = 48;
    int status = 200;
    std::chrono::milliseconds delay{0};
    std::optional<std::string> raw_body;
};

// A Release as the manifest's payload carries it.
struct Release {
    std::string version;
    std::string filename;
    std::uint64_t size = 0;
    std::string sha256;
    std::string channel = "stable";
    std::string target = "windows-x64";

    // The Release that describes `installer` correctly: filename "orlo-launcher-" + version + ".exe".
    static Release for_installer(std::string version, std::string_view installer);
    Json to_json() const;  // keys in declared order
};

struct SignIn {
    std::string secret;
    std::string state;  // the login page's "state" query value
    std::string lang;   // the start request's "lang" query value
    std::size_t polls = 0;
    enum class Stage { pending, approved, handed_out, expired } stage = Stage::pending;
    std::string user_id;  // set once approved
};

struct Member {
    std::string user_id;
    std::string role;
};

struct Options {
    int port = 0;  // 0: an ephemeral port
    // The most connections served at once (threads start as connections arrive); enough for a
    // catalogue's 72 parallel downloads plus polls. Further connections wait their turn.
    std::size_t threads = 128;
};

class TestService {
public:
    TestService();
    explicit TestService(Options options);
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // "http://127.0.0.1:PORT", no trailing "/".
    std::string base_url() const;
    int port() const;
    // "127.0.0.1:PORT": a Server address whose "/dynamic.json" is this service's.
    std::string address() const;
    // Stops listening and joins the server; called by the destructor. Delays in progress end early.
    void stop();

    // Servers, stored as full Server records in catalogue order. put_server adds or replaces by "id" and
    // stores the value as given (the catalogue serves exactly these values).
    void put_server(Json server);
    // Appends the value whatever it holds (a second server with an id already listed, a malformed one).
    void append_server(Json server);
    std::optional<Json> server(std::string_view id) const;
    std::vector<Json> servers() const;
    void remove_server(std::string_view id);
    void clear_servers();

    // Images, stored as bytes with the content type they are served with. set_logo sets the record's
    // "logo_url"; add_background appends a BackgroundImage {id, url}. Neither bumps "revision".
    void set_logo(std::string_view server_id, std::string bytes, std::string content_type = "image/webp");
    void remove_logo(std::string_view server_id);
    std::optional<std::string> logo(std::string_view server_id) const;
    void add_background(std::string_view server_id, std::string_view background_id, std::string bytes,
                        std::string content_type = "image/webp");
    std::optional<std::string> background(std::string_view server_id, std::string_view background_id) const;
    // The content type stored images are served with; absent: no Content-Type header (for the image
    // cache's "text/plain" rule). Applies to the logo and every background of the server.
    void set_image_content_type(std::string_view server_id, std::optional<std::string> content_type);

    // Users and tokens. add_user returns a fresh valid token; add_token adds another for the same user.
    std::string add_user(std::string id, std::string username, bool platform_admin = false);
    void add_token(std::string token, std::string user_id);
    void revoke_token(std::string_view token);
    bool token_valid(std::string_view token) const;
    // Replaces the "/api/me" answer for that user with `me` as given.
    void set_me(std::string_view user_id, Json me);

    // Members and roles. The owner is the "owner" role; /api/me lists every role of the user.
    void set_owner(std::string_view server_id, std::string user_id);
    void set_member(std::string_view server_id, std::string user_id, std::string role);
    void remove_member(std::string_view server_id, std::string_view user_id);
    std::vector<Member> members(std::string_view server_id) const;  // without the owner

    // Sign-in. A poll answers {"status": "pending"} until the test approves it, then once the Session
    // {"token", "user": {"id", "username"}}; after that, and for an unknown secret, 404 {"error"}; an
    // expired one answers 410 {"error": "Sign-in expired"}.
    std::vector<SignIn> sign_ins() const;
    // Approves a started sign-in (the latest when `secret` is empty); false when there is none.
    bool approve_sign_in(std::string_view user_id, std::string_view secret = {});
    bool expire_sign_in(std::string_view secret = {});
    // Every sign-in started from now on approves itself for that user this long after it started.
    void set_auto_approve(std::optional<std::string> user_id, std::chrono::milliseconds after = {});
    // The "url" of the next start answers (for login pages on another origin or path); absent: the
    // service's own "/auth/discord?state=...".
    void set_login_url(std::optional<std::string> url);
    // Waits until a sign-in has been started; false on time-out.
    bool wait_for_sign_in(std::chrono::milliseconds timeout) const;

    // FiveM status.
    void set_dynamic_status(DynamicStatus status);

    // Update manifest and installers under "/updates/stable/windows-x64/".
    void publish_release(const Release& release, std::string installer);  // signs it; serves the bytes
    void set_manifest_body(std::optional<std::string> body);  // raw manifest; absent: 404
    void set_installer(std::string filename, std::string bytes);
    void remove_installer(std::string_view filename);

    // Faults.
    void set_fault(Match match, Fault fault);
    void clear_faults();

    // The request log, in the order the requests arrived.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const Match& match) const;
    std::size_t request_count(const Match& match) const;
    void clear_requests();
    // Waits until `count` requests matching have been answered; false on time-out.
    bool wait_for_requests(const Match& match, std::size_t count, std::chrono::milliseconds timeout) const;
    // The most requests matching that were being answered at one moment (from the log's intervals).
    std::size_t max_concurrent(const Match& match) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The demo of `./dev run`: three cities (the first owned by the demo player, the second edited by
// them) whose FiveM status endpoints are services of their own, kept alive by the Demo, and a demo
// player whose sign-ins approve themselves after 3 s.
struct Demo {
    std::string user_id;
    std::string owned_city;
    std::string edited_city;
    std::vector<std::unique_ptr<TestService>> fivem_servers;
};
Demo add_demo(TestService& service);

// A Server record with all fifteen keys in declared order and the defaults of a new server.
Json make_server(std::string id, std::string name, std::string address,
                           std::string accent = "F58BC3");

// Signing and encoding helpers of the update manifest.
std::string sign_detached(std::string_view payload);  // 64 bytes, Ed25519 under the test-1 seed
std::string base64url(std::string_view bytes);        // URL-safe alphabet, no padding
std::string envelope_json(std::string_view payload, std::string_view signature);  // {"payload","signature"}
std::string signed_manifest(std::string_view payload);  // envelope_json(payload, sign_detached(payload))
std::string sha256_hex(std::string_view bytes);  // lower-case
std::string gzip(std::string_view bytes);
std::string gunzip(std::string_view bytes);  // empty on malformed input

// Generated images (no binary fixtures): left-to-right gradients between two 0xRRGGBB colours.
namespace images {
std::string webp(int width, int height, std::uint32_t from = 0x271D35, std::uint32_t to = 0xF58BC3,
                 bool lossless = false);
std::string png(int width, int height, std::uint32_t from = 0x271D35, std::uint32_t to = 0xF58BC3);
std::string animated_webp(int width, int height, int frames = 2);
std::string zero_sized_webp();  // a lossy WebP whose frame header says 0 x 0
std::string with_trailing_bytes(std::string webp, std::size_t count);  // RIFF size left unchanged
}  // namespace images

}  // namespace test_service
