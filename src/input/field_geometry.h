// Where a text field's characters are: the position rules on a shaped line, the horizontal scroll,
// the caret and selection rectangles, and hit-testing against the line painted last.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/color.h"
#include "gui/geometry.h"
#include "gui/text.h"
#include "input/text_input_state.h"

namespace input {

inline constexpr float scroll_margin = 12.0f;
inline constexpr float caret_width = 2.0f;
inline constexpr float composition_underline_thickness = 1.0f;

using gui::Bounds;
using gui::Point;

// A shaped line as the position rules see it: its glyphs in line order, each with the byte index in
// the shaped text of the character it starts and its left x from the line's start; its width; and
// the byte length of the text it was shaped from. The rules search it, so that they cost the log of
// the line's length.
using gui::LineLayout;

// The left x of the first glyph at or after `index`; the line's width when there is none.
float x_for_index(const LineLayout& line, std::size_t index);
// The byte index whose edge lies nearest to `x`; a tie goes to the left edge.
std::size_t index_for_x(const LineLayout& line, float x);

// One stretch of the displayed text with the same look; `underline` marks the composition.
struct TextRun {
    std::size_t length = 0;
    bool underline = false;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};
// The runs of a displayed text of `text_length` bytes: one, or the composition cut out as an
// underlined run with empty runs dropped.
std::vector<TextRun> field_runs(std::size_t text_length, std::optional<TextRange> marked_range);

inline const gui::Hsla placeholder_color = gui::rgb(0xBEAECF);
inline const gui::Hsla caret_color = gui::rgb(0xF58BC3);
inline const gui::Hsla focused_selection_color = gui::rgba(0xF58BC340);
inline const gui::Hsla unfocused_selection_color = gui::rgb(0x503D62);

struct Quad {
    Bounds bounds;
    gui::Hsla color;
    friend bool operator==(const Quad&, const Quad&) = default;
};

// Where prepaint puts the line, the caret and the selection. Exactly one of the quads is present.
struct FieldPlacement {
    Point text_origin;
    std::optional<Quad> caret_quad;
    std::optional<Quad> selection_quad;
};
// The scroll keeps the caret `scroll_margin` inside the right edge; it is recomputed every frame.
FieldPlacement place_field(const LineLayout& line, Bounds bounds, TextRange selected_range, bool selection_reversed,
                           bool focused);

// The byte offset of `content` under a mouse position, against the line and bounds painted last. The
// answer always lies on a character boundary of the current `content`, also when the painted line
// belongs to an older text.
std::size_t index_for_mouse_position(std::string_view content, const LineLayout* last_layout,
                                     const Bounds* last_bounds, Point point);

// The IME's position queries; none before the first paint.
std::optional<std::size_t> index_at_point(const TextInputState& state, const LineLayout* last_layout,
                                          const Bounds* last_bounds, Point point);
std::optional<Bounds> bounds_of_range(const TextInputState& state, const LineLayout* last_layout,
                                    const Bounds* last_bounds, Bounds element_bounds, TextRange range_utf16);

}  // namespace input
