// The text system: fonts, text runs, shaped lines with per-glyph byte index and x, line wrapping at
// the Unicode line-break opportunities (and anywhere inside a word that does not fit), truncation with
// "…", and the caches of shaped lines and wrapped paragraphs kept between frames. A long line is
// shaped in pieces, so that its cost grows with its length and an edit reshapes only the piece it
// touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/color.h"
#include "gui/geometry.h"
#include "gui/style.h"

namespace gui {

struct Font {
    std::string family;
    FontWeight weight = FontWeight::normal();
    bool italic = false;
    friend bool operator==(const Font&, const Font&) = default;
};

struct UnderlineStyle {
    Hsla color;
    float thickness = 1;
    bool wavy = false;
    friend bool operator==(const UnderlineStyle&, const UnderlineStyle&) = default;
};

struct StrikethroughStyle {
    Hsla color;
    float thickness = 1;
    friend bool operator==(const StrikethroughStyle&, const StrikethroughStyle&) = default;
};

// A stretch of text of `len` bytes drawn in one font and colour.
struct TextRun {
    std::size_t len = 0;
    Font font;
    Hsla color;
    std::optional<Hsla> background_color;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;
};

// The font part of a run, which is all that shaping depends on.
struct FontRun {
    std::size_t len = 0;
    Font font;
    friend bool operator==(const FontRun&, const FontRun&) = default;
};

// The direction of a line: from its first strong character (rules P2 and P3 of the bidirectional
// algorithm), or given. A piece of a long line is shaped in the direction the whole line gave it.
enum class TextDirection : unsigned char { Auto, LeftToRight, RightToLeft };

struct ShapedGlyph {
    std::uint32_t id = 0;
    std::size_t index = 0;  // byte index of the character the glyph starts
    float x = 0;            // from the line's start
};

struct ShapedRun {
    Font font;
    std::vector<ShapedGlyph> glyphs;
};

struct LineLayout;

// A stretch of a long line shaped on its own: its first byte in the line's text, its left edge on
// the line, and the glyphs before it in line order. Where it starts a run embedded in the line's
// own direction (a right-to-left phrase in an English line), the caret before its first character
// stands where the text before it ends, as on a line shaped whole: `lead_x` is that place.
struct LinePiece {
    std::size_t start = 0;
    float x = 0;
    std::size_t first_glyph = 0;
    std::shared_ptr<const LineLayout> layout;
    std::optional<float> lead_x;

    // Its glyph at `ordinal` within it, placed on the line.
    ShapedGlyph glyph(std::size_t ordinal) const;
};

// One shaped line as the platform produced it, without colours. A line shaped whole has its glyphs
// in `runs`; a long one is made of `pieces` in text order (and its `runs` stay empty). Either way
// its glyphs are read through the members below, in line order: by ascending byte index.
struct LineLayout {
    float font_size = 0;
    // What the line covers, the overhang of its last glyph included.
    float width = 0;
    // How far its text moves the pen: the width without that overhang.
    float advance = 0;
    // Where the line's text ends: the width, or the left edge when the line runs right to left.
    float end_x = 0;
    float ascent = 0;
    float descent = 0;
    std::size_t len = 0;
    std::vector<ShapedRun> runs;
    std::vector<LinePiece> pieces;
    // The glyphs' x never decreases along the line (no right-to-left text in it), so that a glyph can
    // be searched for by x.
    bool x_ascending = true;
    // The platform's prepared glyphs of a line shaped whole, for painting.
    std::shared_ptr<const void> native;

    std::size_t glyph_count() const;
    // The glyph at `ordinal` in line order, with its byte index and x on this whole line.
    ShapedGlyph glyph(std::size_t ordinal) const;
    // The ordinal of the first glyph whose byte index is at or after `index`; glyph_count() if none.
    std::size_t first_glyph_from_index(std::size_t index) const;
    // The ordinal of the first glyph whose x is at or beyond `x` (strictly beyond when `beyond`);
    // glyph_count() if none.
    std::size_t first_glyph_from_x(float x, bool beyond = false) const;

    // The x of the first glyph at or after `index`, or the width when there is none.
    float x_for_index(std::size_t index) const;
    // The glyph boundary nearest to `x` (a tie goes left).
    std::size_t closest_index_for_x(float x) const;
};

// A shaped line with its colours and decorations, ready to paint.
struct ShapedLine {
    std::shared_ptr<const LineLayout> layout;
    std::string text;
    std::vector<TextRun> runs;

