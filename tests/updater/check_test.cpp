// The update check end to end against the test service: statuses, the manifest cap, the envelope's
// encoding and signature, the Release rules and the version comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "fixture.h"
#include "test-service/test_service.h"
#include "updater/updater.h"

namespace {

namespace ts = test_service;

// Runs updater::check_for_update against an in-process test service and pins what it answers: an
// offered release, no update, or an error message. A test puts a manifest or a fault on the
// service, calls the check through the UpdateCheck fixture, and compares the outcome, often as one
// string from error_of. Table-driven tests reuse one service for their rows, so what a row sets
// stays until it is replaced or cleared. Read together, the expected messages also fix the order
// of the checks: base address and key before any request, then envelope, signature, published
// version, installed version and remaining fields.
constexpr std::string_view manifest_path = "/updates/stable/windows-x64/manifest.json";

// Builds the release from the same 17-byte script that the tests pass to publish_release, so the
// size and digest in the manifest describe the bytes that are served.
ts::Release release_of(std::string version) {
    return ts::Release::for_installer(std::move(version), "#!/bin/sh\nexit 0\n");
}

std::string payload_of(const ts::Release& release) { return release.to_json().dump(); }

// The test service's key, so that the suite does not depend on the key this build was given.
updater::CheckOptions options_for(std::string installed_version = "0.2.0") {
    // Fields not named here keep the defaults of CheckOptions, the timeout among them.
    return {.public_key = std::string(ts::update_public_key_hex), .installed_version = std::move(installed_version)};
}

// Holds a test service and the calls that the tests share. GoogleTest constructs a new fixture for
// each TEST_F, so manifests, faults and recorded requests do not pass from one test to the next,
// only from row to row inside a test.
class UpdateCheck : public ::testing::Test {
protected:
    core::Result<std::optional<model::Release>> check(updater::CheckOptions options = options_for()) {
        return updater::check_for_update(svc.base_url(), options);
    }
    // The message of the check's error, or a note that it did not fail.
    std::string error_of(updater::CheckOptions options = options_for()) {
        // Folds the three outcomes into one string so that a table can hold a single expected
        // column. A result with a release gives "offered 0.3.0", a result holding an empty
        // optional gives "no update", and a failure gives its message.
        const auto result = check(std::move(options));
        // The outer result must be tested before value() is read, because the inner optional
        // exists only when the check succeeded.
        if (result) return result.value() ? "offered " + result.value()->version : "no update";
        return result.error().message();
    }
    // Status errors begin with this full address, so the expected text has to be built at run time
    // from the service's base address.
    std::string manifest_url() const { return svc.base_url() + std::string(manifest_path); }

    ts::TestService svc;
};

// The fields are compared one by one with the published release, and the request log shows what
// was asked to get them.
TEST_F(UpdateCheck, OffersANewerSignedReleaseAsPublished) {
    const auto published = release_of("0.3.0");
    svc.publish_release(published, "#!/bin/sh\nexit 0\n");
    const auto result = check();
    // Both layers are asserted before the double dereference below: first that the check did not
    // fail, then that it found a release.
    ASSERT_TRUE(result) << result.error().full_text();
    ASSERT_TRUE(result->has_value());
    const model::Release& release = **result;
    EXPECT_EQ(release.version, "0.3.0");
    EXPECT_EQ(release.filename, "orlo-launcher-0.3.0.exe");
    EXPECT_EQ(release.size, published.size);
    EXPECT_EQ(release.sha256, published.sha256);
    EXPECT_EQ(release.channel, "stable");
    EXPECT_EQ(release.target, "windows-x64");

    const auto requests = svc.requests();
    // Exactly one request means the check reads the manifest alone and leaves the installer for
    // the install step.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, manifest_path);
    EXPECT_TRUE(requests[0].body.empty());
}

// A newer release is published first, so a check that went on despite the key would leave a
// request in the log.
TEST_F(UpdateCheck, ABuildWithoutAUsableKeyNeverAsks) {
    svc.publish_release(release_of("0.3.0"), "#!/bin/sh\nexit 0\n");
    // The three keys fail for different reasons: no text at all, 64 characters that are not
    // hexadecimal, and 64 good digits that encode the identity point, which has small order.
    for (const std::string& key : {std::string(), std::string(64, 'z'), "01" + std::string(62, '0')}) {
        SCOPED_TRACE(key);
        const auto result = check({.public_key = key});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), "Invalid update public key");
        // The expected error is rebuilt from invalid_key_error's message and the returned cause,
        // which ties the message to that function and leaves the wording of the cause open.
        EXPECT_EQ(result.error(), core::Error(updater::invalid_key_error().message(), *result.error().cause()));
    }
    // Counted after the loop, so it covers the three keys together.
    EXPECT_EQ(svc.requests().size(), 0u);
}

