// TLS trusts only the compiled-in roots: a loopback server with a certificate of its own is refused,
// even when the environment names that certificate as a trusted bundle; the roots are the public set
// of ca-certificates, never what the build machine added locally.
#include "service/http.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "certificates.h"
#include "embedded/ca_bundle.h"
#include "fixture.h"
#include "test_support.h"

namespace {

TEST(HttpTls, RefusesACertificateOutsideTheBuiltInRoots) {
    service_test::TempDir dir;
    const std::string cert = (dir.path() / "cert.pem").string();
    const std::string key = (dir.path() / "key.pem").string();
    const auto own = service_test::make_certificate("127.0.0.1", nullptr, true);
    ASSERT_TRUE(own.cert);
    ASSERT_TRUE(service_test::write_pem_files(own, cert, key));

    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listener([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // What OpenSSL and the curl tool would take as the trusted store.
    setenv("SSL_CERT_FILE", cert.c_str(), 1);
    setenv("SSL_CERT_DIR", dir.path().c_str(), 1);
    setenv("CURL_CA_BUNDLE", cert.c_str(), 1);

    service::HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
    request.timeout = std::chrono::seconds(5);
    const auto outcome = service::http_send(request);

    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
    unsetenv("CURL_CA_BUNDLE");
    server.stop();
    listener.join();

    ASSERT_FALSE(outcome.has_value()) << "status " << outcome->status;
    EXPECT_TRUE(outcome.error().message().starts_with(request.url + ": ")) << outcome.error().message();
    EXPECT_NE(outcome.error().message().find("certificate"), std::string::npos) << outcome.error().message();
}

// Runs the build's bundle script over a ca-certificates configuration and certificate folder.
std::optional<std::string> collect_roots(const std::filesystem::path& config, const std::filesystem::path& certificates,
                                         const std::filesystem::path& output) {
    const std::string command = std::string("'") + ORLO_CMAKE_COMMAND + "' -DCONFIG='" + config.string() +
                                "' -DCERTIFICATES='" + certificates.string() + "' -DOUTPUT='" + output.string() +
                                "' -P '" + ORLO_CA_SCRIPT + "'";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return test_support::read_file_if_exists(output);
}

TEST(RootCertificates, LeaveOutWhatWasAddedLocallyAndWhatTheConfigurationDeselects) {
    test_support::TempDir dir;
    const auto share = dir.path() / "usr/share/ca-certificates";
    const auto root = service_test::make_certificate("Public Root", nullptr, true);
    const auto deselected = service_test::make_certificate("Deselected Root", nullptr, true);
    const auto unlisted = service_test::make_certificate("Unlisted Root", nullptr, true);
    const auto other_package = service_test::make_certificate("Other Package Root", nullptr, true);
    const auto local = service_test::make_certificate("Company Interception CA", nullptr, true);
    for (const auto* made : {&root, &deselected, &unlisted, &other_package, &local}) ASSERT_TRUE(made->cert);
    test_support::write_file(share / "mozilla/Public_Root.crt", service_test::to_pem(root));
    test_support::write_file(share / "mozilla/Deselected_Root.crt", service_test::to_pem(deselected));
    test_support::write_file(share / "mozilla/Unlisted_Root.crt", service_test::to_pem(unlisted));
    test_support::write_file(share / "other/Other_Package_Root.crt", service_test::to_pem(other_package));
    // The build machine's owner added a root of their own, and the system's generated bundle holds it.
    test_support::write_file(dir.path() / "usr/local/share/ca-certificates/company.crt", service_test::to_pem(local));
    test_support::write_file(dir.path() / "etc/ssl/certs/ca-certificates.crt",
                             service_test::to_pem(root) + service_test::to_pem(other_package) + service_test::to_pem(local));
    const auto config = dir.path() / "etc/ca-certificates.conf";
    test_support::write_file(config,
                             "# line begins with ! is certificate filename to be deselected.\n"
                             "mozilla/Public_Root.crt\n"
                             "!mozilla/Deselected_Root.crt\n"
                             "other/Other_Package_Root.crt\n"
                             "mozilla/Removed_Since.crt\n");

    const auto bundle = collect_roots(config, share, dir.path() / "roots.pem");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(*bundle, service_test::to_pem(root));

    const auto trusted = service_test::make_certificate("127.0.0.1", &root, false);
    ASSERT_TRUE(trusted.cert);
    EXPECT_TRUE(service_test::bundle_trusts(*bundle, trusted));
    for (const auto* issuer : {&local, &deselected, &unlisted, &other_package}) {
        const auto leaf = service_test::make_certificate("127.0.0.1", issuer, false);
        ASSERT_TRUE(leaf.cert);
        EXPECT_FALSE(service_test::bundle_trusts(*bundle, leaf));
    }
}

TEST(RootCertificates, CompiledInAreThePublicSetOfTheBuildMachine) {
    test_support::TempDir dir;
    const auto bundle = collect_roots(ORLO_CA_CONFIG, ORLO_CA_CERTIFICATES, dir.path() / "roots.pem");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(embedded::ca_bundle(ORLO_CA_BUNDLE_NAME), *bundle);
}

TEST(HttpTls, CompilesInTheRootCertificates) {
    const auto bundle = embedded::ca_bundle(ORLO_CA_BUNDLE_NAME);
    ASSERT_TRUE(bundle.has_value());
    EXPECT_TRUE(bundle->starts_with("-----BEGIN CERTIFICATE-----") || bundle->starts_with("#"));
    EXPECT_GT(bundle->size(), 10'000u);
}

}  // namespace
