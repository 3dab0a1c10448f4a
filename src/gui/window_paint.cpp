// The window's paint pass: each element's looks, its box, its clip and its content, then its
// children, into the frame's scene in paint order. What cannot show is left out of the scene.
#include <algorithm>
#include <optional>

#include "gui/box_model.h"
#include "gui/text_box.h"
#include "gui/window.h"

namespace gui {

namespace {

// What the element itself paints (its box and shadows, not its children) is left out of the scene
// when this much outside what its ancestors let through: edges are antialiased and cached shapes
// are placed at whole device pixels, so a shape may reach a little past its box.
constexpr float cull_margin = 2;

// Where the element's own box and shadows can paint.
Bounds own_extent(const Node& node, const Style& s) {
    Bounds b = node.bounds;
    for (const auto& sh : s.box_shadows) {
        float grow = std::max(0.0f, sh.spread_radius + sh.blur_radius);
        b = unite(b, node.bounds.offset(sh.offset).grown(grow));
    }
    return b;
}

bool clips_content(const Style& s) {
    return s.overflow.x != Overflow::Visible || s.overflow.y != Overflow::Visible;
}

// Where a subtree can paint: its boxes and their shadows, without deferred overlays.
Bounds painted_extent(const Node& node) {
    Bounds b = own_extent(node, node.style);
    bool clips = clips_content(node.style);
    for (const auto& c : node.children)
        if (!c->overlay_priority && c->style.display != Display::None)
            b = unite(b, clips ? painted_extent(*c).intersect(node.bounds) : painted_extent(*c));
    return b;
}

bool has_border(const Style& s) {
    return s.border_widths.top > 0 || s.border_widths.right > 0 || s.border_widths.bottom > 0 ||
           s.border_widths.left > 0;
}

// The radii of the padding box, inside the borders.
Corners<float> inner_radii(const Corners<float>& radii, const Edges<float>& b) {
    return {std::max(0.0f, radii.top_left - std::max(b.top, b.left)),
            std::max(0.0f, radii.top_right - std::max(b.top, b.right)),
            std::max(0.0f, radii.bottom_right - std::max(b.bottom, b.right)),
            std::max(0.0f, radii.bottom_left - std::max(b.bottom, b.left))};
}

}  // namespace

void Window::paint(Node& node, bool in_overlay) {
    if (node.style.display == Display::None) return;
    if (node.overlay_priority && !in_overlay) return;
    paint_node(node);
}

void Window::paint_node(Node& node) {
    const Style& s = paint_looks(node);
    // Where nothing of a subtree can show, it is still painted, for what painting does besides
    // drawing (a focused field scrolled away keeps taking typed text), and what it drew is dropped.
    std::optional<std::size_t> drop_from;
    bool group = s.opacity < 1;
    if (group) {
        // The group is composed in a layer no larger than what the subtree can paint.
        Bounds layer = node.clip.intersect(painted_extent(node));
        if (layer.empty()) drop_from = scene_.primitives.size();
        scene_.primitives.emplace_back(PushOpacity{layer, s.opacity});
    }
    // Scrolled out of view or clipped away: the element's own shapes are left out, its children
    // still decide for themselves (they may overflow it).
    bool in_view = own_extent(node, s).grown(cull_margin).overlaps(node.clip);
    Corners<float> radii = resolve_radii(s.corner_radii, rem_size_, node.bounds.size);
    if (in_view) paint_box(node, s, radii);
    bool clips = clips_content(s);
    if (clips) {
        std::size_t at = scene_.primitives.size();
        if (!push_clip(node, s, radii) && !drop_from) drop_from = at;
    }
    paint_content(node, s, in_view, radii);
    for (auto& child : node.children)
        paint(*child, false);
    if (clips) scene_.primitives.emplace_back(PopClip{});
    if (group) scene_.primitives.emplace_back(PopOpacity{});
    if (drop_from) scene_.primitives.resize(*drop_from);
}

// The paint style: the element's own, then its focus, hover and press looks on top. Descendants
// inherit the text colour painted here, looks included.
const Style& Window::paint_looks(Node& node) {
    node.looked_style.reset();
    Hsla text_color = node.parent ? node.parent->text_style.color : node.text_style.color;
    if (node.style.text.color) text_color = *node.style.text.color;
    const Style* style = &node.style;
    if (auto* i = node.interactivity.get()) {
        bool focused = i->tracked_focus && i->tracked_focus->id() == focused_ && focused_ != 0;
        bool hovered = frame_.is_hovered(node);
        bool pressed = pointer_.is_pressed(node);
        if ((i->focus_look && focused) || (i->hover_look && hovered) || (i->active_look && pressed)) {
            // Kept on the node, so that tests can see what was painted.
            node.looked_style = std::make_unique<Style>(node.style);
            Style& looked = *node.looked_style;
            if (i->focus_look && focused) i->focus_look->apply_to(looked);
            if (i->hover_look && hovered) i->hover_look->apply_to(looked);
            if (i->active_look && pressed) i->active_look->apply_to(looked);
            if (looked.text.color) text_color = *looked.text.color;
            style = &looked;
        }
    }
    node.text_style.color = text_color;
    return *style;
}

// The element's shadows, then its background and borders.
void Window::paint_box(const Node& node, const Style& s, const Corners<float>& radii) {
    for (const auto& shadow : s.box_shadows)
        scene_.primitives.emplace_back(ShadowPrimitive{node.bounds, radii, shadow});
    if (!s.background && !(has_border(s) && s.border_color)) return;
    QuadPrimitive q;
    q.bounds = node.bounds;
    q.background = s.background;
    if (s.border_color) {
        q.border_widths = s.border_widths;
        q.border_color = *s.border_color;
    }
    q.corner_radii = radii;
    scene_.primitives.emplace_back(std::move(q));
}

// Clips the children to the padding box on the axes whose overflow is not visible; false when the
// clip lets nothing through.
bool Window::push_clip(const Node& node, const Style& s, const Corners<float>& radii) {
    Bounds clip_rect = inside_border(node.bounds, s);
    const Bounds& c = node.clip;
    if (s.overflow.x == Overflow::Visible)
        clip_rect = {{c.left(), clip_rect.top()}, {c.size.width, clip_rect.size.height}};
    if (s.overflow.y == Overflow::Visible)
        clip_rect = {{clip_rect.left(), c.top()}, {clip_rect.size.width, c.size.height}};
    scene_.primitives.emplace_back(PushClip{clip_rect, inner_radii(radii, s.border_widths)});
    return clip_rect.overlaps(c);
}

// Text lines, the image, the icon or what a custom element paints.
void Window::paint_content(Node& node, const Style& s, bool in_view, const Corners<float>& radii) {
    switch (node.kind) {
        case NodeKind::Text: paint_lines(node, content_box(node, s, rem_size_, viewport_size().width)); break;
        case NodeKind::Image: {
            Bounds inner = content_box(node, s, rem_size_, viewport_size().width);
            if (in_view) scene_.primitives.emplace_back(ImagePrimitive{inner, node.text, node.fit, radii});
            break;
        }
        case NodeKind::Svg: {
            Bounds inner = content_box(node, s, rem_size_, viewport_size().width);
            if (in_view) scene_.primitives.emplace_back(SvgPrimitive{inner, node.text, node.text_style.color});
            break;
        }
        case NodeKind::Custom:
            if (node.custom) paint_custom(node, in_view);
            break;
        case NodeKind::Div:
        case NodeKind::View: break;
    }
}

// The lines prepaint shaped, in the painted text colour, aligned in the content box, and clipped to
// the box of the text's container.
void Window::paint_lines(Node& node, const Bounds& inner) {
    const TextStyle& t = node.text_style;
    // Lines out of view are not shaped; a text with none to draw needs no clip.
    const bool draws = std::any_of(node.lines.begin(), node.lines.end(), [](const ShapedLine& l) { return l.layout != nullptr; });
    const Node* container = draws ? text_container(node) : nullptr;
    if (container) scene_.primitives.emplace_back(PushClip{container->bounds, {}});
    float y = inner.top();
    for (auto& line : node.lines) {
        if (!line.layout) {  // out of view: not shaped
            y += t.line_height;
            continue;
        }
        for (auto& run : line.runs) run.color = t.color;
        float x = inner.left();
        if (t.align == TextAlign::Center) x += (inner.size.width - line.width()) / 2;
        else if (t.align == TextAlign::Right) x += inner.size.width - line.width();
        scene_.primitives.emplace_back(TextPrimitive{{x, y}, t.line_height, line});
        y += t.line_height;
    }
    if (container) scene_.primitives.emplace_back(PopClip{});
}

void Window::paint_custom(Node& node, bool in_view) {
    std::size_t before = scene_.primitives.size();
    set_current_text_style(&node.text_style);
    PaintContext cx(*this, app_, scene_);
    node.custom->paint(node.bounds, cx);
    set_current_text_style(nullptr);
    if (!in_view) scene_.primitives.resize(before);
}

}  // namespace gui
