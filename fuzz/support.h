// What every fuzz target shares: the check that reports a broken invariant as a crash (so libFuzzer
// keeps the input and the replay test fails), and a reader that takes the input apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void broken(const char* invariant, const char* file, int line, std::string_view detail) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, invariant);
    if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// The input as bytes.
inline std::string_view bytes_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Takes an input apart from the front: single bytes for choices and small numbers, and pieces of
// text up to a separator, so that a seed's text stays readable in the corpus file.
class Input {
public:
    explicit Input(std::string_view bytes) : rest_(bytes) {}

    bool empty() const { return rest_.empty(); }
    std::string_view rest() const { return rest_; }

    std::uint8_t byte() {
        if (rest_.empty()) return 0;
        const auto value = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return value;
    }
    // A choice among `count` (at least 1).
    std::size_t choice(std::size_t count) { return byte() % count; }
    std::uint32_t u32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return value;
    }
    // Text up to the next `separator` (which is consumed), or the rest.
    std::string_view piece(char separator = '\0') {
        const std::size_t end = rest_.find(separator);
        const std::string_view piece = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        return piece;
    }

private:
    std::string_view rest_;
};

}  // namespace fuzz

// Stops with the input kept when `condition` is false; `detail` is any text that helps to read why.
#define FUZZ_CHECK(condition, detail)                                                     \
    do {                                                                                  \
        if (!(condition)) ::fuzz::broken(#condition, __FILE__, __LINE__, (detail));       \
    } while (false)
