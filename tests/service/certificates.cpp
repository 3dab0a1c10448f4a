// Certificates for the TLS suites, built with OpenSSL.
#include "certificates.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <utility>

namespace service_test {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool add_extension(X509* cert, X509V3_CTX& context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) return false;
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

}  // namespace

Certificate make_certificate(std::string_view common_name, const Certificate* issuer, bool ca) {
    std::shared_ptr<EVP_PKEY> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::shared_ptr<X509> cert(X509_new(), X509_free);
    if (!key || !cert) return {};
    static long serial = 1;
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    const std::string cn(common_name);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    X509* issuer_cert = issuer != nullptr ? issuer->cert.get() : cert.get();
    EVP_PKEY* issuer_key = issuer != nullptr ? issuer->key.get() : key.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer_cert));
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer_cert, cert.get(), nullptr, nullptr, 0);
    if (!add_extension(cert.get(), context, NID_subject_alt_name, "IP:127.0.0.1") ||
        !add_extension(cert.get(), context, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE") ||
        (ca && !add_extension(cert.get(), context, NID_key_usage, "critical,digitalSignature,keyCertSign,cRLSign"))) {
        return {};
    }
    if (X509_sign(cert.get(), issuer_key, EVP_sha256()) == 0) return {};
    return {std::move(key), std::move(cert)};
}

std::string to_pem(const Certificate& certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_X509(bio.get(), certificate.cert.get()) != 1) return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

bool write_pem_files(const Certificate& certificate, const std::string& cert_path, const std::string& key_path) {
    std::unique_ptr<std::FILE, FileCloser> cert_file(std::fopen(cert_path.c_str(), "wb"));
    std::unique_ptr<std::FILE, FileCloser> key_file(std::fopen(key_path.c_str(), "wb"));
    if (!cert_file || !key_file) return false;
    const bool written = PEM_write_X509(cert_file.get(), certificate.cert.get()) == 1 &&
                         PEM_write_PrivateKey(key_file.get(), certificate.key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(cert_file.release()) == 0 && std::fclose(key_file.release()) == 0 && written;
}

bool bundle_trusts(std::string_view bundle, const Certificate& leaf) {
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bundle.data(), static_cast<int>(bundle.size())), BIO_free);
    if (!store || !bio) return false;
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store.get(), cert);
        X509_free(cert);
    }
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.cert.get(), nullptr) != 1) return false;
    return X509_verify_cert(context.get()) == 1;
}

}  // namespace service_test
