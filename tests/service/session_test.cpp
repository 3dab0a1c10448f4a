// Discord sign-in, the session check, sign-out and the browser hand-off, against the test service
// with a stand-in for the desktop's URL opener.
#include "service/session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fixture.h"
#include "i18n/i18n.h"
#include "test-service/test_service.h"

namespace {

using namespace std::chrono_literals;
using service_test::BrowserStandIn;
using test_service::Fault;
using test_service::TestService;
using Json = core::json::Value;

// Fast polls with a deadline far beyond what a passing test needs.
constexpr service::SignInTiming quick{5ms, 10s};

const test_service::Match poll{"POST", "/auth/desktop/poll"};
// Requests are matched on the whole path with the query left out: the tests find
// "/auth/desktop?lang=en" with this entry, and they count one start beside two polls although both
// paths begin with the same text.
const test_service::Match start{"POST", "/auth/desktop"};

class SignIn : public ::testing::Test {
protected:
    // Sign-in puts the current language into its first request, so the tests start from "en",
    // which the expected "?lang=en" relies on.
    void SetUp() override { i18n::detect_language("en"); }
    // An ASSERT that leaves SendsTheCurrentLanguageCode in the middle of its loop would otherwise
    // hand "th", for example, to the tests that run after it.
    void TearDown() override { i18n::detect_language("en"); }

    TestService svc;
    BrowserStandIn browser;
    std::string user_id = "200000000000000002";
    // Members are initialised in the order they are declared, and this one calls svc and reads
    // user_id. It must stay below both.
    std::string token = svc.add_user(user_id, "Grace");
};

TEST_F(SignIn, OpensTheLoginPageAndWaitsForTheSession) {
    // The first poll is still pending; the sign-in is approved once that poll was answered.
    svc.set_fault(poll, Fault::json(200, Json{{"status", "pending"}}).once());
    // The pending answer above is used up by the first poll. The second one reaches the service's
    // own handler, which finds the sign-in approved, so two polls are expected below.
    svc.set_auto_approve(user_id, 0ms);
    const auto session = service::discord_sign_in(svc.base_url(), quick);
    ASSERT_TRUE(session.has_value()) << session.error().message();
    EXPECT_EQ(session->user.id, user_id);
    EXPECT_EQ(session->user.username, "Grace");
    EXPECT_TRUE(svc.token_valid(session->token));

    const auto sign_ins = svc.sign_ins();
    ASSERT_EQ(sign_ins.size(), 1u);
    // The page that is opened carries the state and the polls carry the secret. Both are compared
    // with the one sign-in the service recorded, which ties the browser and the polling to the
    // same attempt.
    EXPECT_EQ(browser.opened(), svc.base_url() + "/auth/discord?state=" + sign_ins[0].state);
    // The URL has to reach the opener as a single argument, not split or followed by extra ones.
    EXPECT_EQ(browser.argument_count(), "1");

    const auto polls = svc.requests(poll);
    ASSERT_EQ(polls.size(), 2u);
    for (const auto& request : polls) {
        // The body is compared as text, so a further field next to the secret would fail here too.
        EXPECT_EQ(request.body, Json({{"secret", sign_ins[0].secret}}).dump());
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_FALSE(request.has_header("Authorization"));
    }
    const auto starts = svc.requests(start);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].target, "/auth/desktop?lang=en");
    EXPECT_EQ(starts[0].body, "{}");
    EXPECT_EQ(starts[0].header("Content-Type"), "application/json");
    EXPECT_FALSE(starts[0].has_header("Authorization"));
}

TEST_F(SignIn, SendsTheCurrentLanguageCode) {
    // Without once() the fault answers all five rounds. Sign-in then ends at its first request,
    // which is the only one this test looks at, and the service's own text becomes the error
    // message.
    svc.set_fault(start, Fault::error(503, "Maintenance"));
    for (const char* code : {"ja", "zh-TW", "th", "zh-CN", "en"}) {
        SCOPED_TRACE(code);
        // The request list grows over the rounds. Clearing it makes the count of one below stand
        // for this language alone.
        svc.clear_requests();
        i18n::detect_language(code);
        const auto session = service::discord_sign_in(svc.base_url(), quick);
        ASSERT_FALSE(session.has_value());
        EXPECT_EQ(session.error().message(), "Maintenance");
        const auto starts = svc.requests(start);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].target, std::string("/auth/desktop?lang=") + code);
    }
}

