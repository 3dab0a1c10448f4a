// The text system's platform-independent half: glyph queries on whole and pieced lines, the caches of
// lines and paragraphs, shaping long lines in pieces, wrapping and truncation.
#include "gui/text.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "gui/text_pieces.h"

namespace gui {

namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // "…"
// Widths closer than this count as equal: layout sums floats in other orders than shaping does.
constexpr float width_slack = 0.01f;
// The widths a paragraph remembers having been wrapped at.
constexpr std::size_t remembered_wraps = 8;

void append_bytes(std::string& key, const void* data, std::size_t size) {
    key.append(static_cast<const char*>(data), size);
}

// Writes into `key` what tells a shaped line from any other: its text, size, fonts and direction.
void write_line_key(std::string& key, std::string_view text, float font_size, std::span<const FontRun> runs,
                    TextDirection direction) {
    key.clear();
    key.reserve(text.size() + 17 + runs.size() * 24);
    append_bytes(key, &font_size, sizeof font_size);
    key.push_back(char(direction));
    for (const auto& r : runs) {
        append_bytes(key, &r.len, sizeof r.len);
        append_bytes(key, &r.font.weight.value, sizeof r.font.weight.value);
        key.push_back(r.font.italic ? 'i' : 'n');
        key.append(r.font.family);
        key.push_back('\0');
    }
    key.push_back('\x01');
    key.append(text);
}

std::string line_key(std::string_view text, float font_size, std::span<const FontRun> runs, TextDirection direction) {
    std::string key;
    write_line_key(key, text, font_size, runs, direction);
    return key;
}

// Lets the cache of pieces be searched with a key in a buffer that is written again for each piece.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
struct KeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// Whether x never decreases along the glyphs of a line shaped whole.
bool glyphs_ascend(const LineLayout& layout) {
    float x = -std::numeric_limits<float>::infinity();
    for (const auto& run : layout.runs)
        for (const auto& g : run.glyphs) {
            if (g.x < x) return false;
            x = g.x;
        }
    return true;
}

}  // namespace

ShapedGlyph LinePiece::glyph(std::size_t ordinal) const {
    ShapedGlyph g = layout->glyph(ordinal);
    g.index += start;
    g.x = ordinal == 0 && lead_x ? *lead_x : g.x + x;
    return g;
}

std::size_t LineLayout::glyph_count() const {
    if (!pieces.empty()) return pieces.back().first_glyph + pieces.back().layout->glyph_count();
    std::size_t n = 0;
    for (const auto& run : runs) n += run.glyphs.size();
    return n;
}

ShapedGlyph LineLayout::glyph(std::size_t ordinal) const {
    if (!pieces.empty()) {
        auto it = std::upper_bound(pieces.begin(), pieces.end(), ordinal,
                                   [](std::size_t o, const LinePiece& p) { return o < p.first_glyph; });
        const LinePiece& p = *std::prev(it);
        return p.glyph(ordinal - p.first_glyph);
    }
    for (const auto& run : runs) {
        if (ordinal < run.glyphs.size()) return run.glyphs[ordinal];
        ordinal -= run.glyphs.size();
    }
    return {};
}

std::size_t LineLayout::first_glyph_from_index(std::size_t index) const {
    if (!pieces.empty()) {
        auto it = std::upper_bound(pieces.begin(), pieces.end(), index,
                                   [](std::size_t i, const LinePiece& p) { return i < p.start; });
        if (it == pieces.begin()) return 0;
        const LinePiece& p = *std::prev(it);
        return p.first_glyph + p.layout->first_glyph_from_index(index - p.start);
    }
    // Glyph indices grow along the line, within runs and from one run to the next.
    std::size_t before = 0;
    for (const auto& run : runs) {
        auto g = std::lower_bound(run.glyphs.begin(), run.glyphs.end(), index,
                                  [](const ShapedGlyph& glyph, std::size_t i) { return glyph.index < i; });
        if (g != run.glyphs.end()) return before + std::size_t(g - run.glyphs.begin());
        before += run.glyphs.size();
    }
    return before;
}

