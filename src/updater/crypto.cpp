// Strict decoding, signature checks and digests for the updater, all through libsodium.
#include "updater/crypto.h"

#include <sodium.h>

namespace updater {

namespace {

// libsodium must be set up once before use; it is safe to ask from several threads.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool is_base64url_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::optional<std::string> decode_base64url(std::string_view text) {
    if (!sodium_ready()) return std::nullopt;
    // libsodium classifies a byte as a signed char, so bytes from 0x80 up would decode as "_" and a
    // second text would be accepted for the same bytes; only the alphabet itself gets that far.
    for (const char c : text) {
        if (!is_base64url_character(c)) return std::nullopt;
    }
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Without a list of characters to ignore, decoding stops at the first character outside the alphabet,
    // "=" included; only an end at the very end of the text means the whole text was base64url.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
        return std::nullopt;
    }
    if (end != text.data() + text.size()) return std::nullopt;
    bytes.resize(length);
    return bytes;
}

core::Result<PublicKey> decode_public_key(std::string_view hex) {
    if (!sodium_ready()) return core::fail("the cryptography library could not be initialised");
    PublicKey key{};
    if (hex.size() != key.size() * 2) return core::fail("the key is not 64 hexadecimal digits");
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, &end) != 0 ||
        length != key.size() || end != hex.data() + hex.size()) {
        return core::fail("the key is not 64 hexadecimal digits");
    }
    if (crypto_core_ed25519_is_valid_point(key.data()) != 1) return core::fail("the key is not a valid Ed25519 point");
    return key;
}

bool verify_signature(std::string_view signature, std::string_view message, const PublicKey& key) {
    if (!sodium_ready() || signature.size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       key.data()) == 0;
}

struct Sha256::State {
    crypto_hash_sha256_state sha;
};

Sha256::Sha256() : state_(std::make_unique<State>()) { crypto_hash_sha256_init(&state_->sha); }

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    crypto_hash_sha256_update(&state_->sha, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string Sha256::finish_hex() {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state_->sha, digest);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex, crypto_hash_sha256_BYTES * 2);
}

}  // namespace updater
