// Tests of the test service itself, where a fault in it would make other suites pass or fail wrongly:
// the manifest signature, gzip and body framing on the wire, the fault rules' uses, the sign-in stages
// and a delayed answer not holding up the service's shutdown.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <httplib.h>
#include <sodium.h>
#include <webp/decode.h>

#include "test-service/test_service.h"

namespace {

using namespace std::chrono_literals;
using test_service::Fault;
using test_service::Json;
using test_service::TestService;

// A client that shows the bytes as sent: no decompression, and no Accept-Encoding of its own.
httplib::Client raw_client(const TestService& svc) {
    // The default read timeout is replaced with 20 seconds, which leaves room for the 3-second
    // slow answers further down.
    httplib::Client client(svc.base_url());
    // With decompression on, the library would inflate gzip bodies itself and the wire test could
    // not compare the bytes as they were sent.
    client.set_decompress(false);
    client.set_read_timeout(20, 0);
    return client;
}

// Decodes unpadded URL-safe base64. Decoded data is shorter than its text, so a buffer of the
// text's length is enough, and it is cut to the real length afterwards. With no end pointer
// passed, sodium reports failure unless the whole text was consumed, so a stray character fails
// the test here.
std::string from_base64url(const std::string& text) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                                nullptr, &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING),
              0);
    out.resize(length);
    return out;
}

TEST(TestServiceManifest, SignatureVerifiesWithTheRfc8032TestKeyAndThePayloadDescribesTheInstaller) {
    // sodium_init returns 0 the first time and 1 when the library is already initialised, so both
    // count as success and only a negative value is a failure.
    ASSERT_GE(sodium_init(), 0);
    TestService svc;
    const std::string installer(70000, 'x');
    svc.publish_release(test_service::Release::for_installer("0.3.0", installer), installer);

    auto client = raw_client(svc);
    const auto manifest = client.Get("/updates/stable/windows-x64/manifest.json");
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->status, 200);
    const auto envelope = Json::parse(manifest->body);
    const auto payload_text = envelope.at("payload").get<std::string>();
    const auto signature_text = envelope.at("signature").get<std::string>();
    // Both parts must use the unpadded URL-safe alphabet, because from_base64url accepts no other
    // form.
    EXPECT_EQ(payload_text.find('='), std::string::npos);
    EXPECT_EQ(signature_text.find_first_of("+/="), std::string::npos);
    // The signature covers the decoded payload bytes, not their base64 text, so both are decoded
    // before the check.
    const auto payload = from_base64url(payload_text);
    const auto signature = from_base64url(signature_text);
    // This must stop the test on a mismatch: the verify call takes no signature length and reads
    // crypto_sign_BYTES from the pointer whatever the string holds.
    ASSERT_EQ(signature.size(), crypto_sign_BYTES);

    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    ASSERT_EQ(sodium_hex2bin(key, sizeof key, test_service::update_public_key_hex.data(),
                             test_service::update_public_key_hex.size(), nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                          reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), key),
              0);
    // The RFC 8032 test-1 signature of the empty message pins the seed itself.
    EXPECT_EQ(test_service::base64url(test_service::sign_detached("")),
              test_service::base64url(std::string(
                  "\xe5\x56\x43\x00\xc3\x60\xac\x72\x90\x86\xe2\xcc\x80\x6e\x82\x8a\x84\x87\x7f\x1e\xb8\xe5\xd9\x74"
                  "\xd8\x73\xe0\x65\x22\x49\x01\x55\x5f\xb8\x82\x15\x90\xa3\x3b\xac\xc6\x1e\x39\x70\x1c\xf9\xb4\x6b"
                  "\xd2\x5b\xf5\xf0\x59\x5b\xbe\x24\x65\x51\x41\x43\x8e\x7a\x10\x0b",
                  64)));

    // Parses the same bytes whose signature was just verified, so the fields below are the signed
    // ones.
    const auto release = Json::parse(payload);
    EXPECT_EQ(release.at("version"), "0.3.0");
    EXPECT_EQ(release.at("filename"), "orlo-launcher-0.3.0.exe");
    EXPECT_EQ(release.at("size"), installer.size());
    EXPECT_EQ(release.at("channel"), "stable");
    EXPECT_EQ(release.at("target"), "windows-x64");
    // The installer is served beside the manifest, under the file name the payload gives. Hashing
    // the downloaded bytes ties the signed sha256 to what a client really receives.
    const auto download = client.Get("/updates/stable/windows-x64/orlo-launcher-0.3.0.exe");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->body, installer);
    EXPECT_EQ(test_service::sha256_hex(download->body), release.at("sha256").get<std::string>());
}

