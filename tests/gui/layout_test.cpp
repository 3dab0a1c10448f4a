// Replays the layout cases that headless Chromium measured (layout/cases.json → layout/expected.json)
// through our flex engine, with text measured by the deterministic test text system.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "gui/layout.h"
#include "gui/test_platform.h"
#include "gui/text.h"

namespace {

using nlohmann::json;

gui::Length length_of(const std::string& v) {
    static const std::regex re(R"((-?[0-9.]+)(px|rem|%))");
    std::smatch m;
    if (!std::regex_match(v, m, re)) throw std::runtime_error("bad length " + v);
    float n = std::stof(m[1]);
    if (m[2] == "px") return gui::px(n);
    if (m[2] == "rem") return gui::rems(n);
    return gui::percent(n);
}

gui::Align align_of(const std::string& v) {
    if (v == "flex-start") return gui::Align::FlexStart;
    if (v == "flex-end") return gui::Align::FlexEnd;
    if (v == "center") return gui::Align::Center;
    return gui::Align::Stretch;
}

gui::Justify justify_of(const std::string& v) {
    if (v == "flex-end") return gui::Justify::FlexEnd;
    if (v == "center") return gui::Justify::Center;
    if (v == "space-between") return gui::Justify::SpaceBetween;
    if (v == "space-around") return gui::Justify::SpaceAround;
    if (v == "space-evenly") return gui::Justify::SpaceEvenly;
    return gui::Justify::FlexStart;
}

struct TextStyleIn {
    float font_size = 16;
    float line_height = 20;
    bool nowrap = false;
};

// The tree of one case: styles and nodes live in stable deques.
struct Tree {
    std::deque<gui::Style> styles;
    std::deque<gui::LayoutNode> nodes;
    std::vector<gui::LayoutNode*> order;  // pre-order, as the generator numbers the boxes
    gui::TextSystem text{std::make_unique<gui::TestTextSystem>()};

    gui::LayoutNode* build(const json& j, TextStyleIn inherited) {
        auto& style = styles.emplace_back();
        auto& node = nodes.emplace_back();
        node.style = &style;
        order.push_back(&node);
        if (j.contains("text")) {
            std::string content = j["text"];
            TextStyleIn t = inherited;
            node.measure = [this, content, t](gui::KnownSize known, gui::Axes<gui::AvailableSpace> avail) {
                gui::Font font;
                if (t.nowrap) {
                    gui::FontRun run{content.size(), font};
                    return gui::Size{text.layout_line(content, t.font_size, std::span(&run, 1))->width, t.line_height};
                }
                float width = known.x ? *known.x
                              : avail.x.is_definite() ? avail.x.value
                              : avail.x.kind == gui::AvailableSpace::Kind::MinContent ? 0.0f
                                                                                     : std::numeric_limits<float>::infinity();
                auto lines = text.wrap_paragraph(content, t.font_size, font, width);
                float w = 0;
                for (auto& l : lines) w = std::max(w, l.width);
                return gui::Size{known.x ? *known.x : w, float(lines.size()) * t.line_height};
            };
            return &node;
        }
        TextStyleIn mine = inherited;
        const json style_of = j.value("style", json::object());
        const json children = j.value("children", json::array());
        for (auto& [key, value] : style_of.items()) apply(style, mine, key, value);
        for (const auto& c : children) node.children.push_back(build(c, mine));
        return &node;
    }

    static void apply(gui::Style& s, TextStyleIn& t, const std::string& key, const json& value) {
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
        else if (key == "font-size") t.font_size = *length_of(str()).resolve(16, {});
        else if (key == "line-height") t.line_height = *length_of(str()).resolve(16, {});
        else if (key == "white-space") t.nowrap = str() == "nowrap";
        else throw std::runtime_error("unknown style " + key);
    }
};

json read(const char* file) {
    std::ifstream in(std::string(ORLO_GUI_LAYOUT_DIR) + "/" + file);
    return json::parse(in);
}

gui::Bounds absolute(const gui::LayoutNode& node, const std::vector<const gui::LayoutNode*>& parents) {
    gui::Bounds b = node.bounds;
    for (const auto* p : parents) b.origin = b.origin + p->bounds.origin;
    return b;
}

void collect(const gui::LayoutNode& node, std::vector<const gui::LayoutNode*>& parents, std::vector<gui::Bounds>& out) {
    out.push_back(absolute(node, parents));
    parents.push_back(&node);
    for (const auto* c : node.children) collect(*c, parents, out);
    parents.pop_back();
}

TEST(FlexLayout, MatchesTheBoxesChromiumMeasured) {
    json cases = read("cases.json");
    json expected = read("expected.json");
    ASSERT_EQ(cases.size(), expected.size());
    for (const auto& c : cases) {
        std::string name = c["name"];
        SCOPED_TRACE(name);
        Tree tree;
        gui::LayoutNode* root = tree.build(c["root"], {});
        gui::compute_layout(*root, {2000, 2000}, 16);
        std::vector<gui::Bounds> got;
        std::vector<const gui::LayoutNode*> parents;
        // The root's own bounds are its place in the viewport; boxes are relative to the root.
        root->bounds.origin = {0, 0};
        collect(*root, parents, got);
        const json& boxes = expected.at(name);
        ASSERT_EQ(got.size(), boxes.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("box " + std::to_string(i));
            EXPECT_NEAR(got[i].origin.x, boxes[i][0].get<float>(), 0.1);
            EXPECT_NEAR(got[i].origin.y, boxes[i][1].get<float>(), 0.1);
            EXPECT_NEAR(got[i].size.width, boxes[i][2].get<float>(), 0.1);
            EXPECT_NEAR(got[i].size.height, boxes[i][3].get<float>(), 0.1);
        }
    }
}

}  // namespace
