// The box model of a placed element.
#include "gui/box_model.h"

#include <algorithm>
#include <optional>

namespace gui {

namespace {

// Declared ahead because it and resolved_padding call each other, climbing the tree.
float content_width(const Node& node, float rem, float viewport_width);

// Padding as the layout resolved it: percentages count against the parent's content width.
Edges<float> resolved_padding(const Node& node, float rem, float viewport_width) {
    const Edges<Length>& p = node.style.padding;
    std::optional<float> basis;
    auto fraction = [](const Length& l) { return l.kind == Length::Kind::Fraction; };
    // The parent is measured only when some side is a fraction, so the climb ends at the first
    // ancestor with no fractional padding, or at the root with the viewport width. Top and bottom
    // count against the width too.
    if (fraction(p.top) || fraction(p.right) || fraction(p.bottom) || fraction(p.left))
        basis = node.parent ? content_width(*node.parent, rem, viewport_width) : viewport_width;
    auto r = [&](const Length& l) { return l.resolve(rem, basis).value_or(0.0f); };
    return {r(p.top), r(p.right), r(p.bottom), r(p.left)};
}

// A node 200 wide with borders of 5 and padding of 10 on each side leaves 170.
float content_width(const Node& node, float rem, float viewport_width) {
    Edges<float> p = resolved_padding(node, rem, viewport_width);
    const Edges<float>& b = node.style.border_widths;
    return std::max(0.0f, node.bounds.size.width - b.left - b.right - p.left - p.right);
}

}  // namespace

Bounds inside_border(const Bounds& o, const Style& s) {
    const Edges<float>& b = s.border_widths;
    return {{o.left() + b.left, o.top() + b.top},
            {o.size.width - b.left - b.right, o.size.height - b.top - b.bottom}};
}

// Borders come from `s` but padding from `node.style`. The size stops at 0, while the origin still
// moves by the full border and padding.
Bounds content_box(const Node& node, const Style& s, float rem, float viewport_width) {
    Edges<float> p = resolved_padding(node, rem, viewport_width);
    const Edges<float>& b = s.border_widths;
    const Bounds& o = node.bounds;
    return {{o.left() + b.left + p.left, o.top() + b.top + p.top},
            {std::max(0.0f, o.size.width - b.left - b.right - p.left - p.right),
             std::max(0.0f, o.size.height - b.top - b.bottom - p.top - p.bottom)}};
}

// Radii are kept between 0 and half the shorter side: in a 100 by 40 box, 30 becomes 20. Fractions
// count against the shorter side.
Corners<float> resolve_radii(const Corners<Length>& c, float rem, Size size) {
    float limit = std::min(size.width, size.height) / 2;
    auto r = [&](Length l) {
        return std::min(limit, std::max(0.0f, l.resolve(rem, std::min(size.width, size.height)).value_or(0)));
    };
    return {r(c.top_left), r(c.top_right), r(c.bottom_right), r(c.bottom_left)};
}

}  // namespace gui
