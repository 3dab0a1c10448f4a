// TLS trusts only the compiled-in roots: a loopback server with a certificate of its own is refused,
// even when the environment names that certificate as a trusted bundle.
#include "service/http.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "embedded/ca_bundle.h"
#include "fixture.h"

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
    void operator()(X509* cert) const { X509_free(cert); }
};

// A self-signed P-256 certificate for 127.0.0.1 that may also act as its own CA, written as PEM files.
bool write_self_signed(const std::string& cert_path, const std::string& key_path) {
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, CertDeleter> cert(X509_new());
    if (!key || !cert) return false;
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (extension == nullptr) return false;
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return false;

    FILE* cert_file = std::fopen(cert_path.c_str(), "wb");
    FILE* key_file = std::fopen(key_path.c_str(), "wb");
    bool written = cert_file != nullptr && key_file != nullptr && PEM_write_X509(cert_file, cert.get()) == 1 &&
                   PEM_write_PrivateKey(key_file, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (cert_file != nullptr) written = std::fclose(cert_file) == 0 && written;
    if (key_file != nullptr) written = std::fclose(key_file) == 0 && written;
    return written;
}

TEST(HttpTls, RefusesACertificateOutsideTheBuiltInRoots) {
    service_test::TempDir dir;
    const std::string cert = (dir.path() / "cert.pem").string();
    const std::string key = (dir.path() / "key.pem").string();
    ASSERT_TRUE(write_self_signed(cert, key));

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

TEST(HttpTls, CompilesInTheRootCertificates) {
    const auto bundle = embedded::ca_bundle(ORLO_CA_BUNDLE_NAME);
    ASSERT_TRUE(bundle.has_value());
    EXPECT_TRUE(bundle->starts_with("-----BEGIN CERTIFICATE-----") || bundle->starts_with("#"));
    EXPECT_GT(bundle->size(), 10'000u);
}

}  // namespace
