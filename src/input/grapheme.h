// Extended grapheme clusters of UAX #29 over UTF-8 text, including the Indic conjunct rule GB9c:
// the unit by which the caret of a text field moves and deletes.
#pragma once

#include <cstddef>
#include <string_view>

namespace input {

// The end of the cluster that starts at byte `start` of valid UTF-8 `text`; `start` must be a
// cluster start below the text's size. A cluster is context-free from its start, so nothing before
// `start` is looked at.
std::size_t cluster_end(std::string_view text, std::size_t start);

// The last cluster start strictly before `offset`; 0 when there is none. Both steps segment from a
// boundary near `offset` that holds whatever precedes it, so a step costs the clusters around the
// caret and not the text before it.
std::size_t previous_boundary(std::string_view text, std::size_t offset);
// The first cluster start strictly after `offset`; the text's size when there is none.
std::size_t next_boundary(std::string_view text, std::size_t offset);

namespace detail {

// The segmentation properties of one code point, as generated from the Unicode data.
enum class Gcb : unsigned char {
    Other, CR, LF, Control, Extend, ZWJ, Regional_Indicator, Prepend, SpacingMark, L, V, T, LV, LVT
};
enum class InCB : unsigned char { None, Linker, Consonant, Extend };

struct GraphemeProps {
    Gcb gcb;
    bool pictographic;  // Extended_Pictographic
    InCB incb;          // Indic_Conjunct_Break
};

GraphemeProps grapheme_props(char32_t c);

}  // namespace detail
}  // namespace input
