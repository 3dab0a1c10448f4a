// The cuts of a long line: the runs of one direction (ICU's bidirectional algorithm, only for text
// that may hold right-to-left characters), font runs, and content-chosen places inside both.
#include "gui/text_pieces.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "core/unicode.h"

namespace gui::detail {
namespace {

// A cut after a space is taken once a piece holds this much, with a chance of one in eight at each
// word; in text without a space for `spaceless_window` bytes with a chance of one in 256 at each
// character; and once a piece holds the most, at its last word or at the first place it may. Pieces
// are thus about 120 bytes of prose.
constexpr std::size_t min_piece = 64;
constexpr std::size_t max_piece = 1024;
constexpr std::size_t spaceless_window = 256;
constexpr std::uint64_t word_cut_mask = 7;
constexpr std::uint64_t other_cut_mask = 255;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t next_char(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && is_continuation(text[at])) ++at;
    return at;
}

std::size_t char_start(std::string_view text, std::size_t at) {
    while (at > 0 && is_continuation(text[at])) --at;
    return at;
}

// Whether the UTF-8 text may hold a character of right-to-left direction or a control that makes
// some: Hebrew to N'Ko, Samaritan to Arabic Extended, the presentation forms, the right-to-left
// scripts of the supplementary planes, RLM, RLE, RLO, RLI and FSI. Read from the bytes alone;
// erring towards yes costs only a run of the bidirectional algorithm.
bool may_hold_right_to_left(std::string_view text) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Eight bytes of ASCII at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, b + i, sizeof word);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const unsigned char c = b[i];
        if (c < 0xD6) continue;
        if (c <= 0xDF) return true;
        const unsigned char c1 = i + 1 < n ? b[i + 1] : 0, c2 = i + 2 < n ? b[i + 2] : 0;
        if (c == 0xE0 && c1 >= 0xA0 && c1 <= 0xA3) return true;
        if (c == 0xE2 && c1 == 0x80 && (c2 == 0x8F || c2 == 0xAB || c2 == 0xAE)) return true;
        if (c == 0xE2 && c1 == 0x81 && (c2 == 0xA7 || c2 == 0xA8)) return true;
        if (c == 0xEF && c1 >= 0xAC && c1 <= 0xBB) return true;
        if (c == 0xF0 && ((c1 == 0x90 && c2 >= 0xA0) || c1 == 0x9E)) return true;
    }
    return false;
}

