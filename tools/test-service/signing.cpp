// Signing and encoding helpers of the test service: Ed25519 under the RFC 8032 test-1 seed, base64url,
// SHA-256 and gzip, the pieces a signed update manifest and a compressed answer are made of.
#include "test-service/test_service.h"

#include <array>
#include <stdexcept>

#include <sodium.h>
#include <zlib.h>

namespace test_service {
namespace {

// The result is a static, so sodium_init() runs once even if several threads arrive together. It
// returns 1 when already initialised, which counts as success; a failure is remembered and later
// calls throw again.
void ensure_sodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key() {
    ensure_sodium();
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    std::size_t seed_len = 0;
    sodium_hex2bin(seed.data(), seed.size(), update_secret_seed_hex.data(), update_secret_seed_hex.size(),
                   nullptr, &seed_len, nullptr);
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};
    // libsodium's secret key is the 32-byte seed followed by the public key, so the pair has to be
    // derived before signing and pk itself can be dropped.
    crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
    return sk;
}

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::string sign_detached(std::string_view payload) {
    // Derived on the first call and shared afterwards. If secret_key() throws, the static stays
    // uninitialised and the next call tries again.
    static const auto sk = secret_key();
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr, bytes_of(payload),
                         payload.size(), sk.data());
    return signature;
}

std::string base64url(std::string_view bytes) {
    ensure_sodium();
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The macro counts the terminating NUL, which the resize below cuts off: a 64-byte signature
    // starts at 87 characters and ends at 86.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes_of(bytes), bytes.size(), variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::string envelope_json(std::string_view payload, std::string_view signature) {
    Json envelope;
    envelope["payload"] = base64url(payload);
    envelope["signature"] = base64url(signature);
    return envelope.dump();
}

// The signature covers the raw payload bytes, not their base64url text, so a verifier decodes
// first.
std::string signed_manifest(std::string_view payload) { return envelope_json(payload, sign_detached(payload)); }

std::string sha256_hex(std::string_view bytes) {
    ensure_sodium();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), bytes_of(bytes), bytes.size());
    // 32 digest bytes give 64 hex characters; the 65th place takes the NUL that sodium_bin2hex
    // writes, removed by pop_back.
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

std::string gzip(std::string_view bytes) {
    z_stream zs{};
    // 15 window bits + 16 asks zlib for the gzip wrapper rather than a bare zlib stream.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound reads the initialised stream to find the worst case. With that much room a
    // single Z_FINISH call can finish, so there is no output loop.
    std::string out(deflateBound(&zs, bytes.size()) + 32, '\0');
    zs.next_in = const_cast<Bytef*>(bytes_of(bytes));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

std::string gunzip(std::string_view bytes) {
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return {};
    zs.next_in = const_cast<Bytef*>(bytes_of(bytes));
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    std::array<char, 65536> buffer{};
    int rc = Z_OK;
    // Truncated input ends in Z_BUF_ERROR once inflate can make no progress. Only Z_STREAM_END
    // counts as success, so partial output is dropped.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
        zs.avail_out = static_cast<uInt>(buffer.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - zs.avail_out);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : std::string{};
}

Release Release::for_installer(std::string version, std::string_view installer) {
    Release release;
    // Built before version is moved from on the next line.
    release.filename = "orlo-launcher-" + version + ".exe";
    release.version = std::move(version);
    release.size = installer.size();
    release.sha256 = sha256_hex(installer);
    return release;
}

Json Release::to_json() const {
    Json j;
    // Insertion order is the order of the dumped text, and publish_release signs that text: moving
    // a line changes the signed bytes.
    j["version"] = version;
    j["filename"] = filename;
    j["size"] = size;
    j["sha256"] = sha256;
    j["channel"] = channel;
    j["target"] = target;
    return j;
}

}  // namespace test_service
