// The test service: one cpp-httplib server whose catch-all handler logs every request, applies the
// scripted faults and otherwise hands the request to the routes; and the API tests use to set it up.
#include "service_state.h"

#include <stdexcept>

namespace test_service {

// ---------------------------------------------------------------------------------------------------------
// RecordedRequest, Match, Fault

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (iequals(key, name)) return value;
    }
    return std::nullopt;
}

// Walks the raw query pair by pair and returns the first match. In "a=1=2&b" the first "=" splits
// a pair, so "a" gives "1=2"; "b" has no "=" and gives an empty string, while an absent name gives
// nullopt.
std::optional<std::string> RecordedRequest::query_param(std::string_view name) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const auto pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        // Name and value are decoded only after the split, so an encoded "&" or "=" inside them
        // does not break the pair apart.
        if (percent_decode(pair.substr(0, eq), true) == name) {
            return eq == std::string_view::npos ? std::string{} : percent_decode(pair.substr(eq + 1), true);
        }
        // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing off and
        // the last pair would be read forever.
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// All conditions that are set must hold, so a default Match accepts every request; requests()
// without arguments relies on that. The path is compared in its decoded form, not as the client
// sent it.
bool Match::matches(const RecordedRequest& request) const {
    if (!method.empty() && method != request.method) return false;
    if (!path.empty()) {
        if (path.back() == '*') {
            if (!request.path.starts_with(std::string_view(path).substr(0, path.size() - 1))) return false;
        } else if (path != request.path) {
            return false;
        }
    }
    if (body && *body != request.body) return false;
    // The callers here run this predicate with the state's mutex held, so a slow one holds up
    // other requests and the test's own calls.
    return !when || when(request);
}

Fault Fault::pass() { return Fault{}; }

Fault Fault::answer(int status, std::string body, std::optional<std::string> content_type) {
    Fault fault;
    fault.replace = Answer{status, std::move(body), std::move(content_type), {}};
    return fault;
}

Fault Fault::json(int status, const Json& value) { return answer(status, dump(value)); }

Fault Fault::error(int status, std::string_view message) {
    Json body;
    body["error"] = message;
    return json(status, body);
}

Fault Fault::html(int status, std::string html) { return answer(status, std::move(html), "text/html; charset=utf-8"); }

Fault Fault::redirect(int status, std::string location) {
    // The page is built first because location is moved into the header afterwards. html() always
    // fills replace, so the dereference below has a value.
    auto fault = html(status, "<html><body><a href=\"" + location + "\">Moved</a></body></html>");
    fault.replace->headers.emplace_back("Location", std::move(location));
    return fault;
}

Fault Fault::slow(std::chrono::milliseconds delay) { return pass().with_delay(delay); }

Fault Fault::once() const { return times(1); }

// Like the other modifiers it changes a copy, so one Fault can be the base for several rules. A
// count of 0 makes a rule that never applies, since handle skips a rule once its used count
// reaches uses.
Fault Fault::times(std::size_t count) const {
    auto copy = *this;
    copy.uses = count;
    return copy;
}

Fault Fault::with_delay(std::chrono::milliseconds d) const {
    auto copy = *this;
    copy.delay = d;
    return copy;
}

Fault Fault::gzipped() const {
    auto copy = *this;
    copy.gzip = true;
    return copy;
}

Fault Fault::without_content_length() const {
    auto copy = *this;
    copy.framing = Framing::no_content_length;
    return copy;
}

Fault Fault::chunked() const {
    auto copy = *this;
    copy.framing = Framing::chunked;
    return copy;
}

// Takes effect only with the default framing: handle looks at no_content_length and chunked first
// and then ignores this value.
Fault Fault::with_declared_length(std::uint64_t length) const {
    auto copy = *this;
    copy.declared_length = length;
    return copy;
}

Fault Fault::with_header(std::string name, std::string value) const {
    auto copy = *this;
    copy.extra_headers.emplace_back(std::move(name), std::move(value));
    return copy;
}

