// Grapheme cluster segmentation by the rules GB3 to GB999 of UAX #29 (Unicode 15.1), over property
// data generated into grapheme_table.inc from the Unicode 15.0 Character Database, with
// Indic_Conjunct_Break derived from it the way Unicode 15.1 defines that property.
#include "input/grapheme.h"

#include <algorithm>
#include <iterator>

#include "core/unicode.h"

namespace input {
namespace detail {
namespace {

struct Row {
    char32_t first;
    char32_t last;
    Gcb gcb;
    bool pictographic;
    InCB incb;
};

constexpr Row rows[] = {
#include "input/grapheme_table.inc"
};

}  // namespace

GraphemeProps grapheme_props(char32_t c) {
    const Row* row = std::upper_bound(std::begin(rows), std::end(rows), c,
                                      [](char32_t value, const Row& r) { return value < r.first; });
    --row;  // the rows cover every code point from 0, so there is always one at or before c
    return {row->gcb, row->pictographic, row->incb};
}

}  // namespace detail

namespace {

using detail::Gcb;
using detail::InCB;
using Props = detail::GraphemeProps;

Props props_of(char32_t c) {
    // Printable ASCII, the common case, needs no search.
    if (c >= 0x20 && c < 0x7F) return {Gcb::Other, false, InCB::None};
    return detail::grapheme_props(c);
}

bool is_control(Gcb g) { return g == Gcb::Control || g == Gcb::CR || g == Gcb::LF; }

// What a cluster has seen so far that rules GB9c, GB11 and GB12/GB13 look back at.
struct Context {
    // GB11: the cluster so far ends in ExtPict Extend*, or in ExtPict Extend* ZWJ.
    enum class Emoji { None, Pictographic, PictographicZwj } emoji = Emoji::None;
    // GB9c: the cluster so far ends in Consonant [Extend Linker]*, with or without a Linker in it.
    enum class Conjunct { None, Consonant, Linked } conjunct = Conjunct::None;
    // GB12/GB13: the number of regional indicators the cluster ends with.
    std::size_t regional = 0;

    void take(const Props& p) {
        if (p.pictographic) {
            emoji = Emoji::Pictographic;
        } else if (p.gcb == Gcb::Extend && emoji == Emoji::Pictographic) {
            // stays
        } else if (p.gcb == Gcb::ZWJ && emoji == Emoji::Pictographic) {
            emoji = Emoji::PictographicZwj;
        } else {
            emoji = Emoji::None;
        }

        if (p.incb == InCB::Consonant) {
            conjunct = Conjunct::Consonant;
        } else if (p.incb == InCB::Linker && conjunct != Conjunct::None) {
            conjunct = Conjunct::Linked;
        } else if (p.incb == InCB::Extend && conjunct != Conjunct::None) {
            // stays
        } else {
            conjunct = Conjunct::None;
        }

        regional = p.gcb == Gcb::Regional_Indicator ? regional + 1 : 0;
    }
};

// Whether the rules keep `next` in the cluster that ends with `prev` (and has seen `cx`).
bool joins(const Props& prev, const Props& next, const Context& cx) {
    const Gcb a = prev.gcb, b = next.gcb;
    if (a == Gcb::CR && b == Gcb::LF) return true;                                  // GB3
    if (is_control(a) || is_control(b)) return false;                               // GB4, GB5
    if (a == Gcb::L && (b == Gcb::L || b == Gcb::V || b == Gcb::LV || b == Gcb::LVT)) return true;  // GB6
    if ((a == Gcb::LV || a == Gcb::V) && (b == Gcb::V || b == Gcb::T)) return true;  // GB7
    if ((a == Gcb::LVT || a == Gcb::T) && b == Gcb::T) return true;                  // GB8
    if (b == Gcb::Extend || b == Gcb::ZWJ) return true;                              // GB9
    if (b == Gcb::SpacingMark) return true;                                          // GB9a
    if (a == Gcb::Prepend) return true;                                              // GB9b
    if (next.incb == InCB::Consonant && cx.conjunct == Context::Conjunct::Linked) return true;  // GB9c
    if (next.pictographic && cx.emoji == Context::Emoji::PictographicZwj) return true;  // GB11
    if (a == Gcb::Regional_Indicator && b == Gcb::Regional_Indicator) return cx.regional % 2 == 1;  // GB12, GB13
    return false;                                                                    // GB999
}

// Whether the rules break between `a` and `b` whatever came before `a`: GB9c, GB11 and GB12/GB13,
// the rules that look further back, cannot join them. A break there is a boundary of the text
// segmented from its start, and segmenting on from it gives the same clusters.
bool breaks_in_any_context(const Props& a, const Props& b) {
    if (a.gcb == Gcb::CR && b.gcb == Gcb::LF) return false;
    if (is_control(a.gcb) || is_control(b.gcb)) return true;
    if (joins(a, b, Context{})) return false;
    if (b.incb == InCB::Consonant && (a.incb == InCB::Linker || a.incb == InCB::Extend)) return false;
    if (b.pictographic && a.gcb == Gcb::ZWJ) return false;
    return !(a.gcb == Gcb::Regional_Indicator && b.gcb == Gcb::Regional_Indicator);
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the character that holds byte `at`.
std::size_t char_start(std::string_view text, std::size_t at) {
    while (at > 0 && is_continuation(text[at])) --at;
    return at;
}

// The nearest position at or before the character start `at` that is a boundary in any context,
// or 0. A caret step segments from there instead of from the start of the text, so that it costs
// the length of the clusters around the caret, not of the text before it.
std::size_t sure_boundary_at_or_before(std::string_view text, std::size_t at) {
    while (at > 0) {
        const std::size_t before = char_start(text, at - 1);
        if (breaks_in_any_context(props_of(core::decode_at(text, before).scalar),
                                  props_of(core::decode_at(text, at).scalar)))
            return at;
        at = before;
    }
    return 0;
}

}  // namespace

std::size_t cluster_end(std::string_view text, std::size_t start) {
    core::Decoded first = core::decode_at(text, start);
    Props prev = props_of(first.scalar);
    Context cx;
    cx.take(prev);
    std::size_t at = start + first.length;
    while (at < text.size()) {
        const core::Decoded d = core::decode_at(text, at);
        const Props next = props_of(d.scalar);
        if (!joins(prev, next, cx)) break;
        cx.take(next);
        prev = next;
        at += d.length;
    }
    return at;
}

std::size_t previous_boundary(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    if (offset == 0) return 0;
    std::size_t best = sure_boundary_at_or_before(text, char_start(text, offset - 1));
    for (std::size_t at = cluster_end(text, best); at < offset; at = cluster_end(text, at)) best = at;
    return best;
}

std::size_t next_boundary(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return text.size();
    std::size_t at = sure_boundary_at_or_before(text, char_start(text, offset));
    while (at <= offset) at = cluster_end(text, at);
    return std::min(at, text.size());
}

}  // namespace input
