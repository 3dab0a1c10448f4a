// SipHash (Aumasson and Bernstein) with a configurable number of compression and finalisation rounds.
#include "service/images.h"

#include <bit>

namespace service {

namespace {

// Computes a keyed 64-bit hash by mixing the key into four words, folding the input in eight bytes
// at a time and running further rounds before the words are joined by XOR. The state lives for one
// call, and both public functions use the same template with different round counts.
struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
};

template <int c_rounds, int d_rounds>
std::uint64_t siphash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
    SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
                k1 ^ 0x7465646279746573ull};
    const auto compress = [&s](std::uint64_t m) {
        s.v3 ^= m;
        for (int i = 0; i < c_rounds; ++i) s.round();
        s.v0 ^= m;
    };
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        std::uint64_t m = 0;
        // Shifts fix the byte order as little-endian on every machine, and no unaligned word is
        // read.
        for (int i = 0; i < 8; ++i) m |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
        compress(m);
    }
    // The top byte holds the length modulo 256, and at most 7 leftover bytes fit below it. For 13
    // bytes, whole is 8 and 5 are left. This word is compressed even when none are left, so empty
    // input is hashed too.
    std::uint64_t last = std::uint64_t{bytes.size() & 0xFF} << 56;
    for (std::size_t i = whole; i < bytes.size(); ++i) {
        last |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (i - whole));
    }
    compress(last);
    s.v2 ^= 0xFF;
    for (int i = 0; i < d_rounds; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace

std::uint64_t siphash_1_3(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
    return siphash<1, 3>(bytes, k0, k1);
}

std::uint64_t siphash_2_4(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
    return siphash<2, 4>(bytes, k0, k1);
}

}  // namespace service
