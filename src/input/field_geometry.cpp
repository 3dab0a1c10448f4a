// Position rules on a shaped line, the field's scroll and quads, and hit-testing of the painted line.
#include "input/field_geometry.h"

namespace input {

// Converts between byte indices and x positions on a shaped line, and builds the field's runs,
// scroll and rectangles from them. x_for_index and index_for_x are the two directions; placement
// uses the first, mouse hits the second, and the IME queries one each. Nothing is stored here: the
// queries work on the layout and bounds the caller kept from the last paint, and have a defined
// answer when there are none.
float x_for_index(const LineLayout& line, std::size_t index) { return line.x_for_index(index); }

std::size_t index_for_x(const LineLayout& line, float x) {
    // The first glyph at or beyond x, and the one before it (index 0 at x 0 before the first).
    const std::size_t o = line.first_glyph_from_x(x);
    // These defaults also serve an x left of the line: at -5 with the first glyph at 0, the test
    // below is 5 < -5, so the answer is 0.
    std::size_t previous_index = 0;
    float previous_x = 0;
    if (o > 0) {
        const gui::ShapedGlyph previous = line.glyph(o - 1);
        previous_index = previous.index;
        previous_x = previous.x;
    }
    if (o < line.glyph_count()) {
        const gui::ShapedGlyph glyph = line.glyph(o);
        // With glyphs at 0 and 10, x = 6 compares 4 < 6 and takes the right one; x = 5 compares 5
        // < 5 and stays left.
        return glyph.x - x < x - previous_x ? glyph.index : previous_index;
    }
    // Past the left edge of the last glyph; only a one-byte line looks at which half was hit.
    if (line.len == 1) return x > line.width / 2 ? 1 : 0;
    return line.len;
}

std::vector<TextRun> field_runs(std::size_t text_length, std::optional<TextRange> marked_range) {
    if (!marked_range) return {{text_length, false}};
    // Clamping keeps the run lengths adding up to text_length: a mark of 2 to 9 in 5 bytes gives a
    // plain run of 2 and an underlined run of 3.
    const std::size_t start = std::min(marked_range->start, text_length);
    const std::size_t end = std::min(std::max(marked_range->end, start), text_length);
    std::vector<TextRun> runs;
    for (const TextRun run : {TextRun{start, false}, TextRun{end - start, true}, TextRun{text_length - end, false}}) {
        if (run.length > 0) runs.push_back(run);
    }
    return runs;
}

FieldPlacement place_field(const LineLayout& line, Bounds bounds, TextRange selected_range, bool selection_reversed,
                           bool focused) {
    // The caret sits at the moving end of the selection, which is its start when the selection was
    // made backwards.
    const std::size_t caret = selection_reversed ? selected_range.start : selected_range.end;
    const float caret_x = x_for_index(line, caret);
    // In a field 100 wide, a caret at 95 overflows by 7, so the text shifts left by 7 and the
    // caret lands at 88, 12 from the edge.
    const float overflow = caret_x - bounds.size.width + scroll_margin;
    const float scroll = overflow > 0 ? overflow : 0;

    FieldPlacement placement;
    placement.text_origin = {bounds.left() - scroll, bounds.top()};
    if (selected_range.start < selected_range.end) {
        // Both edges start from the scrolled origin, so a long selection can begin left of the
        // bounds.
        const float x0 = placement.text_origin.x + x_for_index(line, selected_range.start);
        const float x1 = placement.text_origin.x + x_for_index(line, selected_range.end);
        placement.selection_quad = Quad{{{x0, bounds.top()}, {x1 - x0, bounds.size.height}},
                                        focused ? focused_selection_color : unfocused_selection_color};
    } else {
        placement.caret_quad =
            Quad{{{placement.text_origin.x + caret_x, bounds.top()}, {caret_width, bounds.size.height}}, caret_color};
    }
    return placement;
}

std::size_t index_for_mouse_position(std::string_view content, const LineLayout* last_layout,
                                     const Bounds* last_bounds, Point point) {
    if (content.empty() || !last_layout || !last_bounds) return 0;
    // Outside the field vertically, x is ignored: above means the start of the text, below means
    // its end.
    if (point.y < last_bounds->top()) return 0;
    if (point.y > last_bounds->bottom()) return content.size();
    return clamp_to_char_boundary(content, index_for_x(*last_layout, point.x - last_bounds->left()));
}

std::optional<std::size_t> index_at_point(const TextInputState& state, const LineLayout* last_layout,
                                          const Bounds* last_bounds, Point point) {
    if (!last_layout || !last_bounds) return std::nullopt;
    // Answered without consulting the layout, because a line painted with other text could give an
    // index above 0.
    if (state.content.empty()) return 0;
    return state.utf16_offset(index_for_x(*last_layout, point.x - last_bounds->left()));
}

std::optional<Bounds> bounds_of_range(const TextInputState& state, const LineLayout* last_layout,
                                    const Bounds* last_bounds, Bounds element_bounds, TextRange range_utf16) {
    if (!last_layout || !last_bounds) return std::nullopt;
    // The layout is indexed by bytes, the request by UTF-16 units: after one Thai character of
    // three bytes, unit 1 is byte 3.
    const TextRange bytes = state.range_from_utf16(range_utf16);
    const float x0 = x_for_index(*last_layout, bytes.start);
    const float x1 = x_for_index(*last_layout, bytes.end);
    // The horizontal position comes from the last paint, the vertical extent from the element's
    // bounds; an empty range gives a rectangle of zero width.
    return Bounds{{last_bounds->left() + x0, element_bounds.top()}, {x1 - x0, element_bounds.size.height}};
}

}  // namespace input
