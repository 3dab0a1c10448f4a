// The HTTP client's settings, seen from the test service's side of a real loopback connection.
#include "service/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <optional>
#include <string>

#include "test-service/test_service.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using test_service::Fault;
using test_service::TestService;

// Header names match without regard to case. The sizes are compared first because strncasecmp
// looks at no more than name.size() characters, so "Accept" would otherwise also count
// "Accept-Encoding". A count is needed where a lookup would not reveal a header sent twice.
std::size_t count_headers(const test_service::RecordedRequest& request, std::string_view name) {
    std::size_t count = 0;
    for (const auto& [key, value] : request.headers) {
        if (key.size() == name.size() && strncasecmp(key.c_str(), name.data(), name.size()) == 0) ++count;
    }
    return count;
}

// The returned function ignores the status it is handed, so the same limit holds for success and
// error answers alike. It holds its own copy of the number, since it is called after keep() has
// returned.
service::BodyLimit keep(std::size_t bytes) {
    return [bytes](int) { return bytes; };
}

// A port on which nothing listens: the one a stopped service had.
int closed_port() {
    TestService gone;
    // The port has to be read while the service still runs; after the stop it serves as an address
    // that refuses connections.
    const int port = gone.port();
    gone.stop();
    return port;
}

TEST(HttpClient, SendsItsOwnHeadersAndNoStrayOnes) {
    TestService svc;
    service::HttpRequest get;
    get.url = svc.base_url() + "/dynamic.json";
    ASSERT_TRUE(service::http_send(get).has_value());

    // A POST with its body left unset. libcurl by itself would label such a request as form data,
    // which is why the checks below look for an absent Content-Type and an explicit length of 0.
    service::HttpRequest bodiless_post;
    bodiless_post.method = "POST";
    bodiless_post.url = svc.base_url() + "/plain-post";
    ASSERT_TRUE(service::http_send(bodiless_post).has_value());

    // Two mebibytes and two quotes make 2,097,154 bytes. That is large enough for libcurl to add
    // "Expect: 100-continue" on its own, which the loop below rules out.
    service::HttpRequest large_post;
    large_post.method = "PUT";
    large_post.url = svc.base_url() + "/large-put";
    large_post.headers = {{"Content-Type", "application/json"}, {"Accept", "image/webp"}};
    large_post.body = "\"" + std::string(2 * 1024 * 1024, 'x') + "\"";
    ASSERT_TRUE(service::http_send(large_post).has_value());

    const auto requests = svc.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        SCOPED_TRACE(request.method + " " + request.path);
        EXPECT_EQ(request.header("Accept-Encoding"), "gzip");
        EXPECT_TRUE(request.header("User-Agent").value_or("").starts_with("orlo-launcher/"));
        EXPECT_FALSE(request.has_header("Expect"));
        EXPECT_FALSE(request.has_header("Proxy-Connection"));
        // Exactly one Accept for all three requests: libcurl's default is there when the caller
        // names none, and the PUT's own "image/webp" takes its place instead of joining it.
        EXPECT_EQ(count_headers(request, "Accept"), 1u);
    }
    EXPECT_EQ(requests[0].header("Accept"), "*/*");
    EXPECT_FALSE(requests[0].has_header("Content-Type"));

    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_FALSE(requests[1].has_header("Content-Type"));
    EXPECT_EQ(requests[1].header("Content-Length"), "0");
    EXPECT_EQ(requests[1].body, "");

    EXPECT_EQ(requests[2].method, "PUT");
    EXPECT_EQ(requests[2].header("Accept"), "image/webp");
    EXPECT_EQ(count_headers(requests[2], "Content-Type"), 1u);
    EXPECT_EQ(requests[2].header("Content-Type"), "application/json");
    // The sizes are compared first so that a mismatch prints two numbers. The comparison inside
    // EXPECT_TRUE keeps gtest from printing two bodies of 2 MiB when the contents differ.
    EXPECT_EQ(requests[2].body.size(), large_post.body->size());
    EXPECT_TRUE(requests[2].body == *large_post.body);
}

TEST(HttpClient, ReturnsRedirectsWithoutFollowing) {
    TestService svc;
    svc.set_fault({"GET", "/moved"}, Fault::redirect(302, "/dynamic.json"));
    service::HttpRequest request;
    request.url = svc.base_url() + "/moved";
    request.body_limit = keep(1000);
    const auto outcome = service::http_send(request);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_EQ(outcome->status, 302);
    EXPECT_EQ(outcome->header("location"), "/dynamic.json");
    // The status alone would not rule out a second request made on the side; the service's count
    // for the target of the redirect does.
    EXPECT_EQ(svc.request_count({"GET", "/dynamic.json"}), 0u);
    // Below 400 is success, 3xx included.
    EXPECT_TRUE(service::http_require_success(outcome).has_value());
}