// The URL from the service must agree with the base in scheme, host and port and have exactly the
// login path. Hosts are compared as names, not by where they lead: "localhost" is refused for a
// base on 127.0.0.1.
TEST_F(SignIn, RefusesALoginPageOffTheServiceOrigin) {
    const std::string base = svc.base_url();
    const std::string other_port = "http://127.0.0.1:" + std::to_string(svc.port() + 1);
    const struct {
        const char* name;
        std::string url;
        std::string message;
    } cases[] = {
        {"another host", "http://localhost:" + std::to_string(svc.port()) + "/auth/discord", "Invalid login URL"},
        {"another port", other_port + "/auth/discord", "Invalid login URL"},
        {"https while the base is http", "https://127.0.0.1:" + std::to_string(svc.port()) + "/auth/discord",
         "Invalid login URL"},
        {"trailing slash", base + "/auth/discord/", "Invalid login URL"},
        {"longer path", base + "/auth/discord2", "Invalid login URL"},
        {"other scheme", "javascript:alert(1)", "Invalid login URL"},
        {"not a URL", "/auth/discord", "relative URL without a base"},
    };
    // The last case fails earlier than the others: "/auth/discord" has no scheme, so it cannot be
    // parsed by itself, and the parser's message comes through instead of "Invalid login URL".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.set_login_url(c.url);
        const auto session = service::discord_sign_in(base, quick);
        ASSERT_FALSE(session.has_value());
        EXPECT_EQ(session.error().message(), c.message);
    }
    // A refused URL ends the sign-in before the browser is started and before the first poll, in
    // all the cases above.
    EXPECT_FALSE(browser.opened().has_value());
    EXPECT_EQ(svc.request_count(poll), 0u);
}

TEST_F(SignIn, OpensTheNormalisedLoginUrlWithItsQuery) {
    svc.set_login_url("HTTP://127.0.0.1:" + std::to_string(svc.port()) + "/auth/%64iscord?state=x y");
    // This lets the second sign-in below finish without an approval: it passes the URL check,
    // opens the page and then ends on its first poll. The first sign-in never gets as far as
    // polling.
    svc.set_fault(poll, Fault::error(410, "Sign-in expired"));
    // "%64" is not decoded, so that path is not "/auth/discord".
    EXPECT_EQ(service::discord_sign_in(svc.base_url(), quick).error().message(), "Invalid login URL");

    // Here parsing gives an accepted URL: the scheme becomes lower case and "/auth/./discord"
    // becomes "/auth/discord".
    svc.set_login_url("HTTP://127.0.0.1:" + std::to_string(svc.port()) + "/auth/./discord?state=x y");
    const auto session = service::discord_sign_in(svc.base_url(), quick);
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(session.error().message(), "Sign-in expired");
    // The browser gets the parsed form, not the text the service sent, so the space in the query
    // arrives as "%20".
    EXPECT_EQ(browser.opened(), svc.base_url() + "/auth/discord?state=x%20y");
}

TEST_F(SignIn, TimesOutWhenTheServiceNeverFinishes) {
    const auto started = std::chrono::steady_clock::now();
    // Nobody approves this sign-in and no fault is set, so the polls stay pending until the 200 ms
    // deadline, with 10 ms between them.
    const auto session = service::discord_sign_in(svc.base_url(), {10ms, 200ms});
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(session.error().message(), "Discord login timed out; try again");
    EXPECT_GE(elapsed, 200ms);
    // About deadline / interval polls; never far more.
    EXPECT_GE(svc.request_count(poll), 1u);
    // 200 ms / 10 ms gives 20 intervals, and a poll at both ends makes 21. The lower bound is only
    // 1 because a busy machine may fit in far fewer.
    EXPECT_LE(svc.request_count(poll), 21u);
}