    float width() const { return layout ? layout->width : 0; }
    std::size_t len() const { return text.size(); }
    float x_for_index(std::size_t index) const { return layout ? layout->x_for_index(index) : 0; }
};

struct FontMetrics {
    float ascent = 0;
    float descent = 0;
};

// What the platform does: shape one line of text in the given fonts and direction.
class PlatformTextSystem {
public:
    virtual ~PlatformTextSystem() = default;
    virtual std::shared_ptr<LineLayout> layout_line(std::string_view text, float font_size,
                                                    std::span<const FontRun> runs, TextDirection direction) = 0;
};

// The resolved text style of a text element.
struct TextStyle {
    Hsla color = black();
    std::string font_family;
    float font_size = 16;
    FontWeight font_weight = FontWeight::normal();
    bool italic = false;
    float line_height = 20;
    float line_height_factor = 1.25f;  // > 0: the line height follows the font size by this factor
    TextAlign align = TextAlign::Left;
    WhiteSpace white_space = WhiteSpace::Normal;
    OverflowWrap overflow_wrap = OverflowWrap::Anywhere;
    bool ellipsis = false;

    Font font() const { return {font_family, font_weight, italic}; }
    TextRun to_run(std::size_t len) const { return {len, font(), color, std::nullopt, std::nullopt, std::nullopt}; }
};

// A wrapped paragraph: each line is a byte range of the text.
struct WrappedLine {
    std::size_t start = 0;
    std::size_t end = 0;  // without the trailing white space the line break swallowed
    float width = 0;
    friend bool operator==(const WrappedLine&, const WrappedLine&) = default;
};

// A paragraph wrapped at one width: its lines and the width of the widest.
struct WrappedParagraph {
    std::vector<WrappedLine> lines;
    float widest = 0;
};

// A paragraph shaped once, with its line-break opportunities, ready to wrap at any width. It
// remembers the widths it was last wrapped at, so that a paragraph whose text and width stay the
// same is not wrapped again.
struct PreparedParagraph {
    struct Wraps;
    std::shared_ptr<const LineLayout> layout;
    std::shared_ptr<const std::vector<std::size_t>> breaks;
    std::shared_ptr<Wraps> wraps;
};

class TextSystem {
public:
    explicit TextSystem(std::unique_ptr<PlatformTextSystem> platform);
    ~TextSystem();

    // Shapes `text` as one line; runs cover the text in order. Shaped lines are cached between frames.
    ShapedLine shape_line(std::string_view text, float font_size, std::span<const TextRun> runs);
    std::shared_ptr<const LineLayout> layout_line(std::string_view text, float font_size,
                                                  std::span<const FontRun> runs);

    // Breaks one paragraph (no "\n" inside) at its line-break opportunities into lines no wider than
    // `wrap_width` where possible. A word wider than the width breaks between its grapheme clusters
    // (overflow-wrap: anywhere), or stays whole on its own line with OverflowWrap::Normal.
    std::vector<WrappedLine> wrap_paragraph(std::string_view text, float font_size, const Font& font,
                                            float wrap_width, OverflowWrap overflow_wrap = OverflowWrap::Anywhere);
    PreparedParagraph prepare_paragraph(std::string_view text, float font_size, const Font& font);
    static std::vector<WrappedLine> wrap(const PreparedParagraph& paragraph, std::string_view text, float wrap_width,
                                         OverflowWrap overflow_wrap = OverflowWrap::Anywhere);
    // The same lines, shared with the paragraph's memory of them: wrapping again at a width it
    // remembers costs nothing.
    static std::shared_ptr<const WrappedParagraph> wrapped(const PreparedParagraph& paragraph, std::string_view text,
                                                           float wrap_width,
                                                           OverflowWrap overflow_wrap = OverflowWrap::Anywhere);
    // The longest prefix (at a glyph boundary) that fits `width` together with "…", followed by "…";
    // the text itself when it fits.
    std::string truncate(std::string_view text, float font_size, const Font& font, float width);

    // Ends a frame: lines and paragraphs not used in this frame or the last are dropped.
    void finish_frame();
    std::size_t cached_line_count() const;

private:
    struct Cache;
    std::shared_ptr<const LineLayout> cached_layout(std::string_view text, float font_size,
                                                    std::span<const FontRun> runs, TextDirection direction);
    std::shared_ptr<const LineLayout> layout_in_pieces(std::string_view text, float font_size,
                                                       std::span<const FontRun> runs);
    std::shared_ptr<const LineLayout> layout_in_planned_pieces(std::string_view text, float font_size,
                                                               std::span<const FontRun> runs);
    // The last long plain line laid out again after an edit in one place: only the pieces about the
    // edit are planned and shaped anew. None when `text` is not such an edit of it.
    std::shared_ptr<const LineLayout> layout_edited(std::string_view text, float font_size,
                                                    std::span<const FontRun> runs);
    std::unique_ptr<PlatformTextSystem> platform_;
    std::unique_ptr<Cache> cache_;
};

// Line-break opportunities of a UTF-8 text: byte offsets where a line may start (UAX #14).
std::vector<std::size_t> line_break_opportunities(std::string_view text);

}  // namespace gui