TEST(HttpClient, CountsLimitsOnTheDecodedBody) {
    TestService svc;
    const std::string body(100'000, 'a');  // compresses to a few hundred bytes
    svc.set_fault({"GET", "/zipped"}, Fault::answer(200, body, "text/plain").gzipped());
    service::HttpRequest request;
    request.url = svc.base_url() + "/zipped";

    // A limit equal to the decoded size is not a cut: all 100,000 bytes arrive and body_truncated
    // stays false.
    request.body_limit = keep(body.size());
    auto whole = service::http_send(request);
    ASSERT_TRUE(whole.has_value()) << whole.error().message();
    EXPECT_EQ(whole->header("Content-Encoding"), "gzip");
    // Content-Length still describes the compressed form, under 10,000 bytes. A limit measured
    // against that figure would let this body through at any setting above it, so the next request
    // shows that the decoded bytes are what counts.
    EXPECT_LT(std::stoul(std::string(whole->header("Content-Length").value_or("0"))), 10'000u);
    EXPECT_TRUE(whole->body == body);
    EXPECT_FALSE(whole->body_truncated);

    // One byte short of the body, at 99,999. Going over the limit is no failure: the request
    // succeeds with the first part of the body, and body_truncated is the one sign of the loss.
    request.body_limit = keep(body.size() - 1);
    auto cut = service::http_send(request);
    ASSERT_TRUE(cut.has_value()) << cut.error().message();
    EXPECT_EQ(cut->body.size(), body.size() - 1);
    EXPECT_TRUE(cut->body_truncated);
}

TEST(HttpClient, ChoosesTheLimitByStatus) {
    TestService svc;
    svc.set_fault({"GET", "/missing"}, Fault::answer(404, std::string(5000, 'e'), "text/plain"));
    service::HttpRequest request;
    request.url = svc.base_url() + "/missing";
    // The function returns 10 for the 404, so 10 of the 5000 bytes are kept. Had it been asked
    // before the status was known, or with a success status, it would have returned 0 and left the
    // body empty.
    request.body_limit = [](int status) -> std::size_t { return status >= 400 ? 10 : 0; };
    const auto outcome = service::http_send(request);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->status, 404);
    EXPECT_EQ(outcome->body, std::string(10, 'e'));

    // Without a limit function no body is kept, yet the status still arrives and the request
    // counts as answered.
    request.body_limit = nullptr;
    const auto none = service::http_send(request);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->status, 404);
    EXPECT_EQ(none->body, "");
}

TEST(HttpClient, SlowAnswerRunsIntoTheOverallTimeOut) {
    TestService svc;
    svc.set_fault({"GET", "/slow"}, Fault::slow(5s));
    service::HttpRequest request;
    request.url = svc.base_url() + "/slow";
    request.timeout = 150ms;
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = service::http_send(request);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().message().starts_with(request.url + ": ")) << outcome.error().message();
    EXPECT_NE(outcome.error().message().find("timed out"), std::string::npos) << outcome.error().message();
    // Well above the 150 ms time-out to leave room for a busy machine, and below the 5 s delay, so
    // a client that waited for the answer would fail here.
    EXPECT_LT(elapsed, 3s);
}

TEST(HttpClient, TakesNoProxyFromTheEnvironment) {
    TestService svc;
    TestService proxy;  // would receive the request in proxy form if the variables were honoured
    const std::string proxy_url = proxy.base_url();
    // A list constructs each element in place and does not move it as others are added, so each
    // variable's guard stays where it was made until clear() destroys them all.
    std::list<test_support::ScopedEnv> variables;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        variables.emplace_back(name, proxy_url);
    // An inherited no_proxy that names localhost would bypass the proxy and let the test pass
    // without proving anything, so both spellings are unset for the request.
    for (const char* name : {"no_proxy", "NO_PROXY"}) variables.emplace_back(name, std::nullopt);

    service::HttpRequest request;
    request.url = "http://localhost:" + std::to_string(svc.port()) + "/dynamic.json";
    const auto outcome = service::http_send(request);
    variables.clear();

    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_EQ(outcome->status, 200);
    EXPECT_EQ(svc.request_count({"GET", "/dynamic.json"}), 1u);
    EXPECT_EQ(proxy.requests().size(), 0u);
}