std::size_t LineLayout::first_glyph_from_x(float x, bool beyond) const {
    const std::size_t n = glyph_count();
    auto reached = [&](float gx) { return beyond ? gx > x : gx >= x; };
    if (!x_ascending) {
        for (std::size_t o = 0; o < n; ++o)
            if (reached(glyph(o).x)) return o;
        return n;
    }
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (reached(glyph(mid).x)) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

float LineLayout::x_for_index(std::size_t index) const {
    const std::size_t o = first_glyph_from_index(index);
    return o < glyph_count() ? glyph(o).x : width;
}

std::size_t LineLayout::closest_index_for_x(float x) const {
    const std::size_t o = first_glyph_from_x(x);
    std::size_t prev_index = 0;
    float prev_x = 0;
    if (o > 0) {
        const ShapedGlyph p = glyph(o - 1);
        prev_index = p.index;
        prev_x = p.x;
    }
    if (o < glyph_count()) {
        const ShapedGlyph g = glyph(o);
        return (g.x - x) < (x - prev_x) ? g.index : prev_index;
    }
    return (width - x) < (x - prev_x) ? len : prev_index;
}

struct PreparedParagraph::Wraps {
    struct Entry {
        float width;
        OverflowWrap overflow_wrap;
        std::shared_ptr<const WrappedParagraph> lines;
    };
    std::vector<Entry> entries;  // the most recently used first
};

struct TextSystem::Cache {
    template <typename T>
    struct Generations {
        std::unordered_map<std::string, T> current, previous;
        // The entry under `key` moved into this frame's generation, or null.
        T* find(const std::string& key) {
            if (auto it = current.find(key); it != current.end()) return &it->second;
            auto it = previous.find(key);
            if (it == previous.end()) return nullptr;
            T value = std::move(it->second);
            previous.erase(it);
            return &current.emplace(key, std::move(value)).first->second;
        }
        void rotate() {
            previous = std::move(current);
            current.clear();
        }
    };
    Generations<std::shared_ptr<const LineLayout>> lines;
    Generations<PreparedParagraph> paragraphs;
    // The pieces of long lines, for as long as a line holds them: an edit finds the pieces it left
    // alone here, also when the line they were shaped for was last drawn frames ago.
    std::unordered_map<std::string, std::weak_ptr<const LineLayout>, KeyHash, KeyEqual> pieces;
    std::size_t pieces_at_last_sweep = 0;
    std::string piece_key;
    // The last long plain line built (one font, left to right), which the next may be an edit of.
    struct LastPlain {
        std::string text;
        float font_size = 0;
        Font font;
        std::shared_ptr<const LineLayout> line;
    } last_plain;
};

TextSystem::TextSystem(std::unique_ptr<PlatformTextSystem> platform)
    : platform_(std::move(platform)), cache_(std::make_unique<Cache>()) {}
TextSystem::~TextSystem() = default;

std::shared_ptr<const LineLayout> TextSystem::layout_line(std::string_view text, float font_size,
                                                          std::span<const FontRun> runs) {
    std::string key = line_key(text, font_size, runs, TextDirection::Auto);
    if (auto* found = cache_->lines.find(key)) return *found;
    std::shared_ptr<const LineLayout> layout = text.size() <= detail::whole_line_bytes
                                                   ? cached_layout(text, font_size, runs, TextDirection::Auto)
                                                   : layout_in_pieces(text, font_size, runs);
    cache_->lines.current.emplace(std::move(key), layout);
    return layout;
}

std::shared_ptr<const LineLayout> TextSystem::cached_layout(std::string_view text, float font_size,
                                                            std::span<const FontRun> runs, TextDirection direction) {
    std::string& key = cache_->piece_key;
    write_line_key(key, text, font_size, runs, direction);
    auto found = cache_->pieces.find(std::string_view(key));
    if (found != cache_->pieces.end())
        if (auto alive = found->second.lock()) return alive;
    std::shared_ptr<LineLayout> layout = platform_->layout_line(text, font_size, runs, direction);
    layout->x_ascending = glyphs_ascend(*layout);
    if (found != cache_->pieces.end()) found->second = layout;
    else cache_->pieces.emplace(key, layout);
    return layout;
}

namespace {

// How many bytes two texts share at their start, compared a block at a time.
std::size_t common_prefix(std::string_view a, std::string_view b) {
    constexpr std::size_t block = 4096;
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at + block <= n && std::memcmp(a.data() + at, b.data() + at, block) == 0) at += block;
    while (at < n && a[at] == b[at]) ++at;
    return at;
}

std::size_t common_suffix(std::string_view a, std::string_view b, std::size_t most) {
    constexpr std::size_t block = 4096;
    std::size_t n = 0;
    while (n + block <= most &&
           std::memcmp(a.data() + a.size() - n - block, b.data() + b.size() - n - block, block) == 0)
        n += block;
    while (n < most && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return n;
}

// Places the pieces of a plain line, in text order and left to right, and takes the line's
// measures from them.
void place_plain_pieces(LineLayout& line) {
    float x = 0;
    std::size_t glyphs = 0;
    line.width = line.ascent = line.descent = 0;
    line.x_ascending = true;
    for (LinePiece& piece : line.pieces) {
        const LineLayout& l = *piece.layout;
        piece.x = x;
        piece.first_glyph = glyphs;
        piece.lead_x.reset();
        glyphs += l.glyph_count();
        line.width = x + l.width;
        x += l.advance;
        line.ascent = std::max(line.ascent, l.ascent);
        line.descent = std::max(line.descent, l.descent);
        line.x_ascending = line.x_ascending && l.x_ascending;
    }
    line.advance = x;
    line.end_x = line.width;
}

}  // namespace

std::shared_ptr<const LineLayout> TextSystem::layout_edited(std::string_view text, float font_size,
                                                            std::span<const FontRun> runs) {
    const Cache::LastPlain& last = cache_->last_plain;
    if (!last.line || last.font_size != font_size || runs.size() != 1 || !(runs.front().font == last.font)) return nullptr;
    const std::string_view old = last.text;
    const std::size_t prefix = common_prefix(old, text);
    const std::size_t suffix = common_suffix(old, text, std::min(old.size(), text.size()) - prefix);
    // Another line, not this one edited in one place.
    if (prefix + suffix < text.size() / 2) return nullptr;

    // The pieces that end well before the edit stay as they are: the bytes that chose their cuts
    // are the same. From the last of them the line is planned anew, until a cut meets one of the
    // old line's well after the edit; from there on the old pieces follow, moved by the edit.
    const std::vector<LinePiece>& before = last.line->pieces;
    auto end_of = [&](std::size_t i) { return i + 1 < before.size() ? before[i + 1].start : old.size(); };
    std::size_t kept = 0;
    while (kept < before.size() && end_of(kept) + detail::cut_reach <= prefix) ++kept;
    const std::size_t from = kept < before.size() ? before[kept].start : old.size();
    const std::ptrdiff_t moved = std::ptrdiff_t(text.size()) - std::ptrdiff_t(old.size());
    const std::size_t meets_from = text.size() - suffix + detail::cut_reach;
    std::size_t met = before.size();
    const detail::PartialPlan middle = detail::plan_from(text, from, [&](std::size_t cut) {
        if (cut < meets_from) return false;
        const std::size_t old_cut = std::size_t(std::ptrdiff_t(cut) - moved);
        auto it = std::lower_bound(before.begin(), before.end(), old_cut,
                                   [](const LinePiece& p, std::size_t c) { return p.start < c; });
        if (it == before.end() || it->start != old_cut) return false;
        met = std::size_t(it - before.begin());
        return true;
    });

    auto line = std::make_shared<LineLayout>();
    line->font_size = font_size;
    line->len = text.size();
    line->pieces.assign(before.begin(), before.begin() + std::ptrdiff_t(kept));
    for (const detail::PlannedPiece& planned : middle.pieces) {
        const FontRun run{planned.end - planned.start, runs.front().font};
        line->pieces.push_back({planned.start, 0, 0,
                                cached_layout(text.substr(planned.start, planned.end - planned.start), font_size,
                                              std::span(&run, 1), TextDirection::LeftToRight),
                                std::nullopt});
    }
    if (middle.resumed)
        for (std::size_t i = met; i < before.size(); ++i) {
            LinePiece piece = before[i];
            piece.start = std::size_t(std::ptrdiff_t(piece.start) + moved);
            line->pieces.push_back(std::move(piece));
        }
    place_plain_pieces(*line);
    return line;
}

std::shared_ptr<const LineLayout> TextSystem::layout_in_pieces(std::string_view text, float font_size,
                                                               std::span<const FontRun> runs) {
    const bool plain = detail::is_plain_line(text, runs);
    std::shared_ptr<const LineLayout> line = plain ? layout_edited(text, font_size, runs) : nullptr;
    if (!line) line = layout_in_planned_pieces(text, font_size, runs);
    if (plain) cache_->last_plain = {std::string(text), font_size, runs.empty() ? Font{} : runs.front().font, line};
    return line;
}

std::shared_ptr<const LineLayout> TextSystem::layout_in_planned_pieces(std::string_view text, float font_size,
                                                                       std::span<const FontRun> runs) {
    auto line = std::make_shared<LineLayout>();
    line->font_size = font_size;
    line->len = text.size();
    // Pieces come left to right; each takes the font runs over its bytes.
    std::vector<detail::PlannedPiece> plan = detail::plan_pieces(text, runs);
    std::vector<FontRun> piece_runs;
    float x = 0;
    for (const detail::PlannedPiece& planned : plan) {
        piece_runs.clear();
        std::size_t at = 0;
        for (const FontRun& r : runs) {
            const std::size_t from = std::max(at, planned.start), to = std::min(at + r.len, planned.end);
            if (to > from) piece_runs.push_back({to - from, r.font});
            at += r.len;
        }
        if (at < planned.end) piece_runs.push_back({planned.end - std::max(at, planned.start),
                                                    runs.empty() ? Font{} : runs.back().font});
        std::string_view piece_text = text.substr(planned.start, planned.end - planned.start);
        LinePiece piece{planned.start, x, 0, cached_layout(piece_text, font_size, piece_runs, planned.direction),
                        std::nullopt};
        // Each piece starts where the one before moved the pen; the line covers the last one whole.
        line->width = x + piece.layout->width;
        x += piece.layout->advance;
        line->ascent = std::max(line->ascent, piece.layout->ascent);
        line->descent = std::max(line->descent, piece.layout->descent);
        line->x_ascending = line->x_ascending && planned.direction == TextDirection::LeftToRight &&
                            piece.layout->x_ascending;
        line->pieces.push_back(std::move(piece));
    }
    line->advance = x;
    // Text order from here on; the plan keeps what each piece is.
    std::vector<std::size_t> order(plan.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return plan[a].start < plan[b].start; });
    std::vector<LinePiece> in_text_order;
    in_text_order.reserve(order.size());
    for (std::size_t i : order) in_text_order.push_back(std::move(line->pieces[i]));
    line->pieces = std::move(in_text_order);
    std::size_t glyphs = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        LinePiece& piece = line->pieces[k];
        piece.first_glyph = glyphs;
        glyphs += piece.layout->glyph_count();
        if (k == 0 || !plan[order[k]].embedded || plan[order[k - 1]].embedded) continue;
        const LinePiece& before = line->pieces[k - 1];
        const bool ltr = plan[order[k - 1]].direction == TextDirection::LeftToRight;
        piece.lead_x = before.x + (ltr ? before.layout->advance : before.layout->end_x);
    }
    if (!line->pieces.empty()) line->end_x = line->pieces.back().x + line->pieces.back().layout->end_x;
    return line;
}