// The runs of one embedding level in visual order, as byte ranges.
std::vector<PlannedPiece> direction_runs(std::string_view text) {
    if (!may_hold_right_to_left(text)) return {{0, text.size(), TextDirection::LeftToRight}};
    const std::u16string units = core::to_utf16(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_openSized(int32_t(units.size()), 0, &status), ubidi_close);
    if (U_SUCCESS(status))
        ubidi_setPara(bidi.get(), units.data(), int32_t(units.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi.get(), &status) : 0;
    if (U_FAILURE(status) || count <= 0) return {{0, text.size(), TextDirection::LeftToRight}};

    struct Unit {
        int32_t start, length;
        UBiDiDirection direction;
        bool embedded;
    };
    const UBiDiLevel paragraph_level = ubidi_getParaLevel(bidi.get());
    std::vector<Unit> visual;
    for (int32_t i = 0; i < count; ++i) {
        Unit u{};
        u.direction = ubidi_getVisualRun(bidi.get(), i, &u.start, &u.length);
        u.embedded = u.length > 0 && ubidi_getLevelAt(bidi.get(), u.start) != paragraph_level;
        visual.push_back(u);
    }
    // UTF-16 offsets to bytes in one walk over the text, in the order of the offsets.
    std::vector<int32_t> offsets;
    for (const Unit& u : visual) {
        offsets.push_back(u.start);
        offsets.push_back(u.start + u.length);
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<std::size_t> bytes(offsets.size());
    std::size_t byte = 0, unit = 0;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        while (unit < std::size_t(offsets[k]) && byte < text.size()) {
            const core::Decoded d = core::decode_at(text, byte);
            byte += d.length;
            unit += d.scalar > 0xFFFF ? 2 : 1;
        }
        bytes[k] = byte;
    }
    auto to_byte = [&](int32_t offset) {
        return bytes[std::size_t(std::lower_bound(offsets.begin(), offsets.end(), offset) - offsets.begin())];
    };
    std::vector<PlannedPiece> runs;
    for (const Unit& u : visual) {
        const PlannedPiece run{to_byte(u.start), to_byte(u.start + u.length),
                               u.direction == UBIDI_RTL ? TextDirection::RightToLeft : TextDirection::LeftToRight,
                               u.embedded};
        if (run.end > run.start) runs.push_back(run);
    }
    return runs;
}

std::uint64_t bytes_before(std::string_view text, std::size_t at) {
    std::uint64_t v = 0;
    const std::size_t from = at >= 8 ? at - 8 : 0;
    std::memcpy(&v, text.data() + from, at - from);
    // splitmix64's finaliser: every byte of the window moves every bit of the answer.
    v += 0x9E3779B97F4A7C15ull;
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

int gcb(char32_t c) { return u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK); }

bool is_jamo(int g) { return g == U_GCB_L || g == U_GCB_V || g == U_GCB_T || g == U_GCB_LV || g == U_GCB_LVT; }

// Whether a cut between `a` and `b` surely falls between two grapheme clusters, whatever surrounds
// them (the rules that look further back, GB9c, GB11 and GB12, are avoided with their whole class).
bool between_clusters(char32_t a, char32_t b) {
    if (a < 0x80 && b < 0x80) return !(a == '\r' && b == '\n');
    const int ga = gcb(a), gb = gcb(b);
    if (ga == U_GCB_CR && gb == U_GCB_LF) return false;
    if (gb == U_GCB_EXTEND || gb == U_GCB_ZWJ || gb == U_GCB_SPACING_MARK) return false;
    if (ga == U_GCB_PREPEND || ga == U_GCB_EXTEND || ga == U_GCB_ZWJ) return false;
    if (ga == U_GCB_REGIONAL_INDICATOR && gb == U_GCB_REGIONAL_INDICATOR) return false;
    return !(is_jamo(ga) && is_jamo(gb));
}

bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Whether the regional indicators from the cluster boundary `from` up to `p` pair up into flags, so
// that `p` falls between two flags.
bool regional_indicators_pair_up(std::string_view text, std::size_t from, std::size_t p) {
    std::size_t count = 0;
    for (std::size_t at = p; at > from;) {
        const std::size_t before = char_start(text, at - 1);
        if (!is_regional_indicator(core::decode_at(text, before).scalar)) break;
        ++count;
        at = before;
    }
    return count % 2 == 0;
}

// Whether glyphs on the two sides of a cut between `a` and `b` keep their shapes: neither joins its
// neighbour (Arabic, Syriac, N'Ko and the like change their letters' forms by their neighbours).
bool shapes_apart(char32_t a, char32_t b) {
    if (a < 0x80 && b < 0x80) return true;
    return u_getIntPropertyValue(UChar32(a), UCHAR_JOINING_TYPE) == U_JT_NON_JOINING &&
           u_getIntPropertyValue(UChar32(b), UCHAR_JOINING_TYPE) == U_JT_NON_JOINING;
}

// Cuts a range of one direction and one font into pieces, appended in text order. A cut falls
// after a space where it can: scripts such as Thai kern their letters across clusters, and text
// that has spaces is cut inside a word only where its pieces would otherwise grow past the most.
// With `resume`, it stops after the first cut that `resume` accepts and answers true.
bool cut_run(std::string_view text, PlannedPiece run, std::vector<PlannedPiece>& out,
             const std::function<bool(std::size_t)>* resume = nullptr) {
    std::size_t last = run.start;
    // Where a piece starting at `last` may end at the earliest.
    auto first_candidate = [&] {
        if (last + min_piece >= run.end) return run.end;
        return std::max(char_start(text, last + min_piece), next_char(text, last));
    };
    auto safe = [&](std::size_t p, bool word) {
        const char32_t a = core::decode_at(text, char_start(text, p - 1)).scalar;
        const char32_t b = core::decode_at(text, p).scalar;
        if (is_regional_indicator(a) && is_regional_indicator(b)) return regional_indicators_pair_up(text, last, p);
        return between_clusters(a, b) && (word || shapes_apart(a, b));
    };
    std::size_t p = first_candidate();
    // The last space before p, within the window that decides whether text counts as spaceless.
    auto last_space_before = [&](std::size_t at) -> std::optional<std::size_t> {
        for (std::size_t i = at; i > 0 && at - i < spaceless_window; --i)
            if (text[i - 1] == ' ') return i - 1;
        return std::nullopt;
    };
    std::optional<std::size_t> last_space = last_space_before(p);
    std::optional<std::size_t> word_candidate;
    auto cut = [&](std::size_t at) {
        out.push_back({last, at, run.direction, run.embedded});
        last = at;
        word_candidate.reset();
        p = first_candidate();
        last_space = last_space_before(p);
        return resume && (*resume)(at);
    };
    while (p < run.end) {
        if (text[p - 1] == ' ') last_space = p - 1;
        const bool word = text[p - 1] == ' ' && text[p] != ' ';
        const bool spaceless = !last_space || p - *last_space > spaceless_window;
        if (word || spaceless) {
            const bool chosen = (bytes_before(text, p) & (word ? word_cut_mask : other_cut_mask)) == 0;
            if ((chosen || word) && safe(p, word)) {
                if (chosen) {
                    if (cut(p)) return true;
                    continue;
                }
                word_candidate = p;
            }
        }
        if (p - last >= max_piece) {
            if (word_candidate) {
                if (cut(*word_candidate)) return true;
                continue;
            }
            if (safe(p, false)) {
                if (cut(p)) return true;
                continue;
            }
        }
        p = next_char(text, p);
        // While a space lies within the window behind, only the next word start may be cut at (or
        // the place where the text turns spaceless, or grows past the most): go there at once.
        if (!spaceless && p < run.end && text[p - 1] != ' ') {
            const void* space = std::memchr(text.data() + p, ' ', run.end - p);
            std::size_t to = space ? std::size_t(static_cast<const char*>(space) - text.data()) + 1 : run.end;
            to = std::min({to, *last_space + spaceless_window + 1, last + max_piece, run.end});
            while (to < run.end && is_continuation(text[to])) ++to;
            p = std::max(p, to);
        }
    }
    out.push_back({last, run.end, run.direction, run.embedded});
    return false;
}

}  // namespace

