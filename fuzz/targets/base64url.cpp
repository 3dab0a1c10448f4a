// Strict base64url: the decoder agrees with a plain decoder of the URL-safe alphabet, and every byte
// string has exactly one accepted text (the decoded bytes encode back to the very text).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support.h"
#include "updater/crypto.h"

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes) {
    std::string text;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : bytes) {
        bits = bits << 8 | static_cast<unsigned char>(c);
        count += 8;
        while (count >= 6) {
            count -= 6;
            text += alphabet[(bits >> count) & 63];
        }
    }
    if (count > 0) text += alphabet[(bits << (6 - count)) & 63];
    return text;
}

// Decodes any text of the alphabet whose length leaves no lone character, ignoring unused bits.
std::optional<std::string> loose_decode(std::string_view text) {
    if (text.size() % 4 == 1) return std::nullopt;
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const std::size_t value = alphabet.find(c);
        if (value == std::string_view::npos) return std::nullopt;
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);
    const auto decoded = updater::decode_base64url(input);
    const auto loose = loose_decode(input);
    if (decoded) {
        FUZZ_CHECK(loose.has_value() && *loose == *decoded, input);
        FUZZ_CHECK(encode(*decoded) == input, input);
    } else if (loose) {
        // Refused only for unused bits that are not zero: then it is not the canonical text.
        FUZZ_CHECK(encode(*loose) != input, input);
    }
    // The input's bytes as a byte string have their one text, which decodes back.
    const auto round = updater::decode_base64url(encode(input));
    FUZZ_CHECK(round.has_value() && *round == input, encode(input));
    return 0;
}
