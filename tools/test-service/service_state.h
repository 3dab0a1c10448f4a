// Inside the test service: the state behind TestService, the helpers its routes and its request
// handler share, and the pieces of httplib it adjusts. Not for tests: they include test_service.h.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include <httplib.h>

#include "test-service/test_service.h"

namespace test_service::detail {

using Answer = Fault::Answer;

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "%" without two hex digits after it is copied as it stands, so malformed input does not fail:
// "%2Fa" becomes "/a" (2 * 16 + 15 = 47), while "%2" and "%zz" stay. Set plus_is_space only where
// "+" stands for a space; in a path segment it is a literal plus.
inline std::string percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else if (plus_is_space && text[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The replace handler writes U+FFFD for invalid UTF-8, where the default one would throw; records
// built from request data pass through here.
inline std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

inline Answer json_answer(int status, const Json& value) { return Answer{status, dump(value), "application/json", {}}; }

inline Answer error_answer(int status, std::string_view message) {
    Json body;
    body["error"] = message;
    return json_answer(status, body);
}

inline Answer not_found() { return error_answer(404, "Not found"); }

// Gives two digits per byte, so 16 bytes make 32 characters. All callers share one engine, which
// is not thread-safe by itself, hence its own mutex.
inline std::string random_hex(std::size_t bytes) {
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard lock(mutex);
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto v = static_cast<unsigned>(engine() & 0xFF);
        out.push_back("0123456789abcdef"[v >> 4]);
        out.push_back("0123456789abcdef"[v & 0xF]);
    }
    return out;
}

// Looks only at the leading bytes: a WebP file has "RIFF", four bytes of size, then "WEBP" at
// offset 8. The length tests come first because substr throws when its start lies past the end.
inline std::optional<std::string> sniff_image(std::string_view bytes) {
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return "image/webp";
    if (bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n") return "image/png";
    return std::nullopt;
}

// The JSON library parses 5 as unsigned but stores a C++ int, such as the 1 that route_api gives a
// new record, as signed. Both must count, or revision_of would read that record as 0. Values such
// as -1 and 1.0 are refused.
inline bool is_unsigned(const Json& value) {
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// A record without a usable revision counts as 0, so its first bump gives 1.
inline std::uint64_t revision_of(const Json& record) {
    const auto it = record.find("revision");
    return it != record.end() && is_unsigned(*it) ? it->get<std::uint64_t>() : 0;
}

// A record's "id" when it is an object with a string "id"; tests may store any value as a server.
inline std::string id_of(const Json& record) {
    if (!record.is_object()) return {};
    const auto it = record.find("id");
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

inline bool is_discord_id(std::string_view id) {
    return id.size() >= 17 && id.size() <= 20 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

inline constexpr std::string_view update_folder = "/updates/stable/windows-x64/";

// httplib listens with a backlog of 5, so a burst of connections (a catalogue opens 72 at once) would
// have most of its SYNs dropped and retried a second later; this raises the backlog after binding.
class HttpServer final : public httplib::Server {
public:
    // Call this after binding, when svr_sock_ holds a socket. httplib keeps that member protected,
    // so it takes a derived class to reach it.
    void widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }
};

// Connections are served by threads started as they are needed, up to a limit, rather than by httplib's
// pool, which starts all of its threads up front: suites start a service per test and a catalogue alone
// needs 72 connections at once.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t limit) : limit_(limit) {}

    // running_ counts threads that will look at waiting_ again before they end. At the limit it is
    // enough to queue the task and return: a worker finds the queue empty and lowers running_
    // under this same lock, so it cannot miss the task. Below the limit each task brings a new
    // thread, which blocks in work until this function releases the lock.
    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        waiting_.push_back(std::move(fn));
        if (running_ >= limit_) return;
        ++running_;
        try {
            std::thread([this] { work(); }).detach();
        } catch (const std::system_error&) {
            // Give back the slot of the thread that did not start. Workers still running will take
            // the queued task, so only the case of none needs more.
            --running_;
            if (running_ == 0) {
                // No thread at all: serve it here rather than leave the connection unanswered.
                ++running_;
                // work locks mutex_ itself, so it must be free here. The calling thread is then
                // busy until the queue is empty.
                lock.unlock();
                work();
            }
        }
    }

    void shutdown() override {
        std::unique_lock lock(mutex_);
        // Detached threads cannot be joined, so this waits for the count instead. At 0 the queue
        // is empty as well, since work leaves its loop only then.
        idle_.wait(lock, [&] { return running_ == 0; });
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        while (!waiting_.empty()) {
            auto fn = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
        --running_;
        // Notified with the lock still held, so shutdown cannot return, and the object cannot be
        // destroyed after it, before this thread has finished with idle_.
        idle_.notify_all();
    }

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> waiting_;
    std::size_t running_ = 0;
};

struct StoredImage {
    std::string bytes;
    std::string content_type;
};

// record is the JSON that clients receive; the images, owner and members are held beside it. Code
// that changes the images must also update logo_url or backgrounds in record.
struct ServerEntry {
    Json record;
    std::optional<StoredImage> logo;
    std::vector<std::pair<std::string, StoredImage>> backgrounds;
    std::string owner;
    std::vector<Member> members;
    std::optional<std::optional<std::string>> image_content_type;
};

struct UserEntry {
    std::string id;
    std::string username;
    bool platform_admin = false;
    std::optional<Json> me;
};

struct SignInEntry {
    SignIn info;
    std::optional<std::string> auto_user;
    Clock::time_point auto_at;
};

struct FaultRule {
    Match match;
    Fault fault;
    std::size_t used = 0;
};

}  // namespace test_service::detail

namespace test_service {
using namespace detail;

struct TestService::State {
    // Guards the data the routes share. find, user_of, role_of, me_of and issue_token do not lock
    // and expect it to be held; sleep_for, route, route_api, route_auth and answer_dynamic lock it
    // themselves and must be called without it.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;

    HttpServer http;
    std::thread thread;
    std::atomic<bool> listen_ended{false};
    int port = 0;
    std::string base;

    std::vector<ServerEntry> servers;
    std::map<std::string, UserEntry, std::less<>> users;
    std::map<std::string, std::string, std::less<>> tokens;
    std::vector<SignInEntry> sign_ins;
    std::optional<std::string> auto_user;
    std::chrono::milliseconds auto_after{0};
    std::optional<std::string> login_url;
    DynamicStatus dynamic;
    std::optional<std::string> manifest;
    std::map<std::string, std::string, std::less<>> installers;
    std::vector<FaultRule> faults;
    std::vector<std::shared_ptr<RecordedRequest>> log;
    std::uint64_t counter = 0;

    // The pointer leads into servers, so it must not be used after an entry is added or removed,
    // or once the lock is released.
    ServerEntry* find(std::string_view id) {
        for (auto& entry : servers) {
            if (entry.record.is_object() && id_of(entry.record) == id) return &entry;
        }
        return nullptr;
    }

    std::string logo_url(std::string_view id) const { return base + "/api/servers/" + std::string(id) + "/logo"; }
    std::string background_url(std::string_view id, std::string_view bg) const {
        return base + "/api/servers/" + std::string(id) + "/backgrounds/" + std::string(bg);
    }

    void refresh_backgrounds(ServerEntry& entry, std::string_view id) {
        Json list = Json::array();
        for (const auto& [bg, image] : entry.backgrounds) {
            Json item;
            item["id"] = bg;
            item["url"] = background_url(id, bg);
            list.push_back(std::move(item));
        }
        entry.record["backgrounds"] = std::move(list);
    }

    static void bump(ServerEntry& entry) { entry.record["revision"] = revision_of(entry.record) + 1; }

    // Waits `delay` unless the service stops first.
    void sleep_for(std::chrono::milliseconds delay) {
        // wait_for gives up the mutex while it waits, and the predicate keeps a notification about
        // a sign-in from ending the delay early.
        std::unique_lock lock(mutex);
        changed.wait_for(lock, delay, [&] { return stopping; });
    }

    // A token whose user is not in users counts as no token, which lets callers use users.at on
    // the result.
    std::optional<std::string> user_of(const RecordedRequest& request) const {
        const auto auth = request.header("Authorization");
        if (!auth || !auth->starts_with("Bearer ")) return std::nullopt;
        const auto it = tokens.find(std::string_view(*auth).substr(7));
        if (it == tokens.end() || !users.contains(it->second)) return std::nullopt;
        return it->second;
    }

    std::string role_of(const std::string& user, ServerEntry& entry) const {
        if (const auto it = users.find(user); it != users.end() && it->second.platform_admin) return "owner";
        if (!entry.owner.empty() && entry.owner == user) return "owner";
        for (const auto& member : entry.members) {
            if (member.user_id == user) return member.role;
        }
        return {};
    }

    // Lists only roles held through ownership or membership: a platform administrator gets the
    // flag but no entry for other servers, though role_of treats them as owner there. A set
    // user.me replaces the whole answer. An unknown user_id makes at throw.
    Json me_of(const std::string& user_id) const {
        const auto& user = users.at(user_id);
        if (user.me) return *user.me;
        Json me;
        me["id"] = user.id;
        me["username"] = user.username;
        me["platform_admin"] = user.platform_admin;
        Json roles = Json::array();
        for (const auto& entry : servers) {
            const auto id = id_of(entry.record);
            std::string role = entry.owner == user_id ? "owner" : "";
            for (const auto& member : entry.members) {
                if (role.empty() && member.user_id == user_id) role = member.role;
            }
            if (role.empty()) continue;
            Json item;
            item["server_id"] = id;
            item["role"] = role;
            roles.push_back(std::move(item));
        }
        me["roles"] = std::move(roles);
        return me;
    }

    Json members_of(const ServerEntry& entry) const {
        Json body;
        body["owner"] = entry.owner;
        Json list = Json::array();
        for (const auto& member : entry.members) {
            Json item;
            item["user_id"] = member.user_id;
            item["role"] = member.role;
            list.push_back(std::move(item));
        }
        body["members"] = std::move(list);
        return body;
    }

    // Earlier tokens of the same user stay valid, so several sign-ins can be active at once;
    // logout removes just the one presented.
    std::string issue_token(const std::string& user_id) {
        auto token = "tok-" + random_hex(16);
        tokens[token] = user_id;
        return token;
    }

    Answer route(const RecordedRequest& request);
    Answer route_api(const RecordedRequest& request, const std::vector<std::string>& segments);
    Answer route_auth(const RecordedRequest& request);
    Answer answer_dynamic();
    void handle(const httplib::Request& req, std::string body, httplib::Response& res);
};

}  // namespace test_service
