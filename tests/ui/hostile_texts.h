// The texts a service or a user can send that are hardest to draw, and the checks both windows'
// views pass with them: every text keeps to the box it is clipped to and every box to the box
// around it, the window's own texts are not squeezed, and a name is one line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"
#include "gui/text_box.h"

namespace ui::testing {

struct HostileText {
    const char* what;
    std::string text;
    // The text draws nothing: a name made of it shows its id.
    bool invisible = false;
};

inline std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out.append(piece);
    return out;
}

inline std::vector<HostileText> hostile_texts() {
    return {
        {"10,000 characters", repeated("Rain city ", 1000)},
        {"a word of 5,000 letters", std::string(5000, 'W')},
        {"200 combining marks on one letter", "Z" + repeated("\u0301", 100) + repeated("\u0316", 100) + " city"},
        {"a right-to-left override", "\u202Enimda_mrofltalp"},
        {"zero-width characters only", "\u200B\u200C\u200D\u2060\uFEFF", true},
        {"line breaks", "North\nShore\r\n\u2028City"},
    };
}

// The two window sizes every view is drawn at: the smallest the window takes, and the size it opens at.
inline const gui::Size window_sizes[] = {{1000, 680}, {1240, 780}};

// The nearest ancestor of `node`, up to its box, that scrolls or clips its content's height: what it
// holds may reach below the box, and is cut at the area, which itself must lie inside the box.
inline const gui::Node* clip_area_within(const gui::Node& node, const gui::Node* box) {
    for (const gui::Node* n = node.parent; n; n = n->parent) {
        if (n->style.overflow.y != gui::Overflow::Visible) return n;
        if (n == box) break;
    }
    return nullptr;
}

inline std::string describe(gui::Bounds b) {
    return std::to_string(int(b.left())) + "," + std::to_string(int(b.top())) + " " + std::to_string(int(b.size.width)) +
           "x" + std::to_string(int(b.size.height));
}

// `inner`, what `node` draws, inside the box it is clipped to (text_container, or the window), and
// that box inside its own, up to the window; where an area between them scrolls or shows only the
// first lines, `inner` lies inside that area across and the area inside the box. `checked` holds
// the boxes already seen this frame.
inline void expect_nested(const gui::Node& node, gui::Bounds inner, gui::Bounds whole_window, std::set<const gui::Node*>& checked) {
    const gui::Node* box = gui::text_container(node);
    const gui::Bounds outer = box ? box->bounds : whole_window;
    const std::string what = gui::id_chain_of(node) + " " + describe(inner) + " in " + (box ? gui::id_chain_of(*box) : "the window") +
                             " " + describe(outer);
    if (const gui::Node* area = clip_area_within(node, box)) {
        EXPECT_TRUE(gui::contains(outer, area->bounds)) << "a clipped area leaves its box: " << gui::id_chain_of(*area);
        const gui::Bounds across{{inner.left(), area->bounds.top()}, {inner.size.width, area->bounds.size.height}};
        EXPECT_TRUE(gui::contains(area->bounds, across)) << "runs across its area: " << what;
    } else {
        EXPECT_TRUE(gui::contains(outer, inner)) << "leaves its box: " << what;
    }
    if (box && checked.insert(box).second) expect_nested(*box, box->bounds, whole_window, checked);
}

// Every text of the last frame lies inside the box it is clipped to, and every box inside the one
// around it, up to the window.
inline void expect_texts_inside_their_boxes(gui::Window& window) {
    const std::vector<gui::TextPlacement> placements = gui::text_placements(window);
    EXPECT_FALSE(placements.empty());
    std::set<const gui::Node*> checked;
    for (const gui::TextPlacement& p : placements) expect_nested(*p.node, p.lines, {{0, 0}, window.viewport_size()}, checked);
}

// How many lines each text of the last frame takes, by what it says (the most, where a text is drawn
// more than once).
using LineCounts = std::map<std::string, std::size_t>;
inline LineCounts line_counts(gui::Window& window) {
    LineCounts out;
    for (const gui::TextPlacement& p : gui::text_placements(window)) {
        std::size_t& lines = out[p.node->text];
        lines = std::max(lines, p.node->lines.size());
    }
    return out;
}

// The window's own texts, those the same screen also draws with plain data (`plain`), take no more
// lines than there: what the service sends cannot squeeze a label, a pill or a button.
inline void expect_own_texts_as_with_plain_data(gui::Window& window, const LineCounts& plain) {
    for (const auto& [text, lines] : line_counts(window)) {
        const auto own = plain.find(text);
        if (own == plain.end()) continue;
        EXPECT_LE(lines, own->second) << "\"" << text << "\" is squeezed onto " << lines << " lines";
    }
}

// The element shows one line of text: a name never wraps.
inline void expect_one_line(gui::Window& window, const gui::IdChain& chain) {
    SCOPED_TRACE(chain.to_string());
    const gui::Node& element = gui::element(window, chain);
    std::size_t lines = 0;
    for (const auto& child : element.children)
        if (child->kind == gui::NodeKind::Text) lines += child->lines.size();
    EXPECT_EQ(lines, 1u);
}

}  // namespace ui::testing
