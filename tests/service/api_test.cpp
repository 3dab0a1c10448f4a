// The authorised JSON request and the answer rules, end to end against the test service.
#include "service/api.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "service/catalog.h"
#include "service/session.h"
#include "service/uploads.h"
#include "test-service/test_service.h"

namespace {

using test_service::Fault;
using test_service::TestService;
using Json = core::json::Value;

// A JSON document of exactly `size` bytes: one string.
std::string json_of_size(std::size_t size) { return "\"" + std::string(size - 2, 'a') + "\""; }

// Fetches a path without a token and returns the raw outcome, so that the tests below can hand it
// to the answer readers directly. The body limit is the one meant for API calls; without it the
// size and truncation cases would not test the real bounds.
service::HttpOutcome get(const TestService& svc, const std::string& path) {
    service::HttpRequest request;
    request.url = svc.base_url() + path;
    request.body_limit = service::api_body_limit;
    return service::http_send(request);
}

// Each test gets its own service and one signed-in user, Ada, whose id is used again below to make
// her a server's owner.
class ApiRequest : public ::testing::Test {
protected:
    TestService svc;
    std::string token = svc.add_user("100000000000000001", "Ada");
};

TEST_F(ApiRequest, RefusesPathsOutsideTheApiWithoutSending) {
    // The prefix has to be "/api/" with its last slash and at the very start: "/api" and
    // "/apix/me" fail on the slash, "//api/me" on the start.
    for (const char* path : {"/auth/logout", "api/me", "/api", "", "/apix/me", "//api/me"}) {
        SCOPED_TRACE(path);
        const auto answer = service::api_request(svc.base_url(), token, "GET", path, nullptr);
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error().message(), "Invalid API path");
    }
    // An error alone would not show that nothing was sent; the service's own record does.
    EXPECT_EQ(svc.requests().size(), 0u);
}

TEST_F(ApiRequest, ChecksTheBaseFirst) {
    // Path and token are both valid here, so the plain-HTTP address of a foreign host is the sole
    // reason for the refusal.
    const auto answer = service::api_request("http://example.com", token, "GET", "/api/me", nullptr);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().message(), "API requires HTTPS, except localhost");
}

TEST_F(ApiRequest, SendsTheTokenAndABodyOnlyForOtherMethods) {
    const Json body = {{"a", 1}, {"b", "two"}};
    const struct {
        const char* method;
        bool has_body;
    } cases[] = {{"GET", false}, {"DELETE", false}, {"POST", true}, {"PUT", true}, {"PATCH", true}};
    // The same body is passed for every method, so for GET and DELETE the test shows that it is
    // dropped, along with its content type. The answer is ignored because the recorded request is
    // what counts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        svc.clear_requests();
        (void)service::api_request(svc.base_url(), token, c.method, "/api/echo", body);
        const auto requests = svc.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].target, "/api/echo");
        EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token);
        if (c.has_body) {
            EXPECT_EQ(requests[0].body, R"({"a":1,"b":"two"})");
            EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
        } else {
            EXPECT_EQ(requests[0].body, "");
            EXPECT_FALSE(requests[0].has_header("Content-Type"));
        }
    }
}

// The escaped slash and the ".." must reach the service as written: decoding or tidying the path
// on the way would ask for a different resource.
TEST_F(ApiRequest, AppendsThePathExactlyAsGiven) {
    (void)service::api_request(svc.base_url(), token, "GET", "/api/servers/a%2Fb/../x?y=1", nullptr);
    const auto requests = svc.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/servers/a%2Fb/../x?y=1");
}

