// The signed update manifest. The first byte chooses what the rest is: a manifest's bytes checked as
// they come, or a payload that is signed here with the test key and then checked as sent, with one
// byte of the signature changed, or with the payload changed after signing. Only a correct signature
// over exactly the payload passes, and what passes meets the Release rules and the version order of
// a plain reference.
#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "model/records.h"
#include "support.h"
#include "updater/crypto.h"
#include "updater/updater.h"

namespace {

// The key pair of the first test vector of RFC 8032; the dev and test builds trust its public key.
struct TestKey {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
    TestKey() {
        constexpr std::string_view seed_hex = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
        unsigned char seed[crypto_sign_SEEDBYTES];
        if (sodium_init() < 0 ||
            sodium_hex2bin(seed, sizeof seed, seed_hex.data(), seed_hex.size(), nullptr, nullptr, nullptr) != 0) {
            std::abort();
        }
        crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed);
    }
};

const TestKey& test_key() {
    static const TestKey key;
    return key;
}

std::string sign(std::string_view payload) {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                         test_key().secret_key.data());
    return signature;
}

std::string base64url(std::string_view bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    text.resize(text.find('\0'));
    return text;
}

std::string envelope(std::string_view payload, std::string_view signature) {
    return "{\"payload\":\"" + base64url(payload) + "\",\"signature\":\"" + base64url(signature) + "\"}";
}

// The version rule read plainly: three dot-separated decimal parts, each "0" or 1 to 9 digits that
// do not start with 0.
std::optional<std::tuple<unsigned long, unsigned long, unsigned long>> reference_version(std::string_view text) {
    std::array<unsigned long, 3> parts{};
    std::size_t part = 0;
    std::string digits;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (part >= 3 || digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) {
                return std::nullopt;
            }
            parts[part++] = std::stoul(digits);
            digits.clear();
        } else if (text[i] >= '0' && text[i] <= '9') {
            digits += text[i];
        } else {
            return std::nullopt;
        }
    }
    if (part != 3) return std::nullopt;
    return std::tuple{parts[0], parts[1], parts[2]};
}

constexpr std::string_view installed = "0.2.0";

// What a manifest that `read_manifest` passed must satisfy: it was signed with the test key over
// exactly its payload, and the Release meets the rules and is newer than the installed version.
void check_passed(std::string_view body, const std::optional<model::Release>& release) {
    const auto sent = model::Envelope::from_json_bytes(body);
    FUZZ_CHECK(sent.has_value(), body);
    const auto payload = updater::decode_base64url(sent->payload);
    const auto signature = updater::decode_base64url(sent->signature);
    FUZZ_CHECK(payload && signature, body);
    // Ed25519 signatures are deterministic: the one valid signature is the one the key makes.
    FUZZ_CHECK(*signature == sign(*payload), body);
    const auto read = model::Release::from_json_bytes(*payload);
    FUZZ_CHECK(read.has_value(), *payload);
    FUZZ_CHECK(updater::check_release(*read).has_value(), *payload);
    const auto published = reference_version(read->version);
    FUZZ_CHECK(published.has_value(), read->version);
    const bool newer = *published > *reference_version(installed);
    FUZZ_CHECK(release.has_value() == newer, read->version);
    if (release) FUZZ_CHECK(*release == *read, *payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(fuzz::bytes_of(data, size));
    updater::PublicKey key{};
    std::copy(test_key().public_key.begin(), test_key().public_key.end(), key.begin());
    const std::size_t mode = input.choice(4);
    const std::string payload(input.rest());

    // The version rule itself on the payload's text, whatever the mode.
    const auto parsed = updater::parse_version(payload);
    const auto reference = reference_version(payload);
    FUZZ_CHECK(parsed.has_value() == reference.has_value(), payload);
    if (parsed) {
        const auto [major, minor, patch] = *parsed;
        FUZZ_CHECK(*reference == std::tuple(major, minor, patch), payload);
    }

    std::string body;
    switch (mode) {
    case 0: body = payload; break;
    case 1: body = envelope(payload, sign(payload)); break;
    case 2: {
        std::string signature = sign(payload);
        const std::size_t at = payload.empty() ? 0 : static_cast<unsigned char>(payload.back()) % signature.size();
        signature[at] = static_cast<char>(signature[at] ^ (1 << (payload.size() % 8)));
        body = envelope(payload, signature);
        break;
    }
    default: body = envelope(payload + (payload.empty() ? "x" : payload.substr(0, 1)), sign(payload)); break;
    }
    const auto result = updater::read_manifest(body, key, installed);
    if (result) check_passed(body, *result);
    if (mode == 2 || mode == 3) FUZZ_CHECK(!result.has_value(), body);
    if (mode == 1) {
        // Correctly signed: only the Release or its rules can refuse it.
        const auto read = model::Release::from_json_bytes(payload);
        const bool acceptable = read && updater::check_release(*read) && reference_version(read->version);
        FUZZ_CHECK(result.has_value() == acceptable, result ? payload : result.error().message());
    }
    return 0;
}