// Each step sets a fault for exactly one request, then sends that request. Without once() an
// earlier rule would still have uses left and would win over the next one. The body of the first,
// unfaulted answer is the reference for the later ones.
TEST(TestServiceWire, AnswersAreSentAsAskedWhateverTheClientAccepts) {
    TestService svc;
    svc.put_server(test_service::make_server("alpha", "Alpha", svc.address()));
    auto client = raw_client(svc);
    const httplib::Headers gzip_ok = {{"Accept-Encoding", "gzip, deflate, br"}};

    const auto plain = client.Get("/api/servers", gzip_ok);
    ASSERT_TRUE(plain);
    // The client offers gzip, yet the answer stays uncompressed: compression comes from the fault
    // rule, not from Accept-Encoding.
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    EXPECT_EQ(plain->get_header_value("Content-Length"), std::to_string(plain->body.size()));
    EXPECT_EQ(Json::parse(plain->body).at("servers").at(0).at("id"), "alpha");

    svc.set_fault("/api/servers", Fault::pass().gzipped().once());
    const auto gzipped = client.Get("/api/servers", gzip_ok);
    ASSERT_TRUE(gzipped);
    EXPECT_EQ(gzipped->get_header_value("Content-Encoding"), "gzip");
    // The declared length has to count the compressed bytes on the wire, not the size of the JSON
    // before compression.
    EXPECT_EQ(gzipped->get_header_value("Content-Length"), std::to_string(gzipped->body.size()));
    EXPECT_NE(gzipped->body, plain->body);
    EXPECT_EQ(test_service::gunzip(gzipped->body), plain->body);

    svc.set_fault("/api/servers", Fault::pass().without_content_length().once());
    const auto unframed = client.Get("/api/servers", gzip_ok);
    ASSERT_TRUE(unframed);
    // With no length declared, the client has to find the end of the body another way, so the
    // comparison with the plain body shows that nothing was lost.
    EXPECT_FALSE(unframed->has_header("Content-Length"));
    EXPECT_FALSE(unframed->has_header("Content-Encoding"));
    EXPECT_EQ(unframed->body, plain->body);

    svc.set_fault("/api/servers", Fault::pass().chunked().once());
    const auto chunked = client.Get("/api/servers", gzip_ok);
    ASSERT_TRUE(chunked);
    EXPECT_EQ(chunked->get_header_value("Transfer-Encoding"), "chunked");
    EXPECT_FALSE(chunked->has_header("Content-Encoding"));
    // The client library joins the chunks again even with decompression off, so this compares the
    // body without its chunk framing.
    EXPECT_EQ(chunked->body, plain->body);

    svc.set_fault("/api/servers", Fault::pass().chunked().gzipped().once());
    const auto chunked_gzip = client.Get("/api/servers", gzip_ok);
    ASSERT_TRUE(chunked_gzip);
    // Counting the values catches a header that is sent twice, which get_header_value alone would
    // not show.
    EXPECT_EQ(chunked_gzip->get_header_value_count("Content-Encoding"), 1u);
    EXPECT_EQ(test_service::gunzip(chunked_gzip->body), plain->body);

    // A declared length beyond the body must end in a broken answer, not a complete one.
    svc.set_fault("/api/servers", Fault::pass().with_declared_length(plain->body.size() + 1).once());
    // The client still expects one more byte after the whole body has arrived, so the result holds
    // no response and converts to false.
    EXPECT_FALSE(client.Get("/api/servers"));

    svc.set_fault("/api/servers", Fault::redirect(302, "https://example.invalid/login").once());
    // The library follows redirects only when told to, so the 302 itself is seen and nothing is
    // requested from the target address.
    const auto moved = client.Get("/api/servers");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(moved->get_header_value("Location"), "https://example.invalid/login");
    EXPECT_TRUE(moved->get_header_value("Content-Type").starts_with("text/html"));
}

