// Replays the layout cases that headless Chromium measured (layout/cases.json → layout/expected.json)
// through a window on the test platform: its boxes, and the lines of its text as they are painted.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "gui/gui.h"
#include "gui/testing.h"

namespace {

using nlohmann::json;
using gui::AnyElement;

// The whole string must match, so "-4px" gives px(-4) and "50%" gives percent(50), while "auto" or
// a bare "0" throws. The throw fails the test instead of letting a case run with a length nobody
// asked for.
gui::Length length_of(const std::string& v) {
    static const std::regex re(R"((-?[0-9.]+)(px|rem|%))");
    std::smatch m;
    if (!std::regex_match(v, m, re)) throw std::runtime_error("bad length " + v);
    float n = std::stof(m[1]);
    if (m[2] == "px") return gui::px(n);
    if (m[2] == "rem") return gui::rem(n);
    // Only "%" is left here, since the pattern admits just three units.
    return gui::percent(n);
}

// Every value not named here, "stretch" included, becomes Stretch without an error, so a case that
// uses another keyword needs its own line first.
gui::Align align_of(const std::string& v) {
    if (v == "flex-start") return gui::Align::FlexStart;
    if (v == "flex-end") return gui::Align::FlexEnd;
    if (v == "center") return gui::Align::Center;
    return gui::Align::Stretch;
}

// As with align_of, an unlisted value does not throw: it becomes FlexStart.
gui::Justify justify_of(const std::string& v) {
    if (v == "flex-end") return gui::Justify::FlexEnd;
    if (v == "center") return gui::Justify::Center;
    if (v == "space-between") return gui::Justify::SpaceBetween;
    if (v == "space-around") return gui::Justify::SpaceAround;
    if (v == "space-evenly") return gui::Justify::SpaceEvenly;
    return gui::Justify::FlexStart;
}

// One case as the framework's own element tree, so that its text is measured, wrapped, truncated
// and aligned by the path a window takes, with the deterministic test text system.
struct CaseView {
    json root;

    // Builds the tree depth first, each parent before its children and the children in their JSON
    // order. A node with "text" is a leaf: its "style" and "children" are not read, so text
    // styling has to sit on a div above it.
    static AnyElement build(const json& j) {
        // The browser measures each word as one box that cannot break: overflow-wrap: normal.
        if (j.contains("text")) return gui::text(j["text"].get<std::string>()).overflow_wrap_normal();
        gui::Div d = gui::div();
        // Both are named copies because items() only refers to the object it walks; called on the
        // temporary that value() returns, it could outlive it in the loop below.
        const json style = j.value("style", json::object());
        const json children = j.value("children", json::array());
        // JSON objects iterate in key order, not in the order written in the file. "padding"
        // therefore comes before "padding-left", and "margin" before its sides: padding 10px with
        // padding-left 4px ends as 4 on the left and 10 elsewhere.
        for (auto& [key, value] : style.items()) d.edit([&](gui::Style& s) { apply(s, key, value); });
        for (const auto& c : children) d.child(build(c));
        return d;
    }

