// The framework's hashes: element identities across frames and the looks of painted primitives.
#pragma once

#include <cstdint>
#include <string_view>

namespace gui {

// splitmix64's finaliser over the pair: inputs that differ in one bit give unrelated values.
inline std::uint64_t hash_mix(std::uint64_t h, std::uint64_t v) {
    std::uint64_t x = h * 0x9E3779B97F4A7C15ull + v + 0x632BE59BD9B4E019ull;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// FNV-1a over the bytes.
inline std::uint64_t hash_text(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace gui