bool is_plain_line(std::string_view text, std::span<const FontRun> runs) {
    return runs.size() <= 1 && !may_hold_right_to_left(text);
}

PartialPlan plan_from(std::string_view text, std::size_t from, const std::function<bool(std::size_t)>& resume) {
    PartialPlan plan;
    plan.resumed = cut_run(text, {from, text.size(), TextDirection::LeftToRight, false}, plan.pieces, &resume);
    return plan;
}

std::vector<PlannedPiece> plan_pieces(std::string_view text, std::span<const FontRun> runs) {
    // Font runs cut the text first; a run of one direction never crosses one.
    std::vector<std::size_t> font_cuts;
    std::size_t at = 0;
    for (const FontRun& r : runs) {
        at = std::min(text.size(), at + r.len);
        if (at < text.size()) font_cuts.push_back(at);
    }
    std::vector<PlannedPiece> pieces;
    for (const PlannedPiece& run : direction_runs(text)) {
        std::vector<PlannedPiece> in_run;
        std::size_t from = run.start;
        for (std::size_t cut : font_cuts) {
            if (cut <= from || cut >= run.end) continue;
            cut_run(text, {from, cut, run.direction, run.embedded}, in_run);
            from = cut;
        }
        cut_run(text, {from, run.end, run.direction, run.embedded}, in_run);
        // A right-to-left run shows its pieces from its end to its start.
        if (run.direction == TextDirection::RightToLeft) std::reverse(in_run.begin(), in_run.end());
        pieces.insert(pieces.end(), in_run.begin(), in_run.end());
    }
    return pieces;
}

}  // namespace gui::detail