Fault Fault::with_content_type(std::optional<std::string> type) const {
    auto copy = *this;
    // The outer optional becomes set even when type is empty. That tells "drop the header" (set,
    // but empty inside) from "leave the content type alone" (not set).
    copy.content_type_override = std::move(type);
    return copy;
}

Fault Fault::handling_request() const {
    auto copy = *this;
    copy.also_handle = true;
    return copy;
}

// Runs on a server thread for every request: it records the request, picks a fault, waits out the
// delay, gets an answer from the fault or from route(), and hands the body to httplib in the
// chosen framing. The record gets its status last, which is what wait_for_requests looks for.
void TestService::State::handle(const httplib::Request& req, std::string body_bytes, httplib::Response& res) {
    // Shared between the log and this call, so clear_requests() can empty the log while the answer
    // is still being prepared.
    auto record = std::make_shared<RecordedRequest>();
    record->method = req.method;
    record->path = req.path;
    record->target = req.target;
    if (const auto q = req.target.find('?'); q != std::string::npos) record->query = req.target.substr(q + 1);
    for (const auto& [key, value] : req.headers) {
        // httplib adds these itself; they were not on the wire.
        if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT") continue;
        record->headers.emplace_back(key, value);
    }
    record->body = std::move(body_bytes);
    record->started = Clock::now();

    Fault fault;
    {
        // One lock covers logging, choosing the rule and counting its use, so two requests at once
        // cannot both take the single use of a once() rule. The fault is copied out, which lets
        // clear_faults() run while it is being applied.
        std::lock_guard lock(mutex);
        log.push_back(record);
        for (auto& rule : faults) {
            // A used-up rule stays in the list and is passed over. With error(500, "x").times(2)
            // set before a slow() rule on the same path, requests one and two get the 500 and the
            // third gets the delay.
            if (rule.fault.uses && rule.used >= *rule.fault.uses) continue;
            if (!rule.match.matches(*record)) continue;
            ++rule.used;
            fault = rule.fault;
            break;
        }
    }
    // The lock is released by now, so a delayed request does not block others. Its record is
    // already in the log, with status 0.
    if (fault.delay.count() > 0) sleep_for(fault.delay);

    Answer answer;
    // A replacement alone skips route() and leaves the service's state untouched. With
    // also_handle, route() runs for its state changes and its answer is overwritten below.
    if (fault.replace && !fault.also_handle) {
        answer = *fault.replace;
    } else {
        try {
            answer = route(*record);
        } catch (const std::exception& e) {
            // An exception from a route becomes an ordinary 500 answer, so the record still gets a
            // status and waiting tests wake up. A replacing fault hides this answer too.
            answer = error_answer(500, e.what());
        }
        if (fault.replace) answer = *fault.replace;
    }
    for (auto& header : fault.extra_headers) answer.headers.push_back(header);
    // Unwraps only the outer optional; the inner one may be empty, and then the Content-Type
    // header is erased further down.
    if (fault.content_type_override) answer.content_type = *fault.content_type_override;

    res.status = answer.status;
    for (const auto& [key, value] : answer.headers) res.set_header(key, value);
    // The content providers run after this function has returned, so each holds the body through a
    // shared_ptr. Compression happens here, before any length is taken, so Content-Length counts
    // the gzip bytes.
    auto body = std::make_shared<std::string>(fault.gzip ? gzip(answer.body) : std::move(answer.body));
    if (fault.gzip) res.set_header("Content-Encoding", "gzip");
    // The provider calls require some type. When the answer has none, this placeholder is set and
    // then erased again below.
    const std::string type = answer.content_type.value_or("application/octet-stream");

    // httplib compresses a plain body or a chunked one on its own whenever the client accepts gzip or br,
    // and the tests need the bytes they asked for: fixed-length bodies go out through a content provider,
    // which it leaves alone, and for chunked ones it is told the client accepts nothing. The request
    // object is httplib's own non-const local, handed to handlers as const.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    const auto write_all = [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(body->data() + offset, length);
    };
    if (fault.framing == Framing::no_content_length) {
        // Without a length the body ends when the connection does. Refusing the next piece makes httplib
        // close the connection at once instead of holding it open for its keep-alive time.
        res.set_header("Connection", "close");
        res.set_content_provider(type, [body](std::size_t offset, httplib::DataSink& sink) {
            if (offset < body->size()) return sink.write(body->data() + offset, body->size() - offset);
            return false;
        });
    } else if (fault.framing == Framing::chunked) {
        res.set_chunked_content_provider(type, [body](std::size_t offset, httplib::DataSink& sink) {
            if (offset < body->size()) {
                // Sent in pieces of at most 16384 bytes: a body of 40000 goes out as 16384, 16384
                // and 7232. The next call finds nothing left and ends the chunk sequence with
                // done().
                const auto piece = std::min<std::size_t>(body->size() - offset, 16384);
                return sink.write(body->data() + offset, piece);
            }
            sink.done();
            return true;
        });
    } else if (fault.declared_length) {
        const auto declared = static_cast<std::size_t>(*fault.declared_length);
        // A declared length of 0 sends headers only, even if the answer has body bytes. No
        // provider is installed, so the type is set by hand.
        if (declared == 0) {
            res.body.clear();
            if (answer.content_type) res.set_header("Content-Type", type);
        } else {
            res.set_content_provider(declared, type, [body, declared](std::size_t offset, std::size_t length,
                                                                      httplib::DataSink& sink) {
                if (offset >= body->size()) return false;  // the body ran out: break the connection
                // With 10 body bytes and 15 declared, the first call writes 10 and the next one
                // breaks the connection. With 4 declared, only 4 are written and the answer looks
                // complete to the client.
                const auto piece = std::min({length, body->size() - offset, declared - offset});
                return sink.write(body->data() + offset, piece);
            });
        }
    } else if (body->empty()) {
        // An empty body has no provider to set the type, so it is set here, except on a 204, which
        // has no content to describe.
        if (answer.content_type && answer.status != 204) res.set_header("Content-Type", type);
    } else {
        res.set_content_provider(body->size(), type, write_all);
    }
    // Has to come after the framing branches, because the provider calls add a Content-Type
    // themselves. The whole range is erased since the header map may hold several entries of one
    // name.
    if (!answer.content_type) {
        auto [first, last] = res.headers.equal_range("Content-Type");
        res.headers.erase(first, last);
    }

    {
        // Status and finish time are set under the lock because readers copy the record under it.
        // httplib sends the body only after this function returns, so a test woken by the
        // notification may run before the client has the whole answer.
        std::lock_guard lock(mutex);
        record->status = answer.status;
        record->finished = Clock::now();
    }
    changed.notify_all();
}