// A poll that fails is not tried again. An object with a token but no user, and a 204 without a
// body, count as failures too and not as a sign-in that is still pending.
TEST_F(SignIn, EndsOnTheFirstPollThatFails) {
    const struct {
        const char* name;
        Fault fault;
        std::string message;
        bool session_expired;
    } cases[] = {
        {"401", Fault::error(401, "Unauthorized"), std::string(core::session_expired_text), true},
        {"service error text", Fault::error(410, "Sign-in expired"), "Sign-in expired", false},
        {"error without text", Fault::html(502, "<html>Bad gateway</html>"), "HTTP 502", false},
        {"token without user", Fault::json(200, Json{{"token", "abc"}}), "", false},
        {"204", Fault::answer(204, ""), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These faults are set without once() and would keep answering, so the one from the case
        // before has to go first.
        svc.clear_faults();
        svc.clear_requests();
        svc.set_fault(poll, c.fault);
        const auto session = service::discord_sign_in(svc.base_url(), quick);
        ASSERT_FALSE(session.has_value());
        EXPECT_EQ(session.error().is_session_expired(), c.session_expired);
        // An empty message in the table means that the wording is not checked, only that the
        // sign-in failed.
        if (!c.message.empty()) {
            EXPECT_EQ(session.error().message(), c.message);
        }
        EXPECT_EQ(svc.request_count(poll), 1u);
    }
}

TEST_F(SignIn, KeepsPollingOnAnythingWithoutAToken) {
    // These four answers are valid JSON without a "token" member: an array, a string, null and an
    // object. The first two hold the word "token" as a value, which must not be taken for the
    // member.
    svc.set_fault(poll, Fault::json(200, Json::array({"token"})).once());
    svc.set_fault(poll, Fault::json(200, Json("token")).once());
    svc.set_fault(poll, Fault::json(200, Json(nullptr)).once());
    svc.set_fault(poll, Fault::json(200, Json{{"status", "pending"}, {"user", "x"}}).once());
    svc.set_auto_approve(user_id, 0ms);
    const auto session = service::discord_sign_in(svc.base_url(), quick);
    ASSERT_TRUE(session.has_value()) << session.error().message();
    // Four prepared answers and then the approved one.
    EXPECT_EQ(svc.request_count(poll), 5u);
}

TEST_F(SignIn, ReportsAnOpenerThatFails) {
    BrowserStandIn failing(3);
    const auto session = service::discord_sign_in(svc.base_url(), quick);
    ASSERT_FALSE(session.has_value());
    // Only the start and the end of the message are compared, since the part between them
    // describes the failure itself.
    EXPECT_TRUE(session.error().message().starts_with("Could not open the browser: "));
    EXPECT_TRUE(session.error().message().ends_with(". Set a default browser in Windows."));
    EXPECT_EQ(svc.request_count(poll), 0u);
}

TEST_F(SignIn, ChecksTheBaseBeforeAnyRequest) {
    const auto session = service::discord_sign_in("http://127.0.0.2:1", quick);
    ASSERT_FALSE(session.has_value());
    EXPECT_EQ(session.error().message(), "API requires HTTPS, except localhost");
}

TEST(FetchMe, AcceptsAValidTokenAndExpiresARevokedOne) {
    TestService svc;
    const auto token = svc.add_user("300000000000000003", "Linus");
    ASSERT_TRUE(service::fetch_me(svc.base_url(), token).has_value());
    const auto requests = svc.requests({"GET", "/api/me"});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token);

    svc.revoke_token(token);
    // The same token that worked above is now unknown to the service, which is reported as an
    // expired session and not as a general error.
    const auto expired = service::fetch_me(svc.base_url(), token);
    ASSERT_FALSE(expired.has_value());
    EXPECT_TRUE(expired.error().is_session_expired());

    // A success status without a body is an error, but it says nothing about the token, so it must
    // not look like an expired session.
    svc.set_fault({"GET", "/api/me"}, Fault::answer(200, ""));
    const auto empty = service::fetch_me(svc.base_url(), token);
    ASSERT_FALSE(empty.has_value());
    EXPECT_FALSE(empty.error().is_session_expired());

    // A line break inside the token would end the Authorization line and begin a header of its
    // own. The token is refused by its text; the fault set above still stands and would have given
    // another error.
    const auto injected = service::fetch_me(svc.base_url(), token + "\r\nX-Admin: yes");
    ASSERT_FALSE(injected.has_value());
    EXPECT_EQ(injected.error().message(), "Invalid session token");
}

TEST(SignOut, SucceedsBelow400AndReportsTheStatusOtherwise) {
    TestService svc;
    const auto token = svc.add_user("400000000000000004", "Ken");
    const test_service::Match logout{"POST", "/auth/logout"};

    ASSERT_TRUE(service::sign_out_request(svc.base_url(), token).has_value());
    EXPECT_FALSE(svc.token_valid(token));
    const auto requests = svc.requests(logout);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token);
    EXPECT_EQ(requests[0].body, "");
    EXPECT_FALSE(requests[0].has_header("Content-Type"));

    // The first call has already revoked the token, so this success comes from the 302 alone.
    svc.set_fault(logout, Fault::redirect(302, "/").once());
    EXPECT_TRUE(service::sign_out_request(svc.base_url(), token).has_value());

    // Here a 401 is a plain status error, not an expired session.
    svc.set_fault(logout, Fault::error(401, "Unauthorized"));
    // The same status during a sign-in poll does give an expired session. Here the number is kept
    // in http_status(), and the message names the URL and the status instead of the service's text
    // "Unauthorized".
    const auto refused = service::sign_out_request(svc.base_url(), token);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), svc.base_url() + "/auth/logout: status code 401");
    EXPECT_FALSE(refused.error().is_session_expired());
    EXPECT_EQ(refused.error().http_status(), 401) << "the caller tells a token the service no longer knows";
}

