// The position rules, scroll, quads and hit-testing of a field on lines with known glyph positions.
#include "input/field_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using input::LineLayout;
using input::Point;
using input::TextRange;
using input::Bounds;

// The index counts bytes, not characters, so it jumps by more than one after a multi-byte
// character.
struct At {
    std::size_t index;
    float x;
};

// A line shaped from `length` bytes with glyphs at these byte indices and x.
LineLayout line_of(std::vector<At> glyphs, float width, std::size_t length) {
    // All glyphs go into a single run. The byte length is passed separately because the last
    // glyph's index does not tell how many bytes its character takes.
    LineLayout line;
    line.runs.emplace_back();
    for (const At& g : glyphs) line.runs.back().glyphs.push_back({0, g.index, g.x});
    line.width = width;
    line.end_x = width;
    line.len = length;
    return line;
}

// A line whose single-byte characters are `advance` px wide each.
LineLayout monospaced(std::size_t length, float advance = 10) {
    // Four characters stand at x 0, 10, 20 and 30, with the line ending at 40. The positions
    // expected below follow from this.
    std::vector<At> glyphs;
    for (std::size_t i = 0; i < length; ++i) glyphs.push_back({i, static_cast<float>(i) * advance});
    return line_of(glyphs, static_cast<float>(length) * advance, length);
}

// Index 4, the end of the text, has no glyph and gives the line's width; an index beyond it gives
// the same.
TEST(FieldGeometry, XOfAnIndex) {
    const LineLayout line = monospaced(4);
    EXPECT_EQ(input::x_for_index(line, 0), 0);
    EXPECT_EQ(input::x_for_index(line, 2), 20);
    EXPECT_EQ(input::x_for_index(line, 4), 40);
    EXPECT_EQ(input::x_for_index(line, 9), 40);
    EXPECT_EQ(input::x_for_index(LineLayout{}, 0), 0);

    // "aé b" where é takes two bytes: the index inside é finds the glyph after it
    const LineLayout multibyte = line_of({{0, 0}, {1, 10}, {3, 18}, {4, 22}}, 30, 5);
    EXPECT_EQ(input::x_for_index(multibyte, 2), 18);
}

