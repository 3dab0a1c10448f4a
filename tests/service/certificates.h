// Certificates made on the spot for the TLS suites: roots of a test's own, leaves they sign, PEM
// files for a loopback server, and OpenSSL's own verdict on whether a bundle trusts a leaf.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

namespace service_test {

struct Certificate {
    std::shared_ptr<EVP_PKEY> key;
    std::shared_ptr<X509> cert;
};

// A P-256 certificate for `common_name` with the address 127.0.0.1, valid for an hour. Signed by
// `issuer`, or by itself when there is none; `ca` makes it a certificate authority. Null members
// when OpenSSL fails.
Certificate make_certificate(std::string_view common_name, const Certificate* issuer, bool ca);

std::string to_pem(const Certificate& certificate);

// Writes the certificate and its private key as PEM files.
bool write_pem_files(const Certificate& certificate, const std::string& cert_path, const std::string& key_path);

// Whether OpenSSL, trusting exactly the certificates of the PEM `bundle`, verifies `leaf`.
bool bundle_trusts(std::string_view bundle, const Certificate& leaf);

}  // namespace service_test
