// The text system: fonts, text runs, shaped lines with per-glyph byte index and x, line wrapping at
// the Unicode line-break opportunities, truncation with "…", and the cache of shaped lines that is
// kept between frames.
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

struct ShapedGlyph {
    std::uint32_t id = 0;
    std::size_t index = 0;  // byte index of the character the glyph starts
    float x = 0;            // from the line's start
};

struct ShapedRun {
    Font font;
    std::vector<ShapedGlyph> glyphs;
};

// One shaped line as the platform produced it, without colours.
struct LineLayout {
    float font_size = 0;
    float width = 0;
    float ascent = 0;
    float descent = 0;
    std::size_t len = 0;
    std::vector<ShapedRun> runs;
    // The platform's prepared glyphs, for painting.
    std::shared_ptr<const void> native;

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

// What the platform does: shape one line of text in the given fonts.
class PlatformTextSystem {
public:
    virtual ~PlatformTextSystem() = default;
    virtual std::shared_ptr<const LineLayout> layout_line(std::string_view text, float font_size,
                                                          std::span<const FontRun> runs) = 0;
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
    bool ellipsis = false;

    Font font() const { return {font_family, font_weight, italic}; }
    TextRun to_run(std::size_t len) const { return {len, font(), color, std::nullopt, std::nullopt, std::nullopt}; }
};

// A wrapped paragraph: each line is a byte range of the text.
struct WrappedLine {
    std::size_t start = 0;
    std::size_t end = 0;  // without the trailing white space the line break swallowed
    float width = 0;
};

// A paragraph shaped once, with its line-break opportunities, ready to wrap at any width.
struct PreparedParagraph {
    std::shared_ptr<const LineLayout> layout;
    std::shared_ptr<const std::vector<std::size_t>> breaks;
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
    // `wrap_width` where possible; a word wider than the width stays whole on its own line.
    std::vector<WrappedLine> wrap_paragraph(std::string_view text, float font_size, const Font& font,
                                            float wrap_width);
    PreparedParagraph prepare_paragraph(std::string_view text, float font_size, const Font& font);
    static std::vector<WrappedLine> wrap(const PreparedParagraph& paragraph, std::string_view text, float wrap_width);
    // The longest prefix (at a glyph boundary) that fits `width` together with "…", followed by "…";
    // the text itself when it fits.
    std::string truncate(std::string_view text, float font_size, const Font& font, float width);

    // Ends a frame: lines not used in this frame or the last are dropped.
    void finish_frame();
    std::size_t cached_line_count() const;

private:
    struct Cache;
    std::unique_ptr<PlatformTextSystem> platform_;
    std::unique_ptr<Cache> cache_;
};

// Line-break opportunities of a UTF-8 text: byte offsets where a line may start (UAX #14).
std::vector<std::size_t> line_break_opportunities(std::string_view text);

}  // namespace gui