// The key itself is usable, so the failure moves on from the key message to the signature message.
TEST_F(UpdateCheck, ADifferentKeyRefusesTheSignature) {
    svc.publish_release(release_of("0.3.0"), "#!/bin/sh\nexit 0\n");
    // RFC 8032 test-2's public key: a valid point, but not the key that signed the manifest.
    EXPECT_EQ(error_of({.public_key = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"}),
              "Invalid update signature");
}

TEST_F(UpdateCheck, AnswersByStatus) {
    struct Case {
        const char* name;
        std::optional<ts::Fault> fault;  // none: no manifest is published
        std::string expected;
    };
    // A 404 means that nothing is published, with or without a body. The 403 and 500 rows name the
    // address and the code, while 204, 201 and the redirect get the general message. The 201 row
    // carries a valid manifest, which shows that a good body does not make up for a status other
    // than 200.
    const Case cases[] = {
        {"404", std::nullopt, "no update"},
        {"404 with a body", ts::Fault::error(404, "Not found"), "no update"},
        {"500", ts::Fault::error(500, "broken"), manifest_url() + ": status code 500"},
        {"403", ts::Fault::error(403, "no"), manifest_url() + ": status code 403"},
        {"204", ts::Fault::answer(204, "", std::nullopt), "Could not check for updates"},
        {"201 with a valid manifest", ts::Fault::answer(201, ts::signed_manifest(payload_of(release_of("0.3.0")))),
         "Could not check for updates"},
        {"redirect", ts::Fault::redirect(302, svc.base_url() + "/elsewhere"), "Could not check for updates"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.clear_faults();
        // Clearing the log keeps the count below to the requests of the current row.
        svc.clear_requests();
        // The row without a fault leaves the service with nothing published, and its own answer is
        // what is tested.
        if (c.fault) svc.set_fault({"GET", std::string(manifest_path)}, *c.fault);
        EXPECT_EQ(error_of(), c.expected);
        EXPECT_EQ(svc.request_count({"", "/elsewhere"}), 0u) << "redirects are not followed";
    }
}

TEST_F(UpdateCheck, RefusesABaseOutsideTheRuleBeforeAsking) {
    // No options are passed, so the key is the one the build was given, which may be empty. The
    // base address error is expected either way, so that rule has to be applied before the key is
    // looked at.
    const auto result = updater::check_for_update("http://example.com");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "API requires HTTPS, except localhost");
}

// Pins both sides of the limit: 16384 bytes are read and 16385 are refused with the same message
// as a malformed manifest.
TEST_F(UpdateCheck, ReadsAManifestOfSixteenKibibytesAndNoMore) {
    const std::string manifest = ts::signed_manifest(payload_of(release_of("0.3.0")));
    // The padding lengths below are unsigned subtractions. A manifest longer than the limit would
    // wrap them to a huge count, so the test stops here instead.
    ASSERT_LT(manifest.size(), 16384u);
    // White space after the document is allowed, so padding it out keeps it valid.
    svc.set_manifest_body(manifest + std::string(16384 - manifest.size(), ' '));
    EXPECT_EQ(error_of(), "offered 0.3.0");
    svc.set_manifest_body(manifest + std::string(16385 - manifest.size(), ' '));
    EXPECT_EQ(error_of(), "Invalid update manifest");
    // The cap counts decoded bytes.
    svc.set_manifest_body(manifest + std::string(16384 - manifest.size(), ' '));
    // The fault changes how the manifest is sent, not its text. After decoding the client again
    // holds 16384 bytes, the largest size that passes.
    svc.set_fault({"GET", std::string(manifest_path)}, ts::Fault::pass().gzipped());
    EXPECT_EQ(error_of(), "offered 0.3.0");
}

// The rows follow the path of the check: the JSON envelope, the encoding of the payload, the
// signature, and last the payload as a Release. The expected message tells which stage refused.
TEST_F(UpdateCheck, RefusesEnvelopesThatAreNotExactlySignedAndEncoded) {
    const std::string payload = payload_of(release_of("0.3.0"));
    const std::string signature = ts::sign_detached(payload);
    // Takes texts that are already encoded, so that a row can spoil the encoding of one part and
    // leave the other as signed.
    const auto envelope = [](std::string payload_text, std::string signature_text) {
        return ts::Json{{"payload", payload_text}, {"signature", signature_text}}.dump();
    };
    std::string changed_payload = payload;
    // Turns the first 0.3.0 into 1.3.0. The payload is still JSON of the same length, and the
    // signature error expected for it shows that the signature is judged before the fields are.
    changed_payload[changed_payload.find("0.3.0")] = '1';
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"as signed", envelope(ts::base64url(payload), ts::base64url(signature)), "offered 0.3.0"},
        {"not JSON", "payload", "Invalid update manifest"},
        {"no signature", ts::Json{{"payload", ts::base64url(payload)}}.dump(), "Invalid update manifest"},
        {"a second document", envelope(ts::base64url(payload), ts::base64url(signature)) + " {}",
         "Invalid update manifest"},
        {"payload with padding", envelope(ts::base64url(payload) + "=", ts::base64url(signature)),
         "Invalid update manifest"},
        {"payload in the standard alphabet", envelope(ts::base64url(payload) + "+", ts::base64url(signature)),
         "Invalid update manifest"},
        {"signature with padding", envelope(ts::base64url(payload), ts::base64url(signature) + "=="),
         "Invalid update signature"},
        {"signature of 63 bytes", envelope(ts::base64url(payload), ts::base64url(signature.substr(0, 63))),
         "Invalid update signature"},
        {"signature of 65 bytes", envelope(ts::base64url(payload), ts::base64url(signature + '\0')),
         "Invalid update signature"},
        {"payload changed by one byte", envelope(ts::base64url(changed_payload), ts::base64url(signature)),
         "Invalid update signature"},
        {"signed payload that is not a Release", ts::signed_manifest(R"({"version":"0.3.0"})"),
         "Invalid update manifest"},
        {"signed payload that is not JSON", ts::signed_manifest("0.3.0"), "Invalid update manifest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.set_manifest_body(c.body);
        EXPECT_EQ(error_of(), c.expected);
    }
}

// The payload is properly signed but gives the size as a string, so the failure comes from reading
// the Release and not from the envelope.
TEST_F(UpdateCheck, ParseFailuresCarryTheJsonErrorAsCause) {
    svc.set_manifest_body(ts::signed_manifest(R"({"version":"0.3.0","size":"1024"})"));
    const auto result = check();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Invalid update manifest");
    // Stops a missing cause from being dereferenced on the next line, which asks only that the
    // cause says something.
    ASSERT_NE(result.error().cause(), nullptr);
    EXPECT_FALSE(result.error().cause()->message().empty());
}

// One rule is broken per row. The first row changes the file name along with the version, so that
// the two still agree and the two-part version is the only thing left to refuse.
TEST_F(UpdateCheck, RefusesASignedReleaseThatBreaksAFieldRule) {
    struct Case {
        const char* name;
        std::function<void(ts::Release&)> change;
    };
    // The size rows lie at both ends: 0, and 268435457, which is one more than 256 * 1024 * 1024.
    const Case cases[] = {
        {"version of two parts", [](auto& r) { r.version = "0.3"; r.filename = "orlo-launcher-0.3.exe"; }},
        {"channel beta", [](auto& r) { r.channel = "beta"; }},
        {"target of another processor", [](auto& r) { r.target = "windows-arm64"; }},
        {"target in capitals", [](auto& r) { r.target = "WINDOWS-X64"; }},
        {"file name of another version", [](auto& r) { r.filename = "orlo-launcher-0.2.0.exe"; }},
        {"file name with a path", [](auto& r) { r.filename = "../../orlo-launcher-0.3.0.exe"; }},
        {"size 0", [](auto& r) { r.size = 0; }},
        {"size 268435457", [](auto& r) { r.size = 268435457; }},
        {"upper-case digest",
         [](auto& r) { std::transform(r.sha256.begin(), r.sha256.end(), r.sha256.begin(), ::toupper); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto release = release_of("0.3.0");
        c.change(release);
        // Signing happens after the change, so the signature holds and only the field rule can
        // cause the refusal.
        svc.set_manifest_body(ts::signed_manifest(payload_of(release)));
        EXPECT_EQ(error_of(), "Invalid update manifest");
    }
}

// Gives the check two faults at once to see which is reported. A bad published version wins over a
// bad installed one, and a bad installed version wins over a wrong channel.
TEST_F(UpdateCheck, ChecksTheInstalledVersionAfterThePublishedOne) {
    svc.set_manifest_body(ts::signed_manifest(payload_of(release_of("0.3.0"))));
    EXPECT_EQ(error_of(options_for("0.2")), "Invalid installed version");
    EXPECT_EQ(error_of(options_for("")), "Invalid installed version");
    auto bad = release_of("0.3.0");
    // Only the version is altered; both it and the installed "0.2" are now malformed, and the
    // published one must be named.
    bad.version = "v0.3.0";
    svc.set_manifest_body(ts::signed_manifest(payload_of(bad)));
    EXPECT_EQ(error_of(options_for("0.2")), "Invalid update manifest");
    // The installed version comes before the other field rules.
    bad = release_of("0.3.0");
    bad.channel = "beta";
    svc.set_manifest_body(ts::signed_manifest(payload_of(bad)));
    EXPECT_EQ(error_of(options_for("0.2")), "Invalid installed version");
}

// Equal and older versions give no update. The parts have to be compared as numbers: 0.10.0 is
// newer than 0.9.9, though as text "0.10.0" sorts before "0.9.9".
TEST_F(UpdateCheck, OffersOnlyAStrictlyNewerVersion) {
    struct Case {
        std::string published;
        std::string installed;
        bool offered;
    };
    const Case cases[] = {
        {"0.2.0", "0.2.0", false}, {"0.2.1", "0.2.0", true},  {"0.3.0", "0.2.0", true},
        {"1.0.0", "0.2.0", true},  {"0.1.9", "0.2.0", false}, {"0.10.0", "0.9.9", true},
        {"0.9.9", "0.10.0", false}, {"999999999.0.0", "0.2.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.published + " over " + c.installed);
        svc.publish_release(release_of(c.published), "#!/bin/sh\nexit 0\n");
        EXPECT_EQ(error_of(options_for(c.installed)), c.offered ? "offered " + c.published : "no update");
    }
}

TEST_F(UpdateCheck, TheBuildSettingsAreTheDefaults) {
    EXPECT_EQ(updater::INSTALLED_VERSION, "0.2.0");
    // Default-constructed on purpose, to see the values a caller gets without setting anything.
    const updater::CheckOptions options;
    EXPECT_EQ(options.public_key, updater::UPDATE_PUBLIC_KEY);
    EXPECT_EQ(options.installed_version, "0.2.0");
    EXPECT_EQ(options.timeout, std::chrono::seconds(10));

    svc.publish_release(release_of("0.3.0"), "#!/bin/sh\nexit 0\n");
    const auto result = updater::check_for_update(svc.base_url());
    // The outcome depends on the key compiled in. An empty key must be refused, and the test
    // service's own key must accept the manifest it signed. With another key neither branch runs,
    // and only the defaults above are checked.
    if (updater::UPDATE_PUBLIC_KEY.empty()) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), "Invalid update public key");
    } else if (updater::UPDATE_PUBLIC_KEY == ts::update_public_key_hex) {
        ASSERT_TRUE(result) << result.error().full_text();
        EXPECT_TRUE(result->has_value());
    }
}

}  // namespace