// A base the rule reads as 127.0.0.1 must be asked there: written with a final dot, the HTTP library
// would look the name "127.0.0.1." up in DNS, which may answer with any host, and the token would go
// there in the clear.
TEST_F(ApiRequest, EveryRequestGoesToTheHostTheBaseRuleChecked) {
    const std::string port = std::to_string(svc.port());
    const std::string dotted = "http://127.0.0.1.:" + port;
    // Each spelling means 127.0.0.1. In "0x7f.1" the hexadecimal part is 127 and the last number
    // fills the remaining three bytes, giving 0.0.1; "%31%32%37" decodes to "127". The last base
    // ends in a slash, which must not be doubled when "/api/me" is appended.
    const std::string bases[] = {dotted, "http://0x7f.1:" + port, "http://%31%32%37.0.0.1:" + port,
                                 "HTTP://127.0.0.1:" + port + "/"};
    for (const auto& base : bases) {
        SCOPED_TRACE(base);
        svc.clear_requests();
        const auto answer = service::api_request(base, token, "GET", "/api/me", nullptr);
        ASSERT_TRUE(answer.has_value()) << answer.error().message();
        const auto requests = svc.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, "/api/me");
    }

    // The second half repeats the dotted base through the functions built on the request, since
    // each must apply the same rule to its address. The variable points into the temporary folder
    // to keep their files there; the optional lets the test end that setting before the checks.
    service_test::TempDir data;
    std::optional<test_support::ScopedEnv> local(std::in_place, "LOCALAPPDATA", data.path().string());
    svc.put_server(test_service::make_server("alpha", "Alpha City", svc.address()));
    // The id is that of the fixture's user, so the token belongs to the owner of the server that
    // the uploads change.
    svc.set_owner("alpha", "100000000000000001");
    // Drops what was recorded before, so that the comparison below starts from an empty list.
    svc.clear_requests();
    EXPECT_TRUE(service::fetch_me(dotted, token).has_value());
    EXPECT_TRUE(service::fetch_servers(dotted).has_value());
    const auto image = data.path() / "image.webp";
    // The stream is a temporary: it is closed, and the image fully written, at the end of this
    // statement, before the uploads read the file.
    std::ofstream(image, std::ios::binary) << test_service::images::webp(16, 16);
    (void)service::upload_logo(dotted, token, "alpha", image);
    (void)service::upload_backgrounds(dotted, token, "alpha", std::vector{image});
    (void)service::delete_background(dotted, token, "alpha", "bg-missing");
    // Signing out comes last because the calls before it need the token.
    EXPECT_TRUE(service::sign_out_request(dotted, token).has_value());
    local.reset();
    const auto requests = svc.requests();
    std::vector<std::string> targets;
    for (const auto& request : requests) targets.push_back(request.method + " " + request.target);
    const std::vector<std::string> expected = {"GET /api/me", "GET /api/servers", "PUT /api/servers/alpha/logo",
                                               "POST /api/servers/alpha/backgrounds",
                                               "DELETE /api/servers/alpha/backgrounds/bg-missing",
                                               "POST /auth/logout"};
    // The uploads' answers carry backgrounds and a logo, which the cache then fetches: only the
    // requests above are of interest.
    std::erase_if(targets, [](const std::string& target) { return target.starts_with("GET /api/servers/"); });
    // The list request survives the filter above because "GET /api/servers" has no slash at its
    // end. The order matters in this comparison, so a repeated or missing request fails it too.
    EXPECT_EQ(targets, expected);
}

TEST_F(ApiRequest, RefusesATokenWithControlCharacters) {
    // A line break in the token would end the Authorization header and let the rest pass as a
    // header of its own, as "X-Admin: 1" would. The last string is given its length, 3, because a
    // C string would stop at the zero byte and leave the valid token "a".
    for (const std::string& bad : {std::string("abc\r\nX-Admin: 1"), std::string("abc\n"), std::string("a\tb"),
                                  std::string("a\x7f"), std::string("a\0b", 3)}) {
        const auto answer = service::api_request(svc.base_url(), bad, "GET", "/api/me", nullptr);
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error().message(), "Invalid session token");
    }
    EXPECT_EQ(svc.requests().size(), 0u);
}

TEST_F(ApiRequest, NoContentIsNullEvenWithABody) {
    // The body is valid JSON on purpose: if it were read, the answer would be an object and not
    // null.
    svc.set_fault({"DELETE", "/api/thing"}, Fault::answer(204, "{\"ignored\": true}"));
    const auto answer = service::api_request(svc.base_url(), token, "DELETE", "/api/thing", nullptr);
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    EXPECT_TRUE(answer->is_null());
}