// Each case installs its rules in order and sends as many POSTs as it lists statuses. The requests
// carry no token, so 401 is what the normal handler answers once no rule applies. With times(2),
// for example, the first two get 503 and the third falls through to 401.
TEST(TestServiceFaults, RulesApplyInOrderForAsManyRequestsAsTheirUses) {
    struct Case {
        const char* name;
        std::vector<std::pair<test_service::Match, Fault>> rules;
        std::string body;
        std::vector<int> statuses;  // of consecutive POSTs to /api/servers/alpha/backgrounds
    };
    const std::vector<Case> cases = {
        {"once", {{"/api/servers/alpha/backgrounds", Fault::error(500, "x").once()}}, "a", {500, 401, 401}},
        {"times", {{"/api/servers/alpha/backgrounds", Fault::error(503, "x").times(2)}}, "a", {503, 503, 401}},
        {"always", {{"/api/servers/alpha/backgrounds", Fault::error(500, "x")}}, "a", {500, 500, 500}},
        {"first rule with uses left wins",
         {{"/api/servers/alpha/backgrounds", Fault::error(502, "x").once()},
          {"/api/servers/alpha/backgrounds", Fault::error(504, "x").once()}},
         "a",
         {502, 504, 401}},
        {"prefix", {{"/api/servers/*", Fault::error(418, "x").once()}}, "a", {418, 401, 401}},
        {"other method", {{{"GET", "/api/servers/alpha/backgrounds"}, Fault::error(500, "x")}}, "a", {401, 401}},
        {"body must match", {{[] {
                                  // The rule wants the body "second" while the case sends "first",
                                  // so it does not apply and both requests reach the normal
                                  // handler.
                                  test_service::Match m("/api/servers/alpha/backgrounds");
                                  m.body = "second";
                                  return m;
                              }(),
                              Fault::error(500, "x")}},
         "first",
         {401, 401}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each case keeps unused fault uses and request counts from leaking into
        // the next one.
        TestService svc;
        svc.put_server(test_service::make_server("alpha", "Alpha", svc.address()));
        for (const auto& [match, fault] : c.rules) svc.set_fault(match, fault);
        auto client = raw_client(svc);
        std::vector<int> statuses;
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            const auto res = client.Post("/api/servers/alpha/backgrounds", c.body, "application/octet-stream");
            // A request without an answer is recorded as -1, so the list keeps its length and the
            // mismatch shows at the right position.
            statuses.push_back(res ? res->status : -1);
        }
        EXPECT_EQ(statuses, c.statuses);
        // Requests answered by a fault are counted as well as those that reached the handler.
        EXPECT_EQ(svc.request_count("/api/servers/alpha/backgrounds"), c.statuses.size());
    }
}