TEST(FieldGeometry, IndexNearestToAnX) {
    struct Case {
        const char* name;
        LineLayout line;
        float x;
        std::size_t index;
    };
    // Edges lie 10 px apart, so 14 goes to 1, 16 to 2 and the tie at 15 to the left. Past the
    // start of the last of several glyphs the end wins: 32 gives 4, though 30 is nearer. A
    // one-byte line is split at its middle instead. The end is a byte length, hence 4 for the
    // two-character line.
    const Case cases[] = {
        {"nearer the left edge", monospaced(4), 14, 1},
        {"nearer the right edge", monospaced(4), 16, 2},
        {"half-way goes left", monospaced(4), 15, 1},
        {"left of the text", monospaced(4), -30, 0},
        {"on the first edge", monospaced(4), 0, 0},
        {"on the left half of the last character", monospaced(4), 32, 4},
        {"right of the text", monospaced(4), 400, 4},
        {"one byte, right half", monospaced(1), 6, 1},
        {"one byte, left half", monospaced(1), 4, 0},
        {"one byte, exactly the middle", monospaced(1), 5, 0},
        {"multi-byte character", line_of({{0, 0}, {2, 10}}, 20, 4), 19, 4},
        {"empty line", LineLayout{}, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(input::index_for_x(c.line, c.x), c.index);
    }
}

TEST(FieldGeometry, RunsCutOutTheComposition) {
    using input::TextRun;
    using Runs = std::vector<TextRun>;
    // Run lengths add up to the text's 10 bytes, the flag marks the composition, and empty runs
    // are left out. The extra parentheses keep the macro from splitting the braces at their
    // commas.
    EXPECT_EQ(input::field_runs(10, std::nullopt), (Runs{{10, false}}));
    EXPECT_EQ(input::field_runs(10, TextRange{3, 5}), (Runs{{3, false}, {2, true}, {5, false}}));
    EXPECT_EQ(input::field_runs(10, TextRange{0, 3}), (Runs{{3, true}, {7, false}}));
    EXPECT_EQ(input::field_runs(10, TextRange{6, 10}), (Runs{{6, false}, {4, true}}));
    EXPECT_EQ(input::field_runs(10, TextRange{0, 10}), (Runs{{10, true}}));
}

TEST(FieldGeometry, ScrollKeepsTheCaretInside) {
    const Bounds bounds{{100, 7}, {50, 30}};
    struct Case {
        const char* name;
        std::size_t length;
        TextRange selection;
        bool reversed;
        float origin_x;
    };
    // The scroll is caret x + 12 margin - 50 width, and never below 0. At index 10 that is 100 +
    // 12 - 50 = 62, at index 9 it is 52. The leftward selection has its caret at index 2, where 20
    // + 12 fits.
    const Case cases[] = {
        {"text that fits", 3, {3, 3}, false, 100},
        {"caret exactly at the margin", 4, {3, 3}, false, 100},  // 30 + 12 ≤ 50
        {"caret at the end of a long text", 10, {10, 10}, false, 100 - 62},
        {"one character left of the end", 10, {9, 9}, false, 100 - 52},
        {"home brings the scroll back", 10, {0, 0}, false, 100},
        {"a leftward selection follows its start", 10, {2, 10}, true, 100},
        {"a rightward selection follows its end", 10, {2, 10}, false, 100 - 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const input::FieldPlacement p = input::place_field(monospaced(c.length), bounds, c.selection, c.reversed, true);
        EXPECT_EQ(p.text_origin, (Point{c.origin_x, 7}));
        if (c.selection.empty()) {
            ASSERT_TRUE(p.caret_quad);
            EXPECT_FALSE(p.selection_quad);
            // The caret stays left of the right edge by the margin, or the scroll is 0.
            EXPECT_TRUE(p.caret_quad->bounds.left() <= bounds.right() - input::scroll_margin);
        }
    }
}

// The caret is drawn only for an empty selection, even in an empty field. Bytes 1 to 3 cover x 110
// to 130. Focus changes just the selection's colour, and the direction does not move its quad.
TEST(FieldGeometry, CaretAndSelectionQuads) {
    const Bounds bounds{{100, 7}, {200, 30}};
    const input::FieldPlacement caret = input::place_field(monospaced(0), bounds, {0, 0}, false, true);
    EXPECT_EQ(caret.caret_quad, (input::Quad{{{100, 7}, {2, 30}}, input::caret_color}));

    const input::FieldPlacement focused = input::place_field(monospaced(5), bounds, {1, 3}, false, true);
    EXPECT_FALSE(focused.caret_quad);
    EXPECT_EQ(focused.selection_quad, (input::Quad{{{110, 7}, {20, 30}}, gui::rgba(0xF58BC340)}));

    const input::FieldPlacement unfocused = input::place_field(monospaced(5), bounds, {1, 3}, true, false);
    EXPECT_EQ(unfocused.selection_quad, (input::Quad{{{110, 7}, {20, 30}}, gui::rgb(0x503D62)}));
}

TEST(FieldGeometry, MousePositionOnThePaintedLine) {
    // The line box of a 46 px field: 1 px border and 6 px padding above it, 30 px high.
    const LineLayout line = monospaced(4);
    const Bounds painted{{11, 7}, {200, 30}};
    struct Case {
        const char* name;
        Point point;
        std::size_t index;
    };
    // Height is decided first: above the box gives 0 and below it the text's end, whatever the x.
    // The bottom edge at y 37 still counts as inside, so 35 - 11 = 24 picks index 2.
    const Case cases[] = {
        {"above the line box", {35, 6.5f}, 0},
        {"below the line box", {35, 37.5f}, 4},
        {"on the line box's last row", {35, 37}, 2},
        {"in the left padding", {2, 20}, 0},
        {"in the right padding", {205, 20}, 4},
        {"between two edges", {11 + 16, 20}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(input::index_for_mouse_position("abcd", &line, &painted, c.point), c.index);
    }
    // Before a line has been painted, a click lands at the start.
    EXPECT_EQ(input::index_for_mouse_position("abcd", nullptr, nullptr, {35, 20}), 0u);
    EXPECT_EQ(input::index_for_mouse_position("", &line, &painted, {400, 20}), 0u);
}

TEST(FieldGeometry, MousePositionFromAnOlderLineStaysOnTheText) {
    const LineLayout older = monospaced(8);  // painted before the text became "é"
    const Bounds painted{{0, 0}, {200, 30}};
    // On the old line x 60 means index 6, which is cut to the new length of 2. In the next check x
    // 11 means index 1, inside the two-byte character, and moves back to its start.
    EXPECT_EQ(input::index_for_mouse_position("\u00E9", &older, &painted, {60, 10}), 2u);
    EXPECT_EQ(input::index_for_mouse_position("\u00E9", &older, &painted, {11, 10}), 0u);
}

// Results are UTF-16 offsets, while the line's indices are bytes. The emoji takes four bytes but
// two UTF-16 units, so x 129 - 100 = 29 is nearest byte 5 and gives 3, and the end at byte 6 gives
// 4.
TEST(FieldGeometry, ImeIndexAtPoint) {
    input::TextInputState state("a\U0001F600b");
    const LineLayout line = line_of({{0, 0}, {1, 10}, {5, 30}}, 40, 6);
    const Bounds painted{{100, 7}, {200, 30}};
    // Without a painted line there is no answer at all, unlike the mouse lookup, which falls back
    // to 0.
    EXPECT_FALSE(input::index_at_point(state, nullptr, nullptr, {0, 0}));
    EXPECT_EQ(input::index_at_point(state, &line, &painted, {50, 20}), 0u);
    EXPECT_EQ(input::index_at_point(state, &line, &painted, {129, 20}), 3u);
    EXPECT_EQ(input::index_at_point(state, &line, &painted, {129, -500}), 3u);  // y is not looked at
    EXPECT_EQ(input::index_at_point(state, &line, &painted, {400, 20}), 4u);

    const input::TextInputState empty;
    const LineLayout blank;
    EXPECT_EQ(input::index_at_point(empty, &blank, &painted, {400, 20}), 0u);
}

TEST(FieldGeometry, ImeBoundsOfARangeOnAScrolledLine) {
    // Twenty 10 px characters in a 100 px element, caret at the end: scrolled by 112 px.
    std::string text(20, 'x');
    input::TextInputState state(text);
    const LineLayout line = monospaced(20);
    const Bounds element{{50, 7}, {100, 30}};
    const input::FieldPlacement p = input::place_field(line, element, {20, 20}, false, true);
    // Joins the scrolled origin, 50 - 112 = -62, with the element's size, so positions are
    // measured from the text's real start and not from the visible edge.
    const Bounds painted{p.text_origin, element.size};

    EXPECT_FALSE(input::bounds_of_range(state, nullptr, nullptr, element, {19, 20}));
    const std::optional<Bounds> last = input::bounds_of_range(state, &line, &painted, element, {19, 20});
    ASSERT_TRUE(last);
    // Character 19 starts at -62 + 190 = 128, which is the right edge 150 less the 12 px margin
    // and its own 10 px.
    EXPECT_EQ(*last, (Bounds{{element.right() - 12 - 10, 7}, {10, 30}}));
    // Feeding that left edge back must return the same index, so both directions agree on a
    // scrolled line.
    EXPECT_EQ(input::index_at_point(state, &line, &painted, {last->left(), 20}), 19u);
}

}  // namespace
