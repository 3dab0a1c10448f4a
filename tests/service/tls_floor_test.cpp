// The HTTP layer sets its own TLS floor: with OpenSSL's configuration lowered to TLS 1.0 (this suite
// runs with OPENSSL_CONF pointing at such a file), a server that speaks at most TLS 1.1 is refused
// during the handshake, before its certificate is even looked at.
#include "service/http.h"

#include <gtest/gtest.h>

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "certificates.h"
#include "test_support.h"

namespace {

struct Case {
    const char* name;
    int highest_version;
    bool refused_in_handshake;
};

// Whether OpenSSL with nothing set but what its configuration says completes a handshake with the
// server on `port`: so the configuration in effect lets the server's version through, and a refusal
// is the HTTP layer's own.
bool configured_openssl_shakes_hands(int port) {
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!context) return false;
    const std::unique_ptr<BIO, decltype(&BIO_free_all)> connection(BIO_new_ssl_connect(context.get()), BIO_free_all);
    if (!connection) return false;
    const std::string address = "127.0.0.1:" + std::to_string(port);
    BIO_set_conn_hostname(connection.get(), address.c_str());
    return BIO_do_handshake(connection.get()) == 1;
}

TEST(HttpTlsFloor, RefusesServersBelowTls12WhateverOpenSslIsConfiguredToAllow) {
    ASSERT_NE(std::getenv("OPENSSL_CONF"), nullptr) << "run through CTest, which names the lowered configuration";
    test_support::TempDir dir;
    const std::string cert = (dir.path() / "cert.pem").string();
    const std::string key = (dir.path() / "key.pem").string();
    const auto own = service_test::make_certificate("127.0.0.1", nullptr, true);
    ASSERT_TRUE(own.cert);
    ASSERT_TRUE(service_test::write_pem_files(own, cert, key));

    const Case cases[] = {
        {"TLS 1.0", TLS1_VERSION, true},
        {"TLS 1.1", TLS1_1_VERSION, true},
        // Reaches the certificate check, which refuses the server's own root.
        {"TLS 1.2", TLS1_2_VERSION, false},
        {"TLS 1.3", TLS1_3_VERSION, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::SSLServer server(cert.c_str(), key.c_str());
        ASSERT_TRUE(server.is_valid());
        SSL_CTX* context = server.ssl_context();
        SSL_CTX_set_security_level(context, 0);
        ASSERT_EQ(SSL_CTX_set_cipher_list(context, "DEFAULT@SECLEVEL=0"), 1);
        ASSERT_EQ(SSL_CTX_set_min_proto_version(context, TLS1_VERSION), 1);
        ASSERT_EQ(SSL_CTX_set_max_proto_version(context, c.highest_version), 1);
        server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
        const int port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        std::thread listener([&server] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(configured_openssl_shakes_hands(port)) << "the lowered configuration is not in effect";

        service::HttpRequest request;
        request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
        request.timeout = std::chrono::seconds(5);
        const auto outcome = service::http_send(request);
        server.stop();
        listener.join();

        ASSERT_FALSE(outcome.has_value()) << "status " << outcome->status;
        const std::string& message = outcome.error().message();
        EXPECT_EQ(message.find("certificate") == std::string::npos, c.refused_in_handshake) << message;
    }
}

}  // namespace