ShapedLine TextSystem::shape_line(std::string_view text, float font_size, std::span<const TextRun> runs) {
    std::vector<FontRun> font_runs;
    font_runs.reserve(runs.size());
    std::size_t covered = 0;
    for (const auto& r : runs) {
        std::size_t len = std::min(r.len, text.size() - covered);
        if (len == 0) continue;
        // Two neighbouring runs in the same font shape as one, so colours never change the glyphs.
        if (!font_runs.empty() && font_runs.back().font == r.font) font_runs.back().len += len;
        else font_runs.push_back({len, r.font});
        covered += len;
    }
    if (covered < text.size()) {
        Font last = runs.empty() ? Font{} : runs.back().font;
        if (!font_runs.empty() && font_runs.back().font == last) font_runs.back().len += text.size() - covered;
        else font_runs.push_back({text.size() - covered, last});
    }
    ShapedLine line;
    line.layout = layout_line(text, font_size, font_runs);
    line.text = std::string(text);
    line.runs.assign(runs.begin(), runs.end());
    return line;
}

std::vector<std::size_t> line_break_opportunities(std::string_view text) {
    std::vector<std::size_t> out;
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // Latin text breaks after each run of spaces, and after a hyphen between letters.
        for (std::size_t i = 1; i < text.size(); ++i) {
            bool after_space = text[i - 1] == ' ' && text[i] != ' ';
            bool after_hyphen = text[i - 1] == '-' && i >= 2 && std::isalnum(static_cast<unsigned char>(text[i - 2])) &&
                                std::isalnum(static_cast<unsigned char>(text[i]));
            if (after_space || after_hyphen) out.push_back(i);
        }
        out.push_back(text.size());
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    UBreakIterator* bi = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
    if (U_SUCCESS(status)) {
        ubrk_setUText(bi, ut, &status);
        for (int32_t p = ubrk_next(bi); p != UBRK_DONE && U_SUCCESS(status); p = ubrk_next(bi))
            out.push_back(static_cast<std::size_t>(p));
    }
    if (bi) ubrk_close(bi);
    if (ut) utext_close(ut);
    if (out.empty() || out.back() != text.size()) out.push_back(text.size());
    return out;
}