// ---------------------------------------------------------------------------------------------------------
// TestService

TestService::TestService() : TestService(Options{}) {}

// Binds the port before the server thread starts, so base_url() and port() are valid on return and
// a failed bind throws here instead of on the thread. The handlers refer to the State on the heap,
// whose address stays the same for the life of the service.
TestService::TestService(Options options) : state_(std::make_unique<State>()) {
    auto& s = *state_;
    // Fewer than 4 threads are raised to 4, so a request for 1 gives 4.
    const auto threads = std::max<std::size_t>(options.threads, 4);
    s.http.new_task_queue = [threads] { return new ConnectionThreads(threads); };
    const auto handler = [&s](const httplib::Request& req, httplib::Response& res) { s.handle(req, req.body, res); };
    // Methods that may carry a body read it themselves: httplib refuses a bodiless POST or DELETE that
    // has no Content-Length when it reads the body on its own, and such a request is well-formed.
    const auto with_body = [&s](const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& reader) {
        std::string body;
        // Without either header there is no body to read: the reader is not called and the request
        // is recorded with an empty body.
        if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
            reader([&body](const char* data, std::size_t length) {
                body.append(data, length);
                return true;
            });
        }
        s.handle(req, body, res);
    };
    s.http.Get(".*", handler);
    s.http.Options(".*", handler);
    s.http.Post(".*", with_body);
    s.http.Put(".*", with_body);
    s.http.Patch(".*", with_body);
    s.http.Delete(".*", with_body);
    // bind_to_any_port returns the chosen port or -1, while bind_to_port returns only success or
    // failure. The nested choice turns both into a port or -1, so one check covers them.
    s.port = options.port == 0 ? s.http.bind_to_any_port("127.0.0.1") : s.http.bind_to_port("127.0.0.1", options.port)
                                                                            ? options.port
                                                                            : -1;
    if (s.port <= 0) throw std::runtime_error("test service: could not listen on 127.0.0.1");
    s.http.widen_backlog();
    s.base = "http://127.0.0.1:" + std::to_string(s.port);
    s.thread = std::thread([&s] {
        s.http.listen_after_bind();
        // Set when the listening loop returns, also if it never got going. Without it the wait
        // below would spin forever after a failed listen.
        s.listen_ended = true;
    });
    // httplib's stop() does nothing until the listening loop runs, so a service stopped at once would
    // never be joined: return only once it listens.
    while (!s.http.is_running() && !s.listen_ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestService::~TestService() { stop(); }

// The order matters: the flag and the notification wake threads waiting on changed, then the
// listener is stopped, then its thread is joined. Joining first would wait for a server nobody has
// told to stop. The joinable() check lets the destructor run after an explicit stop().
void TestService::stop() {
    auto& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.changed.notify_all();
    s.http.stop();
    if (s.thread.joinable()) s.thread.join();
}

// The base address and the port are set in the constructor before the server thread starts and not
// written by the methods here, so these getters take no lock.
std::string TestService::base_url() const { return state_->base; }
int TestService::port() const { return state_->port; }
std::string TestService::address() const { return "127.0.0.1:" + std::to_string(state_->port); }

void TestService::put_server(Json server) {
    std::lock_guard lock(state_->mutex);
    const auto id = id_of(server);
    // A record with an empty id is never looked up and is always appended. Replacing swaps only
    // the record: the entry's owner, members and stored images stay as they were.
    if (auto* entry = id.empty() ? nullptr : state_->find(id)) {
        entry->record = std::move(server);
    } else {
        ServerEntry added;
        added.record = std::move(server);
        state_->servers.push_back(std::move(added));
    }
}

void TestService::append_server(Json server) {
    std::lock_guard lock(state_->mutex);
    ServerEntry added;
    added.record = std::move(server);
    state_->servers.push_back(std::move(added));
}

std::optional<Json> TestService::server(std::string_view id) const {
    std::lock_guard lock(state_->mutex);
    if (auto* entry = state_->find(id)) return entry->record;
    return std::nullopt;
}

std::vector<Json> TestService::servers() const {
    std::lock_guard lock(state_->mutex);
    std::vector<Json> out;
    for (const auto& entry : state_->servers) out.push_back(entry.record);
    return out;
}

void TestService::remove_server(std::string_view id) {
    std::lock_guard lock(state_->mutex);
    // Erases every entry with this id, so duplicates added through append_server go together.
    std::erase_if(state_->servers, [&](const ServerEntry& e) { return id_of(e.record) == id; });
}

void TestService::clear_servers() {
    std::lock_guard lock(state_->mutex);
    state_->servers.clear();
}

// The image and the record's link change under one lock, so the catalogue does not show one
// without the other. An unknown server throws here, while remove_logo ignores it.
void TestService::set_logo(std::string_view server_id, std::string bytes, std::string content_type) {
    std::lock_guard lock(state_->mutex);
    auto* entry = state_->find(server_id);
    if (!entry) throw std::invalid_argument("set_logo: unknown server " + std::string(server_id));
    entry->logo = StoredImage{std::move(bytes), std::move(content_type)};
    entry->record["logo_url"] = state_->logo_url(server_id);
}

void TestService::remove_logo(std::string_view server_id) {
    std::lock_guard lock(state_->mutex);
    if (auto* entry = state_->find(server_id)) {
        entry->logo.reset();
        // The key stays with a null value, as in a record from make_server.
        entry->record["logo_url"] = nullptr;
    }
}

std::optional<std::string> TestService::logo(std::string_view server_id) const {
    std::lock_guard lock(state_->mutex);
    if (auto* entry = state_->find(server_id); entry && entry->logo) return entry->logo->bytes;
    return std::nullopt;
}

void TestService::add_background(std::string_view server_id, std::string_view background_id, std::string bytes,
                                 std::string content_type) {
    std::lock_guard lock(state_->mutex);
    auto* entry = state_->find(server_id);
    if (!entry) throw std::invalid_argument("add_background: unknown server " + std::string(server_id));
    // Ids are not checked for duplicates: a second image under the same id is added after the
    // first, and background() returns the first. The refresh has to follow the insertion to see
    // the new image.
    entry->backgrounds.emplace_back(std::string(background_id), StoredImage{std::move(bytes), std::move(content_type)});
    state_->refresh_backgrounds(*entry, server_id);
}

std::optional<std::string> TestService::background(std::string_view server_id, std::string_view background_id) const {
    std::lock_guard lock(state_->mutex);
    if (auto* entry = state_->find(server_id)) {
        for (const auto& [bg, image] : entry->backgrounds) {
            if (bg == background_id) return image.bytes;
        }
    }
    return std::nullopt;
}

void TestService::set_image_content_type(std::string_view server_id, std::optional<std::string> content_type) {
    std::lock_guard lock(state_->mutex);
    if (auto* entry = state_->find(server_id)) entry->image_content_type = std::move(content_type);
}

std::string TestService::add_user(std::string id, std::string username, bool platform_admin) {
    std::lock_guard lock(state_->mutex);
    // Creates the user or updates an existing one. An update keeps a "me" answer set earlier and
    // the tokens already issued, and adds one more token.
    auto& user = state_->users[id];
    user.id = id;
    user.username = std::move(username);
    user.platform_admin = platform_admin;
    return state_->issue_token(id);
}

void TestService::add_token(std::string token, std::string user_id) {
    std::lock_guard lock(state_->mutex);
    // The user id is not checked, so a token can name a user who was never added. A token already
    // present is moved to the new user.
    state_->tokens[std::move(token)] = std::move(user_id);
}

void TestService::revoke_token(std::string_view token) {
    std::lock_guard lock(state_->mutex);
    if (const auto it = state_->tokens.find(token); it != state_->tokens.end()) state_->tokens.erase(it);
}

bool TestService::token_valid(std::string_view token) const {
    std::lock_guard lock(state_->mutex);
    return state_->tokens.find(token) != state_->tokens.end();
}

void TestService::set_me(std::string_view user_id, Json me) {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->users.find(user_id);
    if (it == state_->users.end()) throw std::invalid_argument("set_me: unknown user " + std::string(user_id));
    it->second.me = std::move(me);
}

void TestService::set_owner(std::string_view server_id, std::string user_id) {
    std::lock_guard lock(state_->mutex);
    auto* entry = state_->find(server_id);
    if (!entry) throw std::invalid_argument("set_owner: unknown server " + std::string(server_id));
    // The owner is kept apart from the member list, so setting one leaves any member entry of the
    // same user in place.
    entry->owner = std::move(user_id);
}

void TestService::set_member(std::string_view server_id, std::string user_id, std::string role) {
    std::lock_guard lock(state_->mutex);
    auto* entry = state_->find(server_id);
    if (!entry) throw std::invalid_argument("set_member: unknown server " + std::string(server_id));
    // Keeps one entry per user: a second call for the same id changes the role in place instead of
    // adding a line.
    for (auto& member : entry->members) {
        if (member.user_id == user_id) {
            member.role = std::move(role);
            return;
        }
    }
    entry->members.push_back(Member{std::move(user_id), std::move(role)});
}

void TestService::remove_member(std::string_view server_id, std::string_view user_id) {
    std::lock_guard lock(state_->mutex);
    if (auto* entry = state_->find(server_id)) {
        std::erase_if(entry->members, [&](const Member& m) { return m.user_id == user_id; });
    }
}

std::vector<Member> TestService::members(std::string_view server_id) const {
    std::lock_guard lock(state_->mutex);
    if (auto* entry = state_->find(server_id)) return entry->members;
    return {};
}

std::vector<SignIn> TestService::sign_ins() const {
    std::lock_guard lock(state_->mutex);
    std::vector<SignIn> out;
    for (const auto& entry : state_->sign_ins) out.push_back(entry.info);
    return out;
}

bool TestService::approve_sign_in(std::string_view user_id, std::string_view secret) {
    std::lock_guard lock(state_->mutex);
    // Searches from the newest sign-in back; an empty secret accepts the first one seen. The
    // search stops there: if the newest is already approved, the call returns false even when an
    // older one is still pending.
    for (auto it = state_->sign_ins.rbegin(); it != state_->sign_ins.rend(); ++it) {
        if (!secret.empty() && it->info.secret != secret) continue;
        if (it->info.stage != SignIn::Stage::pending) return false;
        it->info.stage = SignIn::Stage::approved;
        it->info.user_id = std::string(user_id);
        return true;
    }
    return false;
}

bool TestService::expire_sign_in(std::string_view secret) {
    std::lock_guard lock(state_->mutex);
    for (auto it = state_->sign_ins.rbegin(); it != state_->sign_ins.rend(); ++it) {
        if (!secret.empty() && it->info.secret != secret) continue;
        // Unlike approval this does not look at the stage, so an approved or handed-out sign-in
        // can be expired as well.
        it->info.stage = SignIn::Stage::expired;
        return true;
    }
    return false;
}

void TestService::set_auto_approve(std::optional<std::string> user_id, std::chrono::milliseconds after) {
    std::lock_guard lock(state_->mutex);
    state_->auto_user = std::move(user_id);
    state_->auto_after = after;
}

void TestService::set_login_url(std::optional<std::string> url) {
    std::lock_guard lock(state_->mutex);
    state_->login_url = std::move(url);
}

bool TestService::wait_for_sign_in(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    // The condition is checked before waiting, so a sign-in started earlier makes this return true
    // at once.
    return state_->changed.wait_for(lock, timeout, [&] { return !state_->sign_ins.empty(); });
}

void TestService::set_dynamic_status(DynamicStatus status) {
    std::lock_guard lock(state_->mutex);
    state_->dynamic = std::move(status);
}

void TestService::publish_release(const Release& release, std::string installer) {
    // Signed before the lock is taken, so requests are not held up and a failure leaves the old
    // release in place. The release is not compared with the installer, so a wrong size or hash is
    // signed as given.
    const auto manifest = signed_manifest(dump(release.to_json()));
    std::lock_guard lock(state_->mutex);
    // Manifest and installer are stored under one lock, so a client that sees the new manifest can
    // also fetch its file. Installers published earlier stay available under their own names.
    state_->manifest = manifest;
    state_->installers[release.filename] = std::move(installer);
}

void TestService::set_manifest_body(std::optional<std::string> body) {
    std::lock_guard lock(state_->mutex);
    state_->manifest = std::move(body);
}

void TestService::set_installer(std::string filename, std::string bytes) {
    std::lock_guard lock(state_->mutex);
    state_->installers[std::move(filename)] = std::move(bytes);
}

void TestService::remove_installer(std::string_view filename) {
    std::lock_guard lock(state_->mutex);
    if (const auto it = state_->installers.find(filename); it != state_->installers.end()) state_->installers.erase(it);
}

void TestService::set_fault(Match match, Fault fault) {
    std::lock_guard lock(state_->mutex);
    // The use count starts at 0 for each rule, so setting the same fault again gives it a fresh
    // set of uses.
    state_->faults.push_back(FaultRule{std::move(match), std::move(fault), 0});
}

void TestService::clear_faults() {
    std::lock_guard lock(state_->mutex);
    state_->faults.clear();
}

std::vector<RecordedRequest> TestService::requests() const { return requests(Match{}); }

std::vector<RecordedRequest> TestService::requests(const Match& match) const {
    std::lock_guard lock(state_->mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : state_->log) {
        // Copied under the lock because handle still fills in the status of requests in progress.
        // The caller gets a snapshot that does not change later.
        if (match.matches(*r)) out.push_back(*r);
    }
    return out;
}

std::size_t TestService::request_count(const Match& match) const { return requests(match).size(); }

void TestService::clear_requests() {
    std::lock_guard lock(state_->mutex);
    // Requests in progress finish normally on their own reference, but they no longer appear in
    // the log and are not counted by later waits.
    state_->log.clear();
}

// Counts everything in the log, including requests answered before the call, so a test waiting for
// new ones clears the log first or raises count. Each answer notifies changed and the log is
// counted again; a count of 0 returns true at once.
bool TestService::wait_for_requests(const Match& match, std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] {
        std::size_t answered = 0;
        for (const auto& r : state_->log) {
            if (r->status != 0 && match.matches(*r)) ++answered;
        }
        return answered >= count;
    });
}

