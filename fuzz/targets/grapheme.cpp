// Grapheme cluster boundaries over any valid UTF-8 text: every step lands on a character boundary,
// moves strictly and never past the end, and walking forward and backward visits the same stops.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/unicode.h"
#include "input/grapheme.h"
#include "support.h"

namespace {

bool on_char_boundary(std::string_view text, std::size_t offset) {
    return offset == text.size() || (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The neighbours are found by walking from the start, so long texts only slow the search down.
    const std::string text = core::from_utf8_lossy(fuzz::bytes_of(data, std::min<std::size_t>(size, 512)));
    std::vector<std::size_t> forward{0};
    while (forward.back() < text.size()) {
        const std::size_t at = forward.back();
        const std::size_t end = input::cluster_end(text, at);
        FUZZ_CHECK(end > at && end <= text.size() && on_char_boundary(text, end), std::to_string(at));
        FUZZ_CHECK(input::next_boundary(text, at) == end, std::to_string(at));
        forward.push_back(end);
    }
    std::vector<std::size_t> backward{text.size()};
    while (backward.back() > 0) {
        const std::size_t at = backward.back();
        const std::size_t start = input::previous_boundary(text, at);
        FUZZ_CHECK(start < at, std::to_string(at));
        backward.push_back(start);
    }
    FUZZ_CHECK(std::vector<std::size_t>(backward.rbegin(), backward.rend()) == forward, "the walks disagree");
    // From inside a cluster, the neighbours are the cluster's own ends.
    for (std::size_t i = 0; i + 1 < forward.size(); ++i) {
        for (std::size_t inside = forward[i] + 1; inside < forward[i + 1]; ++inside) {
            if (!on_char_boundary(text, inside)) continue;
            FUZZ_CHECK(input::next_boundary(text, inside) == forward[i + 1], std::to_string(inside));
            FUZZ_CHECK(input::previous_boundary(text, inside) == forward[i], std::to_string(inside));
        }
    }
    return 0;
}