PreparedParagraph TextSystem::prepare_paragraph(std::string_view text, float font_size, const Font& font) {
    FontRun run{text.size(), font};
    std::string key = line_key(text, font_size, std::span(&run, 1), TextDirection::Auto);
    if (auto* found = cache_->paragraphs.find(key)) return *found;
    PreparedParagraph p;
    p.layout = layout_line(text, font_size, std::span(&run, 1));
    p.breaks = std::make_shared<const std::vector<std::size_t>>(line_break_opportunities(text));
    p.wraps = std::make_shared<PreparedParagraph::Wraps>();
    cache_->paragraphs.current.emplace(std::move(key), p);
    return p;
}

std::vector<WrappedLine> TextSystem::wrap_paragraph(std::string_view text, float font_size, const Font& font,
                                                    float wrap_width, OverflowWrap overflow_wrap) {
    return wrap(prepare_paragraph(text, font_size, font), text, wrap_width, overflow_wrap);
}

namespace {

// Reads a line's glyphs in line order from a place that mostly moves forward, as wrapping does: a
// step forward costs nothing, a jump a search.
class GlyphCursor {
public:
    explicit GlyphCursor(const LineLayout& line) : line_(line), count_(line.glyph_count()) {}

    bool done() const { return ordinal_ >= count_; }
    ShapedGlyph current() const {
        if (line_.pieces.empty()) return line_.glyph(ordinal_);
        const LinePiece& p = line_.pieces[piece_];
        return p.glyph(ordinal_ - p.first_glyph);
    }
    void step() {
        ++ordinal_;
        while (piece_ + 1 < line_.pieces.size() && ordinal_ >= line_.pieces[piece_ + 1].first_glyph) ++piece_;
    }
    // Moves to the first glyph whose byte index is at or after `index`.
    void seek(std::size_t index) {
        const bool behind = index < sought_;
        sought_ = index;
        for (int steps = 0; !behind && steps < 16; ++steps) {
            if (done() || current().index >= index) return;
            step();
        }
        locate(line_.first_glyph_from_index(index));
    }
    // The x of the first glyph at or after `index`; where the text ends, past its end.
    float x_at(std::size_t index) {
        if (index >= line_.len) return line_.end_x;
        seek(index);
        return done() ? line_.width : current().x;
    }

private:
    void locate(std::size_t ordinal) {
        ordinal_ = ordinal;
        if (line_.pieces.empty()) return;
        auto it = std::upper_bound(line_.pieces.begin(), line_.pieces.end(), ordinal,
                                   [](std::size_t o, const LinePiece& p) { return o < p.first_glyph; });
        piece_ = std::size_t(std::prev(it) - line_.pieces.begin());
    }