    // Sets one CSS property on the style. An unknown key throws, so a case cannot be compared
    // after one of its properties was silently dropped.
    static void apply(gui::Style& s, const std::string& key, const json& value) {
        // Read on demand, not up front: flex-grow and flex-shrink are JSON numbers, and asking a
        // number for a string throws.
        auto str = [&] { return value.get<std::string>(); };
        if (key == "width") s.size.x = length_of(str());
        else if (key == "height") s.size.y = length_of(str());
        else if (key == "min-width") s.min_size.x = length_of(str());
        else if (key == "min-height") s.min_size.y = length_of(str());
        else if (key == "max-width") s.max_size.x = length_of(str());
        else if (key == "max-height") s.max_size.y = length_of(str());
        else if (key == "flex-direction") s.direction = str() == "column" ? gui::FlexDirection::Column : gui::FlexDirection::Row;
        else if (key == "flex-wrap") s.wrap = str() == "wrap" ? gui::FlexWrap::Wrap : gui::FlexWrap::NoWrap;
        else if (key == "flex-grow") s.grow = value.get<float>();
        else if (key == "flex-shrink") s.shrink = value.get<float>();
        else if (key == "flex-basis") s.basis = length_of(str());
        else if (key == "gap") s.gap = {length_of(str()), length_of(str())};
        else if (key == "row-gap") s.gap.y = length_of(str());
        else if (key == "column-gap") s.gap.x = length_of(str());
        else if (key == "padding") s.padding = gui::Edges<gui::Length>::all(length_of(str()));
        else if (key == "padding-top") s.padding.top = length_of(str());
        else if (key == "padding-right") s.padding.right = length_of(str());
        else if (key == "padding-bottom") s.padding.bottom = length_of(str());
        else if (key == "padding-left") s.padding.left = length_of(str());
        else if (key == "margin") s.margin = gui::Edges<gui::Length>::all(length_of(str()));
        else if (key == "margin-top") s.margin.top = length_of(str());
        else if (key == "margin-right") s.margin.right = length_of(str());
        else if (key == "margin-bottom") s.margin.bottom = length_of(str());
        else if (key == "margin-left") s.margin.left = length_of(str());
        else if (key == "border-width") s.border_widths = gui::Edges<float>::all(*length_of(str()).resolve(16, {}));
        else if (key == "border-left-width") s.border_widths.left = *length_of(str()).resolve(16, {});
        else if (key == "border-top-width") s.border_widths.top = *length_of(str()).resolve(16, {});
        else if (key == "position") s.position = str() == "absolute" ? gui::Position::Absolute : gui::Position::Relative;
        else if (key == "top") s.inset.top = length_of(str());
        else if (key == "right") s.inset.right = length_of(str());
        else if (key == "bottom") s.inset.bottom = length_of(str());
        else if (key == "left") s.inset.left = length_of(str());
        else if (key == "align-items") s.align_items = align_of(str());
        else if (key == "align-self") s.align_self = align_of(str());
        else if (key == "justify-content") s.justify_content = justify_of(str());
        else if (key == "overflow") s.overflow = {gui::Overflow::Hidden, gui::Overflow::Hidden};
        else if (key == "font-size") s.text.font_size = length_of(str());
        else if (key == "line-height") s.text.line_height = length_of(str());
        else if (key == "white-space") s.text.white_space = str() == "nowrap" ? gui::WhiteSpace::NoWrap : gui::WhiteSpace::Normal;
        else if (key == "text-overflow") s.text.ellipsis = str() == "ellipsis";
        else if (key == "text-align")
            s.text.align = str() == "center" ? gui::TextAlign::Center : str() == "right" ? gui::TextAlign::Right : gui::TextAlign::Left;
        else throw std::runtime_error("unknown style " + key);
    }
};

// A file that cannot be opened reads as empty input, which parse rejects with an exception, so a
// wrong directory fails the test and does not pass with no cases.
json read(const char* file) {
    std::ifstream in(std::string(ORLO_GUI_LAYOUT_DIR) + "/" + file);
    return json::parse(in);
}

// Each case is drawn in its own window, then checked twice: node bounds against "boxes", painted
// text against "lines". An ASSERT that fails returns from the whole test, so later cases do not
// run; an EXPECT lets the rest continue.
TEST(FlexLayout, MatchesTheBoxesAndLinesChromiumMeasured) {
    json cases = read("cases.json");
    json expected = read("expected.json");
    ASSERT_EQ(cases.size(), expected.size());
    for (const auto& c : cases) {
        std::string name = c["name"];
        SCOPED_TRACE(name);
        gui::TestApp t;
        // A copy, captured by value in both lambdas, so the view owns its JSON and can build the
        // tree again whenever it is rendered.
        json root = c["root"];
        gui::Window& w = t.open_window({2000, 2000}, [root](gui::Window&, gui::App&) {
            return gui::AnyView{0, [root](gui::Window&, gui::App&) { return CaseView::build(root); }};
        });
        const std::vector<gui::Node*>& nodes = w.painted_nodes();
        // at() throws on a missing name, whereas operator[] on a const json has undefined
        // behaviour for a missing key.
        const json& boxes = expected.at(name).at("boxes");
        // Nodes and boxes are paired by index alone, so unequal counts would make every later
        // comparison meaningless.
        ASSERT_EQ(nodes.size(), boxes.size());
        // Expected positions are relative to the root box, so the root's own place in the window
        // is subtracted and box 0 compares as 0, 0.
        gui::Point origin = nodes[0]->bounds.origin;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            SCOPED_TRACE("box " + std::to_string(i));
            gui::Bounds b = nodes[i]->bounds;
            // A box is left, top, width, height. The tolerance absorbs rounding: 33.33 against
            // 33.3 passes, 33.5 does not.
            EXPECT_NEAR(b.left() - origin.x, boxes[i][0].get<float>(), 0.1);
            EXPECT_NEAR(b.top() - origin.y, boxes[i][1].get<float>(), 0.1);
            EXPECT_NEAR(b.size.width, boxes[i][2].get<float>(), 0.1);
            EXPECT_NEAR(b.size.height, boxes[i][3].get<float>(), 0.1);
        }
        // The painted lines of each text leaf, in paint order: where the browser put its words.
        std::vector<const gui::TextPrimitive*> painted;
        for (const auto& p : w.scene().primitives)
            if (const auto* text = std::get_if<gui::TextPrimitive>(&p)) painted.push_back(text);
        // Index of the first painted line not yet claimed by a leaf. With leaves of 2 and 3 lines,
        // the first takes 0 and 1, the second 2 to 4. This needs one primitive per line and leaves
        // painted in node order.
        std::size_t next = 0;
        const json& lines = expected.at(name).at("lines");
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const gui::Node& n = *nodes[i];
            if (n.kind != gui::NodeKind::Text) continue;
            SCOPED_TRACE("text " + std::to_string(i));
            // Must come before the slice below, which would otherwise run past the end of painted.
            ASSERT_LE(next + n.lines.size(), painted.size());
            std::vector<const gui::TextPrimitive*> mine(painted.begin() + long(next), painted.begin() + long(next + n.lines.size()));
            next += n.lines.size();
            if (n.text_style.ellipsis) {
                // The browser cannot say where its ellipsis cuts: the line fits its box, and it is
                // cut, ending in "…", exactly when the whole text (half the font size a character)
                // would not fit.
                ASSERT_EQ(mine.size(), 1u);
                const gui::TextPrimitive& line = *mine[0];
                EXPECT_LE(line.line.width(), n.bounds.size.width + 0.01f);
                EXPECT_NEAR(line.origin.x, n.bounds.left(), 0.01f);
                // At font size 16, ten characters need 80: a box 80 wide fits them, one 79 wide
                // must cut.
                bool fits = float(n.text.size()) * n.text_style.font_size / 2 <= n.bounds.size.width;
                if (fits) {
                    EXPECT_EQ(line.line.text, n.text);
                } else {
                    EXPECT_TRUE(line.line.text.ends_with("\xE2\x80\xA6")) << line.line.text;
                }
                // Skips the lookup below, so a leaf with an ellipsis needs no entry under "lines".
                continue;
            }
            // The key is the index among all nodes, not among text leaves: a div holding two texts
            // has its lines under "1" and "2".
            const json& want = lines.at(std::to_string(i));
            ASSERT_EQ(mine.size(), want.size());
            for (std::size_t l = 0; l < mine.size(); ++l) {
                SCOPED_TRACE("line " + std::to_string(l));
                // A line is left, top, right. Unlike a box, its third number is an edge and not a
                // width, hence the origin plus the width below.
                EXPECT_NEAR(mine[l]->origin.x - origin.x, want[l][0].get<float>(), 0.1);
                EXPECT_NEAR(mine[l]->origin.y - origin.y, want[l][1].get<float>(), 0.1);
                EXPECT_NEAR(mine[l]->origin.x + mine[l]->line.width() - origin.x, want[l][2].get<float>(), 0.1);
            }
        }
    }
}

}  // namespace