std::size_t TestService::max_concurrent(const Match& match) const {
    std::vector<std::pair<Clock::time_point, int>> events;
    for (const auto& r : requests(match)) {
        // An unanswered request has no finish time yet, so it is treated as running without end.
        // The interval starts before any fault delay, so delayed requests count as being answered
        // throughout.
        const auto end = r.status != 0 ? r.finished : Clock::time_point::max();
        events.emplace_back(r.started, +1);
        events.emplace_back(end, -1);
    }
    // At equal times an end sorts before a start, so back-to-back requests do not count as overlapping.
    std::sort(events.begin(), events.end());
    std::size_t current = 0, peak = 0;
    for (const auto& [time, delta] : events) {
        current = delta > 0 ? current + 1 : current - 1;
        peak = std::max(peak, current);
    }
    return peak;
}

Json make_server(std::string id, std::string name, std::string address, std::string accent) {
    Json server;
    server["id"] = std::move(id);
    server["name"] = std::move(name);
    server["category"] = "Roleplay";
    server["description"] = "";
    server["address"] = std::move(address);
    server["accent"] = std::move(accent);
    // Indexing a missing key creates the nested object, so "launch" and "theme" need no setup, and
    // their place among the keys is fixed by the first line that touches them.
    server["launch"]["game_build"] = nullptr;
    server["launch"]["channel"] = "release";
    server["launch"]["pure_level"] = 0;
    server["discord_url"] = nullptr;
    server["theme"]["background"] = "271D35";
    server["theme"]["background_end"] = "1B1426";
    server["theme"]["text"] = "F7F0FC";
    server["theme"]["subtitle"] = "A place for your next story";
    server["theme"]["play_label"] = "Play";
    // An explicit array is needed: a default Json is null and would be dumped as null instead of
    // [].
    server["categories"] = Json::array();
    server["rules"] = Json::array();
    server["updates"] = Json::array();
    server["logo_url"] = nullptr;
    server["backgrounds"] = Json::array();
    server["revision"] = 0;
    return server;
}

}  // namespace test_service