    const LineLayout& line_;
    std::size_t count_;
    std::size_t ordinal_ = 0;
    std::size_t piece_ = 0;
    std::size_t sought_ = 0;  // the cursor stands at the first glyph at or after this index
};

// Where the lines of a paragraph end, for one width.
class Wrapper {
public:
    Wrapper(const LineLayout& layout, std::string_view text, float width, OverflowWrap overflow_wrap)
        : text_(text), width_(width), anywhere_(overflow_wrap == OverflowWrap::Anywhere), probe_(layout),
          starts_(layout), walk_(layout) {}

    std::vector<WrappedLine> run(const std::vector<std::size_t>& breaks) {
        start_x_ = starts_.x_at(0);
        std::optional<std::size_t> last_fit;
        for (std::size_t b : breaks) {
            if (!fits(b) && last_fit) {
                // The line so far ends at the last opportunity that fitted; the word that overflowed
                // starts the next one.
                end_line(*last_fit);
                last_fit.reset();
            }
            if (!fits(b)) {
                if (!anywhere_) {
                    // A word alone wider than the line stays whole.
                    end_line(b);
                    continue;
                }
                break_word(b);
                // Spaces left alone after the word hang at the end of its last line.
                if (trimmed_end(start_, b) == start_) {
                    move_start(b);
                    continue;
                }
            }
            last_fit = b;
        }
        if (start_ < text_.size() || lines_.empty()) {
            const std::size_t end = trimmed_end(start_, text_.size());
            lines_.push_back({start_, end, span_to(end)});
        }
        return std::move(lines_);
    }

private:
    bool within(float span) const { return span <= width_ + width_slack; }
    std::size_t trimmed_end(std::size_t start, std::size_t end) const {
        while (end > start && (text_[end - 1] == ' ' || text_[end - 1] == '\t')) --end;
        return end;
    }
    // The width of the text from the line's start to `end`, in either direction.
    float span_to(std::size_t end) { return std::abs(probe_.x_at(end) - start_x_); }
    bool fits(std::size_t b) { return within(span_to(trimmed_end(start_, b))); }