// The upload runs through the normal handler first, and only its answer is swapped for the
// fault's. An owner's logo upload is otherwise answered with 200, as the roles test shows, so the
// 204 can come only from the rule.
TEST(TestServiceFaults, HandlingFaultKeepsTheEffectAndReplacesTheAnswer) {
    TestService svc;
    svc.put_server(test_service::make_server("alpha", "Alpha", svc.address()));
    const auto token = svc.add_user("100000000000000001", "Ada");
    svc.set_owner("alpha", "100000000000000001");
    svc.set_fault({"PUT", "/api/servers/alpha/logo"}, Fault::answer(204, "").handling_request());
    auto client = raw_client(svc);
    const auto res = client.Put("/api/servers/alpha/logo", {{"Authorization", "Bearer " + token}},
                                test_service::images::webp(8, 8), "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 204);
    // The stored logo and the raised revision prove that the handler did its work although its own
    // answer was dropped.
    EXPECT_TRUE(svc.logo("alpha").has_value());
    EXPECT_EQ(svc.server("alpha")->at("revision"), 1);
    const auto log = svc.requests({"PUT", "/api/servers/alpha/logo"});
    ASSERT_EQ(log.size(), 1u);
    // The lower-case name finds the header sent as Authorization, so lookups in the log ignore
    // case.
    EXPECT_EQ(log[0].header("authorization"), "Bearer " + token);
    EXPECT_EQ(log[0].header("Content-Type"), "application/octet-stream");
    // The log keeps the status that was sent to the client, not the one the handler produced.
    EXPECT_EQ(log[0].status, 204);
}

// Walks one sign-in through its stages: start, pending poll, approval, the poll that returns the
// session, and a last poll that finds nothing.
TEST(TestServiceSignIn, PollIsPendingUntilApprovedThenHandsOutOneSession) {
    TestService svc;
    svc.add_user("100000000000000001", "Ada");
    auto client = raw_client(svc);
    const auto start = client.Post("/auth/desktop?lang=zh-TW", "{}", "application/json");
    ASSERT_TRUE(start);
    const auto started = Json::parse(start->body);
    EXPECT_TRUE(started.at("url").get<std::string>().starts_with(svc.base_url() + "/auth/discord?"));
    // The secret from the start answer is what links each poll to this sign-in, so the same body
    // is reused for all three polls.
    const std::string poll = Json{{"secret", started.at("secret")}}.dump();
    ASSERT_EQ(svc.sign_ins().size(), 1u);
    EXPECT_EQ(svc.sign_ins()[0].lang, "zh-TW");

    auto answer = client.Post("/auth/desktop/poll", poll, "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(Json::parse(answer->body), Json({{"status", "pending"}}));
    // Approval takes the id of a user added earlier. The next poll then carries that user's id and
    // name along with a token.
    ASSERT_TRUE(svc.approve_sign_in("100000000000000001"));
    answer = client.Post("/auth/desktop/poll", poll, "application/json");
    ASSERT_TRUE(answer);
    const auto session = Json::parse(answer->body);
    EXPECT_EQ(session.at("user"), Json({{"id", "100000000000000001"}, {"username", "Ada"}}));
    const auto token = session.at("token").get<std::string>();
    EXPECT_TRUE(svc.token_valid(token));
    answer = client.Post("/auth/desktop/poll", poll, "application/json");
    ASSERT_TRUE(answer);
    // The session is handed out once: after that the secret is spent and the same poll gets 404.
    EXPECT_EQ(answer->status, 404);

    auto me = client.Get("/api/me", {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 200);
    // One extra character on a valid token must be enough to be refused, so the token is compared
    // as a whole.
    me = client.Get("/api/me", {{"Authorization", "Bearer " + token + "x"}});
    ASSERT_TRUE(me);
    EXPECT_EQ(me->status, 401);
}

TEST(TestServiceLifecycle, StoppingCutsADelayedAnswerShort) {
    // Held by pointer so that the service can be destroyed in the middle of the test, while a
    // request is still waiting for its answer.
    auto svc = std::make_unique<TestService>();
    svc->set_fault("/api/servers", Fault::slow(60s));
    // The client is built on this thread and moved into the task, so the task never touches the
    // service that is about to be destroyed. The lambda is mutable because Get changes the client.
    auto pending = std::async(std::launch::async, [client = raw_client(*svc)]() mutable {
        return static_cast<bool>(client.Get("/api/servers"));
    });
    while (svc->request_count("/api/servers") == 0) std::this_thread::sleep_for(5ms);
    // The loop above has already seen the request arrive, so the clock measures only the shutdown
    // with an answer still held back.
    const auto before = std::chrono::steady_clock::now();
    svc.reset();
    // The limit is half the 60-second delay: a shutdown that waited for the answer would overrun
    // it, while a slow machine still has room.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    // Waits for the client thread to end. Its result is not checked, since an answer that was cut
    // off is acceptable here.
    pending.get();
}

TEST(TestServiceLifecycle, ServesACataloguesWorthOfConnectionsAtOnce) {
    TestService svc;
    // The answers wait long enough for all 80 connections to be open at once, also where opening them
    // takes most of a second (80 threads and connections under Wine on a loaded machine).
    svc.set_fault("/dynamic.json", Fault::slow(3s));
    // Declared after the service, so on an early exit the futures, whose destructors wait for
    // their tasks, go first and no task outlives the service it refers to.
    std::vector<std::future<int>> answers;
    for (int i = 0; i < 80; ++i) {
        answers.push_back(std::async(std::launch::async, [&svc] {
            auto client = raw_client(svc);
            const auto res = client.Get("/dynamic.json");
            return res ? res->status : -1;
        }));
    }
    for (auto& answer : answers) EXPECT_EQ(answer.get(), 200);
    // Read after every answer has been collected, so the peak is final. It is kept per path, which
    // is why a path nobody requested stays at 0.
    EXPECT_EQ(svc.max_concurrent("/dynamic.json"), 80u);
    EXPECT_EQ(svc.max_concurrent("/api/servers"), 0u);
}

TEST(TestServiceLifecycle, AServiceStoppedAtOnceDoesNotHang) {
    // Each pass starts and destroys a service with no request in between. There is nothing to
    // assert: a hang would show as a test that does not end.
    for (int i = 0; i < 20; ++i) TestService svc;
}

TEST(TestServiceStudio, RolesDecideWhoMayChangeWhat) {
    struct Case {
        const char* name;
        std::string role;  // of the caller on "alpha"; "platform" for a platform administrator
        // Expected statuses, in order, for saving the server, saving its content, reading its
        // member list and uploading a logo.
        int save, content, members, logo;
    };
    const std::vector<Case> cases = {
        {"platform admin", "platform", 200, 200, 200, 200},
        {"owner", "owner", 200, 200, 200, 200},
        {"admin", "admin", 200, 200, 403, 200},
        {"editor", "editor", 403, 200, 403, 200},
        {"viewer", "viewer", 403, 403, 403, 403},
        {"stranger", "", 403, 403, 403, 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestService svc;
        auto server = test_service::make_server("alpha", "Alpha", svc.address());
        // A starting revision other than zero lets the checks below tell a raised revision from
        // one that was reset. The local copy keeps 4 throughout.
        server["revision"] = 4;
        svc.put_server(server);
        const std::string user = "100000000000000002";
        const auto token = svc.add_user(user, "Bo", c.role == "platform");
        if (c.role == "owner") svc.set_owner("alpha", user);
        // The stranger gets a valid token but no membership, so the refusals come from the missing
        // role and not from the sign-in.
        if (c.role == "admin" || c.role == "editor" || c.role == "viewer") svc.set_member("alpha", user, c.role);
        auto client = raw_client(svc);
        const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
        const auto status = [](const httplib::Result& r) { return r ? r->status : -1; };

        server["name"] = "Renamed";
        EXPECT_EQ(status(client.Put("/api/servers/alpha", auth, server.dump(), "application/json")), c.save);
        // Content must name the current revision. A successful save has moved it from 4 to 5,
        // while a refused one, such as the editor's, leaves it at 4.
        const Json content = {{"revision", c.save == 200 ? 5 : 4},
                              {"categories", {"General"}},
                              {"rules", Json::array()},
                              {"updates", Json::array()}};
        EXPECT_EQ(status(client.Put("/api/servers/alpha/content", auth, content.dump(), "application/json")),
                  c.content);
        EXPECT_EQ(status(client.Get("/api/servers/alpha/members", auth)), c.members);
        EXPECT_EQ(status(client.Put("/api/servers/alpha/logo", auth, test_service::images::webp(4, 4),
                                    "application/octet-stream")),
                  c.logo);
        const auto stored = *svc.server("alpha");
        EXPECT_EQ(stored.at("name"), c.save == 200 ? "Renamed" : "Alpha");
        // Each accepted change adds one. An owner ends at 4 + 1 + 1 + 1 = 7, an editor at 4 + 0 +
        // 1 + 1 = 6, and a viewer stays at 4.
        EXPECT_EQ(stored.at("revision"), 4 + (c.save == 200) + (c.content == 200) + (c.logo == 200));
        // A save with the revision it started from is refused once another change came first.
        if (c.save == 200) {
            // The local copy still says revision 4 while the stored one is at 7, so a role that
            // may save gets a conflict rather than a refusal.
            EXPECT_EQ(status(client.Put("/api/servers/alpha", auth, server.dump(), "application/json")), 409);
        }
    }
}

TEST(TestServiceStudio, AnEncodedSlashStaysInsideItsPathSegment) {
    TestService svc;
    svc.put_server(test_service::make_server("a/b", "Odd", svc.address()));
    // A second server whose id is the first segment of the other makes a mix-up visible: if the
    // slash were decoded before the path is split, the lookup would land on "a" instead of "a/b".
    svc.put_server(test_service::make_server("a", "Plain", svc.address()));
    svc.set_logo("a/b", "odd-logo", "image/webp");
    auto client = raw_client(svc);
    const auto res = client.Get("/api/servers/a%2Fb/logo");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "odd-logo");
    const auto log = svc.requests();
    // Read before the second request below, while the log holds a single entry. The target is kept
    // as sent, with its escape intact.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].target, "/api/servers/a%2Fb/logo");
    const auto plain = client.Get("/api/servers/a/b/logo");
    ASSERT_TRUE(plain);
    // A literal slash does separate segments, so this path must not reach the logo of "a/b".
    EXPECT_NE(plain->status, 200);
}

TEST(TestServiceImages, GeneratedImagesHaveTheFormsTheirNamesPromise) {
    // Reads the properties from the WebP header without decoding pixels. A failed assertion leaves
    // only this lambda, so the remaining images are still checked, and the features are not read
    // when they were never filled in.
    const auto check = [](const std::string& bytes, int width, int height, bool animated) {
        WebPBitstreamFeatures features;
        ASSERT_EQ(WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &features),
                  VP8_STATUS_OK);
        EXPECT_EQ(features.width, width);
        EXPECT_EQ(features.height, height);
        EXPECT_EQ(features.has_animation != 0, animated);
    };
    check(test_service::images::webp(600, 300), 600, 300, false);
    check(test_service::images::webp(33, 17, 0, 0xFFFFFF, true), 33, 17, false);
    check(test_service::images::animated_webp(40, 30), 40, 30, true);
    const auto zero = test_service::images::zero_sized_webp();
    // Starting at -1 keeps sizes that were never written from passing as positive. The image may
    // be rejected outright or reported with a zero side, and either outcome satisfies the check.
    int w = -1, h = -1;
    EXPECT_FALSE(WebPGetInfo(reinterpret_cast<const std::uint8_t*>(zero.data()), zero.size(), &w, &h) && w > 0 && h > 0);
    const auto png = test_service::images::png(20, 10);
    // Only the eight-byte PNG signature is compared. The explicit length takes exactly those bytes
    // from the literal.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
