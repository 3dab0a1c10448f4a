// TLS trusts only the compiled-in roots: a loopback server with a certificate of its own is refused,
// even when the environment names that certificate as a trusted bundle.
#include "service/http.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <list>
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
    std::list<test_support::ScopedEnv> trusted;
    trusted.emplace_back("SSL_CERT_FILE", cert);
    trusted.emplace_back("SSL_CERT_DIR", dir.path().string());
    trusted.emplace_back("CURL_CA_BUNDLE", cert);

    service::HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
    request.timeout = std::chrono::seconds(5);
    const auto outcome = service::http_send(request);

    trusted.clear();
    server.stop();
    listener.join();

    ASSERT_FALSE(outcome.has_value()) << "status " << outcome->status;
    EXPECT_TRUE(outcome.error().message().starts_with(request.url + ": ")) << outcome.error().message();
    EXPECT_NE(outcome.error().message().find("certificate"), std::string::npos) << outcome.error().message();
}

TEST(HttpTls, CompilesInTheRootCertificates) {
    const auto bundle = embedded::ca_bundle(ORLO_CA_BUNDLE_NAME);
    ASSERT_TRUE(bundle.has_value());
    EXPECT_TRUE(bundle->starts_with("-----BEGIN CERTIFICATE-----") || bundle->starts_with("#"));
    EXPECT_GT(bundle->size(), 10'000u);
}

}  // namespace
