// Strict base64url, the update key and the Ed25519 check, pinned with the RFC 8032 test-1 vector.
#include "updater/crypto.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Pins the primitives under the update check: decoding of base64url and of the public key,
// signature verification, and the streamed digest. The tests call the functions directly, without
// a service, and are independent of one another. Decoders answer with an optional, where nullopt
// means refused. One published key and signature pair serves as the known good input, and the
// refusals are made by altering it.
constexpr std::string_view test1_public_key = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
// The signature of the empty message under the test-1 key.
constexpr std::string_view test1_signature_hex =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b";

// Reads two digits at a time. An odd last digit is left out, so "abc" would give the single byte
// 0xab, and std::stoi throws when a pair does not start with a hexadecimal digit.
std::string from_hex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        // std::stoi gives 0 to 255; the cast keeps the same eight bits where char is signed.
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// One byte string must have one accepted spelling. "AA" carries 12 bits, of which 8 make the byte
// and 4 must be zero; "AB" sets one of those 4 and is refused. A fifth character after a full
// group carries 6 bits, too few for a byte.
TEST(Base64url, DecodesOnlyTheOneCanonicalUnpaddedText) {
    struct Case {
        const char* name;
        std::string_view text;
        std::optional<std::string> bytes;
    };
    // Lengths are spelt out where a value contains NUL, because a plain literal would end at the
    // first one. "-_-_" is 62, 63, 62, 63, whose bits regroup into fb ff bf.
    const Case cases[] = {
        {"empty", "", std::string()},
        {"one byte", "AA", std::string(1, '\0')},
        {"two bytes", "AAA", std::string(2, '\0')},
        {"three bytes", "AAAA", std::string(3, '\0')},
        {"url-safe alphabet", "-_-_", std::string("\xfb\xff\xbf", 3)},
        {"text", "aGVsbG8", std::string("hello")},
        {"padding", "aGVsbG8=", std::nullopt},
        {"padding of a full group", "AA==", std::nullopt},
        {"standard alphabet plus", "+/+/", std::nullopt},
        {"lone last character", "AAAAA", std::nullopt},
        {"non-zero unused bits", "AB", std::nullopt},
        {"non-zero unused bits of two bytes", "AAB", std::nullopt},
        {"white space", "aGVs bG8", std::nullopt},
        {"line feed at the end", "aGVsbG8\n", std::nullopt},
        {"NUL inside", std::string_view("aG\0V", 4), std::nullopt},
        // Each of these decoded as "_" once: "ß" in UTF-8 would stand for "__".
        {"a byte above 0x7f", "A\xdf" "AA", std::nullopt},
        {"\"__\" spelt as \"ß\"", "-_\xc3\x9f", std::nullopt},
        {"the byte 0xff", "AAA\xff", std::nullopt},
        {"a byte of 0x80", "\x80\x80\x80\x80", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares optionals, so the empty text, which decodes to an empty string, is kept apart
        // from a refusal.
        EXPECT_EQ(updater::decode_base64url(c.text), c.bytes);
    }
}

TEST(PublicKey, AcceptsOnlySixtyFourHexDigitsOfAUsablePoint) {
    // The unaltered key has to pass first; otherwise the refusals below would prove nothing.
    EXPECT_TRUE(updater::decode_public_key(test1_public_key).has_value());
    const std::string key(test1_public_key);
    struct Case {
        const char* name;
        std::string hex;
    };
    // The rows with "zz" and with a space keep the length at 64, so only the characters can be the
    // reason. The last two are well-formed hexadecimal and fail as points: 01 followed by zeros is
    // the little-endian y = 1.
    const Case cases[] = {
        {"empty", ""},
        {"one digit short", key.substr(0, 63)},
        {"one digit more", key + "0"},
        {"one byte more", key + "00"},
        {"not hexadecimal", key.substr(0, 62) + "zz"},
        {"white space", " " + key.substr(1)},
        {"small-order point (the identity)", "01" + std::string(62, '0')},
        {"not a point of the group", "02" + std::string(62, '0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(updater::decode_public_key(c.hex).has_value());
    }
}

TEST(Signature, VerifiesTheVectorAndRefusesEveryAlteration) {
    const auto key = updater::decode_public_key(test1_public_key);
    // The key is dereferenced in the checks below, so the test ends here if it did not decode.
    ASSERT_TRUE(key);
    const std::string signature = from_hex(test1_signature_hex);
    EXPECT_TRUE(updater::verify_signature(signature, "", *key));

    // The message is one NUL byte instead of none, so the length of the message has to count.
    EXPECT_FALSE(updater::verify_signature(signature, std::string(1, '\0'), *key)) << "another message";
    std::string flipped = signature;
    // The first 32 of the 64 bytes are R and the rest is S, so byte 10 lies in R.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(updater::verify_signature(flipped, "", *key)) << "one bit of R changed";
    EXPECT_FALSE(updater::verify_signature(signature.substr(0, 63), "", *key)) << "63 bytes";
    // Adding the character appends a real NUL byte, so a check that ignored the extra length would
    // still accept the first 64.
    EXPECT_FALSE(updater::verify_signature(signature + '\0', "", *key)) << "65 bytes";
    // The same signature with S + L: it meets the RFC 8032 equation but its scalar is not canonical.
    const std::string malleated = from_hex(
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901554c8c7872aa064e049dbb3013fbf29380d25bf5f0595"
        "bbe24655141438e7a101b");
    EXPECT_FALSE(updater::verify_signature(malleated, "", *key)) << "non-canonical scalar";
}

// Feeds "abc" as "a", nothing and "bc", so cutting the input differently, or passing an empty
// piece, must not change the digest. The first object is finished without any update and gives the
// digest of no bytes.
TEST(Sha256, StreamedPiecesGiveTheDigestOfTheWhole) {
    updater::Sha256 empty;
    EXPECT_EQ(empty.finish_hex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    updater::Sha256 pieces;
    pieces.update("a");
    pieces.update("");
    pieces.update("bc");
    EXPECT_EQ(pieces.finish_hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