    void move_start(std::size_t start) {
        start_ = start;
        start_x_ = starts_.x_at(start);
    }
    void end_line(std::size_t next_start) {
        const std::size_t end = trimmed_end(start_, next_start);
        lines_.push_back({start_, end, span_to(end)});
        move_start(next_start);
    }

    // Breaks the word that ends at `b`, too wide for a line of its own, between its clusters: each
    // line takes the most clusters that fit, one at least, until what is left fits. The clusters are
    // walked once, so a word costs its length.
    void break_word(std::size_t b) {
        const std::size_t end = trimmed_end(start_, b);
        const float end_x = probe_.x_at(end);
        walk_.seek(start_);
        while (!within(std::abs(end_x - start_x_))) {
            std::optional<ShapedGlyph> cut;
            for (; !walk_.done(); walk_.step()) {
                const ShapedGlyph g = walk_.current();
                if (g.index >= end) break;
                if (g.index <= start_ || !starts_cluster(g.index)) continue;
                const bool fitting = within(std::abs(g.x - start_x_));
                if (cut && !fitting) break;
                cut = g;
                if (!fitting) {
                    walk_.step();
                    break;
                }
            }
            if (!cut) {
                // What is left is one cluster.
                lines_.push_back({start_, end, std::abs(end_x - start_x_)});
                move_start(b);
                return;
            }
            lines_.push_back({start_, cut->index, std::abs(cut->x - start_x_)});
            start_ = cut->index;
            start_x_ = cut->x;
        }
    }

    // Whether a grapheme cluster starts at `index`. A platform's glyphs usually start clusters, but
    // need not (one per character will do for it), and a line must not break inside one.
    bool starts_cluster(std::size_t index) {
        // Between two ASCII characters lies a boundary, but in a CR LF.
        const auto c = static_cast<unsigned char>(text_[index]);
        if (index == 0) return true;
        const auto before = static_cast<unsigned char>(text_[index - 1]);
        if (c < 0x80 && before < 0x80) return !(before == '\r' && c == '\n');
        if (!clusters_) {
            UErrorCode status = U_ZERO_ERROR;
            text_handle_.reset(utext_openUTF8(nullptr, text_.data(), int64_t(text_.size()), &status));
            clusters_.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
            if (U_SUCCESS(status)) ubrk_setUText(clusters_.get(), text_handle_.get(), &status);
            if (U_FAILURE(status)) return true;
        }
        return ubrk_isBoundary(clusters_.get(), int32_t(index));
    }