TEST_F(ApiRequest, ReadsTheAnswerAsJson) {
    const auto answer = service::api_request(svc.base_url(), token, "GET", "/api/me", nullptr);
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    EXPECT_EQ((*answer)["username"], "Ada");
    // The same request with the same token now fails, so the change in the service alone turns the
    // answer into an expired session.
    svc.revoke_token(token);
    const auto expired = service::api_request(svc.base_url(), token, "GET", "/api/me", nullptr);
    ASSERT_FALSE(expired.has_value());
    EXPECT_TRUE(expired.error().is_session_expired());
}

// The rule that 204 means null belongs to api_request. The reader used alone parses the empty body
// like any other and returns the parser's error, which is why the expected text is taken from
// parsing an empty string.
TEST(ReadApiResponse, NoContentReadDirectlyIsAnEmptyDocument) {
    TestService svc;
    svc.set_fault({"GET", "/api/none"}, Fault::answer(204, ""));
    const auto answer = service::read_api_response(get(svc, "/api/none"));
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().message(), core::json::parse_value("").error().message());
}

// The limit is inclusive and counts decoded bytes. A gzipped run of one letter is tiny on the
// wire, so a check of the transferred size would let the larger one through; a chunked answer
// announces no length, so there the bytes must be counted as they arrive.
TEST(ReadApiResponse, SuccessBodiesAreCappedAtTwoMebibytes) {
    TestService svc;
    enum class Framing { length, gzip, chunked };
    const struct {
        const char* name;
        std::size_t size;
        Framing framing;
        bool parses;
    } cases[] = {
        {"exactly 2 MiB", service::max_api_body, Framing::length, true},
        {"one byte more", service::max_api_body + 1, Framing::length, false},
        {"much more", service::max_api_body * 3, Framing::length, false},
        {"exactly 2 MiB gzipped", service::max_api_body, Framing::gzip, true},
        {"one byte more once decoded", service::max_api_body + 1, Framing::gzip, false},
        {"exactly 2 MiB chunked", service::max_api_body, Framing::chunked, true},
        {"one byte more chunked", service::max_api_body + 1, Framing::chunked, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts its own answer on the same path, so the one before it is removed first.
        svc.clear_faults();
        auto fault = Fault::answer(200, json_of_size(c.size));
        if (c.framing == Framing::gzip) fault = fault.gzipped();
        if (c.framing == Framing::chunked) fault = fault.chunked();
        svc.set_fault({"GET", "/api/big"}, fault);
        const auto answer = service::read_api_response(get(svc, "/api/big"));
        if (c.parses) {
            ASSERT_TRUE(answer.has_value()) << answer.error().message();
            // The two quotes are part of the document but not of the string, hence the 2 less; a
            // shortened body would show up here.
            EXPECT_EQ(answer->get_ref<const std::string&>().size(), c.size - 2);
        } else {
            ASSERT_FALSE(answer.has_value());
            EXPECT_EQ(answer.error().message(), "API response too large");
        }
    }
}

TEST(ReadApiResponse, ErrorAnswersCarryTheServiceTextOrTheStatus) {
    TestService svc;
    // 8190 bytes of text: the object around it is longer than the 8192 bytes read.
    const std::string long_error = Json{{"error", std::string(8190, 'x')}}.dump();
    // "é" is two bytes; placed so that byte 8192 is its first half.
    const std::string split = "{\"error\":\"" + std::string(8191 - 10, 'x') + "\xC3\xA9\"}";
    // An error answer gives its "error" text when the body is an object with a string there, and
    // "HTTP" with the status otherwise. Two things come before that: 401 always yields the session
    // text, whatever the body says, and bytes that are not UTF-8 yield the decoding error. The
    // long body is cut inside its string, so it no longer parses and falls back to the status.
    const struct {
        const char* name;
        int status;
        std::string body;
        const char* content_type;
        std::string message;
        bool session_expired;
    } cases[] = {
        {"service text", 500, R"({"error":"Server not found"})", "application/json", "Server not found", false},
        {"text kept exactly", 409, R"({"error":"  Stale revision. "})", "application/json", "  Stale revision. ", false},
        {"error is a number", 500, R"({"error":5})", "application/json", "HTTP 500", false},
        {"no error member", 404, R"({"message":"x"})", "application/json", "HTTP 404", false},
        {"not an object", 500, R"(["error"])", "application/json", "HTTP 500", false},
        {"HTML page", 500, "<html><body>Bad gateway</body></html>", "text/html", "HTTP 500", false},
        {"empty body", 500, "", "application/json", "HTTP 500", false},
        {"longer than 8192 bytes", 403, long_error, "application/json", "HTTP 403", false},
        {"cut inside a character", 403, split, "application/json", "stream did not contain valid UTF-8", false},
        {"invalid UTF-8", 400, "{\"error\":\"\xFF\"}", "application/json", "stream did not contain valid UTF-8", false},
        {"401 with an error text", 401, R"({"error":"Token revoked"})", "application/json",
         std::string(core::session_expired_text), true},
        {"401 with HTML", 401, "<html></html>", "text/html", std::string(core::session_expired_text), true},
    };
    // Guards the arithmetic: 10 bytes of opening, 8181 letters, 2 bytes for the character and 2 to
    // close make 8195. The letters thus end at byte 8191, and the cut at 8192 splits the
    // character.
    ASSERT_EQ(split.size(), 8195u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.clear_faults();
        svc.set_fault({"GET", "/api/fail"}, Fault::answer(c.status, c.body, std::string(c.content_type)));
        const auto answer = service::read_api_response(get(svc, "/api/fail"));
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error().message(), c.message);
        EXPECT_EQ(answer.error().is_session_expired(), c.session_expired);
        // The message is the whole error, with no parser or transport error attached beneath it.
        EXPECT_EQ(answer.error().cause(), nullptr);
    }
}

