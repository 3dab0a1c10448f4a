// Discord sign-in, the session check, sign-out and the browser hand-off.
#include "service/session.h"

#include <thread>

#include "i18n/i18n.h"
#include "platform/browser.h"
#include "service/api.h"
#include "service/http.h"
#include "service/url.h"

namespace service {

namespace {

// Signs a user in by asking the service for a login page and a secret, sending the browser to that
// page, and posting the secret to the poll address until an answer carries a token. The session
// check and sign-out are single requests that carry the token in a bearer header. Each of these
// validates its base before it builds a URL from it, and failures come back as error values.
// Whatever is shown in the browser passes through open_in_browser, which checks the scheme and the
// characters. Nothing is kept between calls, so the caller must store the session.
constexpr std::string_view discord_short_invite = "https://discord.gg/";
constexpr std::string_view discord_web_invite = "https://discord.com/invite/";
constexpr std::size_t max_invite_code = 100;

// Builds both the start request and the polls, so they share one timeout and one body limit. No
// bearer header is set, as there is no token yet.
HttpRequest json_post(std::string url, std::string body) {
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = std::move(body);
    request.timeout = api_timeout;
    request.body_limit = api_body_limit;
    return request;
}

core::Result<model::Start> start_sign_in(const Url& base) {
    const HttpOutcome outcome =
        http_send(json_post(api_url(base, "/auth/desktop?lang=" + std::string(i18n::current_code())), "{}"));
    if (!outcome) return std::unexpected(outcome.error());
    // The status is tested before the body, so an answer of 400 or above is reported by its status
    // and never parsed as a Start.
    if (outcome->status >= 400) return std::unexpected(api_status_error(*outcome));
    const auto body = api_success_body(*outcome);
    if (!body) return std::unexpected(body.error());
    return model::Start::from_json_bytes(*body);
}

// Plain ASCII ranges keep the result independent of the locale. Since "/", "?" and "#" are
// refused, nothing can follow the code: "ab-1" passes, "ab-1/" and "ab-1?x=1" do not.
bool is_invite_code(std::string_view code) {
    if (code.empty() || code.size() > max_invite_code) return false;
    for (const char c : code) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

core::Result<model::Session> discord_sign_in(std::string_view base, SignInTiming timing) {
    const auto parsed_base = validate_api_base(base);
    if (!parsed_base) return std::unexpected(parsed_base.error());

    const auto start = start_sign_in(*parsed_base);
    if (!start) return std::unexpected(start.error());

    const auto login = parse_url(start->url);
    if (!login) return std::unexpected(login.error());
    // The service's answer chooses this URL, so it must stay on the origin of the base and on this
    // exact path before the browser sees it.
    if (!same_origin(*login, *parsed_base) || login->path != "/auth/discord") return core::fail("Invalid login URL");

    // Opens the text of the parsed URL, so what was checked is what is opened. If no browser
    // opens, the sign-in ends before the first poll.
    if (auto opened = open_in_browser(login->text()); !opened) return std::unexpected(opened.error());

    core::json::Value poll_body = core::json::Value::object();
    poll_body["secret"] = start->secret;
    const auto poll_text = core::json::to_text(poll_body);
    if (!poll_text) return std::unexpected(poll_text.error());
    const std::string poll_url = api_url(*parsed_base, "/auth/desktop/poll");

    const auto deadline = std::chrono::steady_clock::now() + timing.deadline;
    while (true) {
        // Tested only between polls: with the default timing, a check passed at 299 s still sleeps
        // until 301 s and polls once more.
        if (std::chrono::steady_clock::now() >= deadline) return core::fail("Discord login timed out; try again");
        std::this_thread::sleep_for(timing.poll_interval);
        // An error here ends the sign-in at once; it is not retried at the next interval.
        const auto answer = read_api_response(http_send(json_post(poll_url, *poll_text)));
        if (!answer) return std::unexpected(answer.error());
        // Only an answer carrying "token" ends the wait; anything else means "not yet".
        if (answer->is_object() && answer->contains("token")) return model::Session::from_json_value(*answer);
    }
}

core::Status fetch_me(std::string_view base, std::string_view token) {
    const auto parsed = validate_api_base(base);
    if (!parsed) return std::unexpected(parsed.error());
    auto authorization = bearer_header(token);
    if (!authorization) return std::unexpected(authorization.error());
    HttpRequest request;
    request.url = api_url(*parsed, "/api/me");
    request.headers.push_back(std::move(*authorization));
    request.timeout = api_timeout;
    request.body_limit = api_body_limit;
    // Only acceptance by read_api_response counts; the parsed value is dropped.
    const auto answer = read_api_response(http_send(request));
    if (!answer) return std::unexpected(answer.error());
    return {};
}

core::Status sign_out_request(std::string_view base, std::string_view token) {
    const auto parsed = validate_api_base(base);
    if (!parsed) return std::unexpected(parsed.error());
    auto authorization = bearer_header(token);
    if (!authorization) return std::unexpected(authorization.error());
    HttpRequest request;
    request.method = "POST";
    request.url = api_url(*parsed, "/auth/logout");
    request.headers.push_back(std::move(*authorization));
    request.timeout = api_timeout;
    // Needs only a successful status, so unlike fetch_me it does not parse the answer.
    const auto outcome = http_require_success(http_send(request));
    if (!outcome) return std::unexpected(outcome.error());
    return {};
}

core::Status open_in_browser(std::string_view url) {
    const auto parsed = parse_url(url);
    if (!parsed) return std::unexpected(parsed.error());
    if (parsed->scheme != "http" && parsed->scheme != "https") return core::fail("Invalid browser URL");
    // The text goes to the opener as given, so nothing in it may read as a separator or a control.
    for (const char c : url) {
        // Where char is signed, a byte from 0x80 up would be negative and count as a control.
        // After the cast, 0xC3 is 195 and passes this test.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return core::fail("Invalid browser URL");
    }
    if (auto opened = platform::open_url_in_browser(url); !opened) {
        return core::fail("Could not open the browser: " + opened.error().message() + ". Set a default browser in Windows.");
    }
    return {};
}

bool is_discord_invite(std::string_view url) {
    if (url.starts_with(discord_short_invite)) return is_invite_code(url.substr(discord_short_invite.size()));
    if (url.starts_with(discord_web_invite)) return is_invite_code(url.substr(discord_web_invite.size()));
    return false;
}

core::Status open_discord_invite(std::string_view url) {
    if (!is_discord_invite(url)) return core::fail("Invalid Discord invite URL");
    return open_in_browser(url);
}

}  // namespace service