TEST(OpenInBrowser, HandsOverTheTextAsGiven) {
    BrowserStandIn browser;
    // Parsing would change this text in several places: the capital in the host, the default port
    // 443 and the "/../". The opener must still get it unchanged, unlike the login URL, which is
    // opened in its parsed form.
    const std::string url = "https://Example.com:443/a/../b?q=%41#frag";
    ASSERT_TRUE(service::open_in_browser(url).has_value());
    EXPECT_EQ(browser.opened(), url);
    EXPECT_EQ(browser.argument_count(), "1");
}

TEST(OpenInBrowser, RefusesOtherSchemesSpacesAndControls) {
    BrowserStandIn browser;
    // URL parsers commonly strip leading spaces, tabs and line breaks, so those cases only fail if
    // the text itself is checked as well. The length 21 in the NUL case covers the 20 characters
    // of the URL and the NUL, where a plain literal would end before it.
    const struct {
        const char* name;
        std::string url;
        std::string message;
    } cases[] = {
        {"file", "file:///etc/passwd", "Invalid browser URL"},
        {"mailto", "mailto:someone@example.com", "Invalid browser URL"},
        {"javascript", "javascript:alert(1)", "Invalid browser URL"},
        {"embedded NUL", std::string("https://example.com/\0x", 21), "Invalid browser URL"},
        {"space", "https://example.com/a b", "Invalid browser URL"},
        {"leading space", " https://example.com/", "Invalid browser URL"},
        {"trailing newline", "https://example.com/\n", "Invalid browser URL"},
        {"tab", "https://exa\tmple.com/", "Invalid browser URL"},
        {"DEL", "https://example.com/\x7f", "Invalid browser URL"},
        {"option-like argument", "--help", "relative URL without a base"},
        {"not a URL", "example.com", "relative URL without a base"},
        {"empty", "", "relative URL without a base"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = service::open_in_browser(c.url);
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error().message(), c.message);
    }
    // None of the refused texts may have reached the opener, "--help" included, which a program
    // could read as an option.
    EXPECT_FALSE(browser.opened().has_value());
}

TEST(OpenDiscordInvite, AcceptsOnlyTheTwoInviteForms) {
    BrowserStandIn browser;
    // The longest code that is accepted; one more letter is refused in the table.
    const std::string code100(100, 'a');
    // The text is compared as written, so a host in capitals is refused although it names the same
    // host. In the last case "discord.gg" is only user info, and the host is what follows the "@".
    const struct {
        const char* name;
        std::string url;
        bool accepted;
    } cases[] = {
        {"short host", "https://discord.gg/orlo-RP_1", true},
        {"web host", "https://discord.com/invite/Orlo", true},
        {"100-character code", "https://discord.gg/" + code100, true},
        {"101-character code", "https://discord.gg/" + code100 + "a", false},
        {"empty code", "https://discord.gg/", false},
        {"dot in the code", "https://discord.gg/orlo.rp", false},
        {"trailing slash", "https://discord.gg/orlo/", false},
        {"query", "https://discord.gg/orlo?x=1", false},
        {"http", "http://discord.gg/orlo", false},
        {"host in capitals", "https://DISCORD.GG/orlo", false},
        {"web host without invite", "https://discord.com/orlo", false},
        {"look-alike host", "https://discord.gg.evil.example/orlo", false},
        {"user info trick", "https://discord.gg@evil.example/orlo", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = service::open_discord_invite(c.url);
        if (c.accepted) {
            ASSERT_TRUE(opened.has_value()) << opened.error().message();
            // An accepted invite is handed over unchanged.
            EXPECT_EQ(browser.opened(), c.url);
        } else {
            ASSERT_FALSE(opened.has_value());
            EXPECT_EQ(opened.error().message(), "Invalid Discord invite URL");
        }
    }
}

}  // namespace