TEST(HttpClient, RefusesControlCharactersBeforeSending) {
    TestService svc;
    // The NUL case gives its length, 10, because a string built from the bare literal would end at
    // the NUL and hold just "Bearer a".
    const struct {
        const char* name;
        service::HttpHeader header;
    } cases[] = {
        {"line break in a value", {"Authorization", "Bearer a\r\nX-Injected: 1"}},
        {"NUL in a value", {"Authorization", std::string("Bearer a\0b", 10)}},
        {"colon in a name", {"X-A: b", "c"}},
        {"empty name", {"", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service::HttpRequest request;
        request.url = svc.base_url() + "/dynamic.json";
        request.headers = {c.header};
        const auto outcome = service::http_send(request);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_TRUE(outcome.error().message().starts_with(request.url + ": "));
    }
    service::HttpRequest bad_url;
    bad_url.url = svc.base_url() + "/a\r\nHost: elsewhere";
    EXPECT_FALSE(service::http_send(bad_url).has_value());
    // One count at the end covers the four header cases and the URL with a line break: none of
    // them reached the service, so each was refused on the client's side.
    EXPECT_EQ(svc.requests().size(), 0u);
}

TEST(HttpClient, TransportFailureBeginsWithTheUrl) {
    const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/dynamic.json";
    service::HttpRequest request;
    request.url = url;
    const auto outcome = service::http_send(request);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().message().starts_with(url + ": ")) << outcome.error().message();
    // The 2 stands for the colon and the space after the URL, so the message must carry some
    // reason beyond its prefix.
    EXPECT_GT(outcome.error().message().size(), url.size() + 2);
}

TEST(HttpClient, StatusErrorIsUrlAndStatusCode) {
    TestService svc;
    svc.set_fault({"GET", "/gone"}, Fault::error(401, "Unauthorized"));
    service::HttpRequest request;
    request.url = svc.base_url() + "/gone";
    // http_send treats the 401 as an answer like any other; http_require_success takes that
    // outcome and turns a status from 400 up into an error.
    const auto outcome = service::http_require_success(service::http_send(request));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().message(), request.url + ": status code 401");
    // At this layer a 401 is a plain status error; it does not mark the session as expired.
    EXPECT_FALSE(outcome.error().is_session_expired());
}

TEST(HttpClient, StreamsSuccessBodiesToTheSink) {
    TestService svc;
    const std::string body(300'000, 'z');
    svc.set_fault({"GET", "/file"}, Fault::answer(200, body, "application/octet-stream"));
    svc.set_fault({"GET", "/no-file"}, Fault::answer(404, "missing", "text/plain"));

    std::string received;
    std::optional<int> seen_status;
    service::HttpRequest request;
    request.url = svc.base_url() + "/file";
    // A body may come in several pieces, so the sink appends. It is handed the status and headers
    // along with each piece, which lets a caller know the expected length before it stores the
    // first byte.
    request.sink = [&](const service::HttpResponse& head, std::string_view chunk) -> core::Status {
        seen_status = head.status;
        EXPECT_EQ(head.header("Content-Length"), std::to_string(body.size()));
        received.append(chunk);
        return {};
    };
    const auto outcome = service::http_send(request);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_EQ(received.size(), body.size());
    EXPECT_TRUE(received == body);
    EXPECT_EQ(seen_status, 200);
    // The bytes went to the sink, so the response holds no second copy.
    EXPECT_EQ(outcome->body, "");

    // An error from the sink fails the whole request and comes back word for word, without the URL
    // that transport errors are given in front.
    request.sink = [](const service::HttpResponse&, std::string_view) -> core::Status { return core::fail("disk full"); };
    const auto failed = service::http_send(request);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "disk full");

    // An error answer never reaches the sink.
    bool called = false;
    request.url = svc.base_url() + "/no-file";
    request.sink = [&](const service::HttpResponse&, std::string_view) -> core::Status {
        called = true;
        return {};
    };
    const auto missing = service::http_send(request);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->status, 404);
    EXPECT_FALSE(called);
}

// libcurl can read file URLs itself, so the refusal has to come from a rule about schemes; it is
// reported with the URL in front like other failures.
TEST(HttpClient, RefusesSchemesOtherThanHttp) {
    service::HttpRequest request;
    request.url = "file:///etc/hostname";
    const auto outcome = service::http_send(request);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().message().starts_with("file:///etc/hostname: "));
}

}  // namespace