// A redirect is not followed, and it does not count as an error status either: its body goes to
// the JSON reader like that of a success. The message is therefore compared with the reader's own
// for a text that starts the same way.
TEST(ReadApiResponse, RedirectWithHtmlFailsAsJson) {
    TestService svc;
    svc.set_fault({"GET", "/api/moved"}, Fault::redirect(302, "https://elsewhere.example/"));
    const auto answer = service::read_api_response(get(svc, "/api/moved"));
    ASSERT_FALSE(answer.has_value());
    EXPECT_FALSE(answer.error().message().starts_with("HTTP "));
    const auto direct = core::json::parse_value("<html>");
    ASSERT_FALSE(direct.has_value());
    // The JSON reader's error, whatever its position text says.
    EXPECT_EQ(answer.error().message().substr(0, 10), direct.error().message().substr(0, 10));
}

TEST(ReadApiResponse, TransportFailurePassesUnchanged) {
    // The failure is built by hand, so no connection is made; the reader must hand on the text
    // without adding to it or replacing it.
    const service::HttpOutcome failed = std::unexpected(core::Error("http://127.0.0.1:1/x: Connection refused"));
    const auto answer = service::read_api_response(failed);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().message(), "http://127.0.0.1:1/x: Connection refused");
}

TEST(ReadUploadResponse, ReadsTheBodyAsAServer) {
    TestService svc;
    const auto server = test_service::make_server("alpha", "Alpha City", "127.0.0.1:30120");
    svc.set_fault({"GET", "/api/upload"}, Fault::json(200, server));
    const auto read = service::read_upload_response(get(svc, "/api/upload"));
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(read->id, "alpha");
    EXPECT_EQ(read->name, "Alpha City");

    svc.clear_faults();
    // Valid JSON with an id and nothing else: parsing succeeds, so the error has to come from
    // turning the document into a server.
    svc.set_fault({"GET", "/api/upload"}, Fault::json(200, Json{{"id", "alpha"}}));
    const auto partial = service::read_upload_response(get(svc, "/api/upload"));
    ASSERT_FALSE(partial.has_value());
    EXPECT_NE(partial.error().message().find("missing field"), std::string::npos) << partial.error().message();

    svc.clear_faults();
    // The upload reader must keep the 401 rule of the general one, so that callers can recognise
    // an expired session here too.
    svc.set_fault({"GET", "/api/upload"}, Fault::error(401, "Unauthorized"));
    const auto expired = service::read_upload_response(get(svc, "/api/upload"));
    ASSERT_FALSE(expired.has_value());
    EXPECT_TRUE(expired.error().is_session_expired());
}

}  // namespace
