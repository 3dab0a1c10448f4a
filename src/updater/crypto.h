// The updater's cryptography on top of libsodium: strict base64url, the update key, the Ed25519
// check of a manifest and SHA-256 computed while a download streams.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace updater {

using PublicKey = std::array<unsigned char, 32>;

// The bytes of `text` in base64 with the URL-safe alphabet and no padding. None for any other
// character ("=", "+", "/", white space included), a length that leaves a lone character, or unused
// bits in the last character that are not zero, so every byte string has exactly one accepted text.
std::optional<std::string> decode_base64url(std::string_view text);

// The key of 64 hexadecimal digits, which must be an Ed25519 point fit to verify with (canonical,
// on the curve, not of small order); otherwise an error saying which of these failed.
core::Result<PublicKey> decode_public_key(std::string_view hex);

// Whether `signature` (64 bytes) is the Ed25519 signature of exactly `message` under `key`, checked
// strictly: a non-canonical scalar and small-order points are refused.
bool verify_signature(std::string_view signature, std::string_view message, const PublicKey& key);

// SHA-256 fed piece by piece.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The digest as 64 lower-case hexadecimal digits; the state is used up.
    std::string finish_hex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace updater