    std::string_view text_;
    float width_;
    bool anywhere_;
    GlyphCursor probe_;   // at the ends of lines being tried
    GlyphCursor starts_;  // at the starts of lines
    GlyphCursor walk_;    // through a word that breaks
    std::size_t start_ = 0;
    float start_x_ = 0;
    std::vector<WrappedLine> lines_;
    struct CloseText {
        void operator()(UText* t) const { utext_close(t); }
    };
    struct CloseBreaks {
        void operator()(UBreakIterator* b) const { ubrk_close(b); }
    };
    std::unique_ptr<UText, CloseText> text_handle_;
    std::unique_ptr<UBreakIterator, CloseBreaks> clusters_;
};

}  // namespace

std::shared_ptr<const WrappedParagraph> TextSystem::wrapped(const PreparedParagraph& paragraph, std::string_view text,
                                                           float wrap_width, OverflowWrap overflow_wrap) {
    // Any width that holds the whole paragraph gives the same one line.
    if (wrap_width + width_slack >= paragraph.layout->width) wrap_width = std::numeric_limits<float>::infinity();
    auto& entries = paragraph.wraps->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].width != wrap_width || entries[i].overflow_wrap != overflow_wrap) continue;
        std::rotate(entries.begin(), entries.begin() + std::ptrdiff_t(i), entries.begin() + std::ptrdiff_t(i) + 1);
        return entries.front().lines;
    }
    auto wrap = std::make_shared<WrappedParagraph>();
    wrap->lines = Wrapper(*paragraph.layout, text, wrap_width, overflow_wrap).run(*paragraph.breaks);
    for (const WrappedLine& line : wrap->lines) wrap->widest = std::max(wrap->widest, line.width);
    entries.insert(entries.begin(), {wrap_width, overflow_wrap, wrap});
    if (entries.size() > remembered_wraps) entries.pop_back();
    return wrap;
}

std::vector<WrappedLine> TextSystem::wrap(const PreparedParagraph& paragraph, std::string_view text, float wrap_width,
                                          OverflowWrap overflow_wrap) {
    return wrapped(paragraph, text, wrap_width, overflow_wrap)->lines;
}

std::string TextSystem::truncate(std::string_view text, float font_size, const Font& font, float width) {
    FontRun run{text.size(), font};
    auto layout = layout_line(text, font_size, std::span(&run, 1));
    if (layout->width <= width + width_slack) return std::string(text);
    FontRun e{ellipsis.size(), font};
    float ellipsis_width = layout_line(ellipsis, font_size, std::span(&e, 1))->width;
    // The last glyph whose left edge leaves room for "…" starts the first character that is dropped.
    std::size_t fit = 0;
    const float limit = width + width_slack - ellipsis_width;
    if (layout->x_ascending) {
        const std::size_t o = layout->first_glyph_from_x(limit, true);
        if (o > 0) fit = layout->glyph(o - 1).index;
    } else {
        for (std::size_t o = 0, n = layout->glyph_count(); o < n; ++o) {
            const ShapedGlyph g = layout->glyph(o);
            if (g.x <= limit) fit = std::max(fit, g.index);
        }
    }
    std::string out(text.substr(0, fit));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out.append(ellipsis);
    return out;
}

void TextSystem::finish_frame() {
    cache_->lines.rotate();
    cache_->paragraphs.rotate();
    // Pieces no line holds any more are forgotten once their number has doubled since the last look.
    if (cache_->pieces.size() > 2 * cache_->pieces_at_last_sweep + 256) {
        std::erase_if(cache_->pieces, [](const auto& entry) { return entry.second.expired(); });
        cache_->pieces_at_last_sweep = cache_->pieces.size();
    }
}

std::size_t TextSystem::cached_line_count() const { return cache_->lines.current.size() + cache_->lines.previous.size(); }

}  // namespace gui
