// The window's frame pipeline: build the element tree, expand views and identities, lay it out,
// place it, prepaint and paint it in order, then show the scene.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "gui/window.h"
#include "gui/window_detail.h"

namespace gui {

namespace {

// splitmix64's finaliser over the pair: inputs that differ in one bit give unrelated keys.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    std::uint64_t x = h * 0x9E3779B97F4A7C15ull + v + 0x632BE59BD9B4E019ull;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t hash_text(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

constexpr std::uint64_t by_id = 1, by_position = 2;

// An element with an id is known by the chain of ids above it, so that unnamed wrappers that come
// and go around it do not change who it is; one without is known by its place under its parent.
std::uint64_t child_key(std::uint64_t parent, std::uint64_t id_scope, const Node& child, std::size_t index) {
    if (child.id)
        return mix(mix(id_scope, by_id), mix(hash_text(child.id->name), child.id->index ? *child.id->index + 1 : 0));
    return mix(mix(parent, by_position), index);
}

std::string id_chain_text(const Node& node) {
    std::string out;
    for (const Node* n = &node; n; n = n->parent)
        if (n->id) out = n->id->to_string() + (out.empty() ? "" : "/" + out);
    return out;
}

TextStyle inherit_text_style(const TextStyle& parent, const TextStyleRefinement& r, float rem) {
    TextStyle t = parent;
    if (r.color) t.color = *r.color;
    if (r.font_family) t.font_family = *r.font_family;
    if (r.font_size) {
        if (r.font_size->kind == Length::Kind::Fraction) t.font_size = parent.font_size * r.font_size->value;
        else t.font_size = r.font_size->resolve(rem, std::nullopt).value_or(parent.font_size);
    }
    if (r.font_weight) t.font_weight = *r.font_weight;
    if (r.italic) t.italic = *r.italic;
    if (r.line_height) {
        if (r.line_height->kind == Length::Kind::Fraction) {
            t.line_height_factor = r.line_height->value;
        } else {
            t.line_height_factor = 0;
            t.line_height = r.line_height->resolve(rem, std::nullopt).value_or(t.line_height);
        }
    }
    if (t.line_height_factor > 0) t.line_height = std::round(t.font_size * t.line_height_factor);
    if (r.align) t.align = *r.align;
    if (r.white_space) t.white_space = *r.white_space;
    if (r.ellipsis) t.ellipsis = *r.ellipsis;
    return t;
}

std::vector<std::string_view> split_paragraphs(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        std::size_t end = nl > start && text[nl - 1] == '\r' ? nl - 1 : nl;
        out.push_back(text.substr(start, end - start));
        start = nl + 1;
    }
}

Corners<float> resolve_radii(const Corners<Length>& c, float rem, Size size) {
    float limit = std::min(size.width, size.height) / 2;
    auto r = [&](Length l) { return std::min(limit, std::max(0.0f, l.resolve(rem, std::min(size.width, size.height)).value_or(0))); };
    return {r(c.top_left), r(c.top_right), r(c.bottom_right), r(c.bottom_left)};
}

Bounds unite(Bounds a, Bounds b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    float l = std::min(a.left(), b.left()), t = std::min(a.top(), b.top());
    float r = std::max(a.right(), b.right()), bo = std::max(a.bottom(), b.bottom());
    return {{l, t}, {r - l, bo - t}};
}

// What the element itself paints (its box and shadows, not its children) is left out of the scene
// when this much outside what its ancestors let through: edges are antialiased and cached shapes
// are placed at whole device pixels, so a shape may reach a little past its box.
constexpr float cull_margin = 2;

Bounds grown(Bounds b, float by) { return {{b.left() - by, b.top() - by}, {b.size.width + 2 * by, b.size.height + 2 * by}}; }

// Whether a and b share some area; a zero-sized box shares none.
bool overlaps(Bounds a, Bounds b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

// Where the element's own box and shadows can paint.
Bounds own_extent(const Node& node, const Style& s) {
    Bounds b = node.bounds;
    for (const auto& sh : s.box_shadows) {
        float grow = std::max(0.0f, sh.spread_radius + sh.blur_radius);
        b = unite(b, grown(node.bounds.offset(sh.offset), grow));
    }
    return b;
}

// Where a subtree can paint: its boxes and their shadows, without deferred overlays.
Bounds painted_extent(const Node& node) {
    Bounds b = own_extent(node, node.style);
    bool clips = node.style.overflow.x != Overflow::Visible || node.style.overflow.y != Overflow::Visible;
    for (const auto& c : node.children)
        if (!c->overlay_priority && c->style.display != Display::None)
            b = unite(b, clips ? painted_extent(*c).intersect(node.bounds) : painted_extent(*c));
    return b;
}

float content_width(const Node& node, float rem, float viewport_width);

// Padding as the layout resolved it: percentages count against the parent's content width.
Edges<float> resolved_padding(const Node& node, float rem, float viewport_width) {
    const Edges<Length>& p = node.style.padding;
    std::optional<float> basis;
    auto fraction = [](const Length& l) { return l.kind == Length::Kind::Fraction; };
    if (fraction(p.top) || fraction(p.right) || fraction(p.bottom) || fraction(p.left))
        basis = node.parent ? content_width(*node.parent, rem, viewport_width) : viewport_width;
    auto r = [&](const Length& l) { return l.resolve(rem, basis).value_or(0.0f); };
    return {r(p.top), r(p.right), r(p.bottom), r(p.left)};
}

float content_width(const Node& node, float rem, float viewport_width) {
    Edges<float> p = resolved_padding(node, rem, viewport_width);
    const Edges<float>& b = node.style.border_widths;
    return std::max(0.0f, node.bounds.size.width - b.left - b.right - p.left - p.right);
}

// Where text and images go: inside the border and the padding, as the layout measured them.
Bounds content_box(const Node& node, const Style& s, float rem, float viewport_width) {
    Edges<float> p = resolved_padding(node, rem, viewport_width);
    const Edges<float>& b = s.border_widths;
    const Bounds& o = node.bounds;
    return {{o.left() + b.left + p.left, o.top() + b.top + p.top},
            {std::max(0.0f, o.size.width - b.left - b.right - p.left - p.right),
             std::max(0.0f, o.size.height - b.top - b.bottom - p.top - p.bottom)}};
}

}  // namespace

void Window::draw(bool force) {
    if ((!dirty_ && !force) || drawing_ || !platform_ || close_requested_) return;
    drawing_ = true;
    dirty_ = false;
    app_.begin_update();

    paint_order_.clear();
    overlays_.clear();
    hitboxes_.clear();
    scene_.clear();
    retired_input_handler_.reset();
    painted_input_handler_.reset();
    base_text_style_.font_size = rem_size_;
    base_text_style_.line_height = std::round(rem_size_ * base_text_style_.line_height_factor);
    current_text_style_ = &base_text_style_;

    std::unique_ptr<Node> root;
    if (root_view_.render) root = root_view_.render(*this, app_).take_node();
    if (!root) root = div().take_node();
    root_ = std::move(root);
    id_keys_.clear();
    duplicate_ids_.clear();
    expand(*root_, nullptr, root_key, root_key, base_text_style_);

    Size viewport = viewport_size();
    compute_layout(root_->layout, viewport, rem_size_);
    Bounds window_bounds{{0, 0}, viewport};
    frame_time_ = app_.now();
    place(*root_, {0, 0}, {0, 0}, window_bounds);
    prune_scroll_offsets();

    prepaint(*root_, false);
    std::stable_sort(overlays_.begin(), overlays_.end(),
                     [](const Node* a, const Node* b) { return *a->overlay_priority < *b->overlay_priority; });
    // Overlays may defer further overlays; they join the end of the list.
    for (std::size_t i = 0; i < overlays_.size(); ++i) prepaint(*overlays_[i], true);
    compute_hover();

    paint(*root_, false);
    for (Node* overlay : overlays_) paint(*overlay, true);
    current_text_style_ = &base_text_style_;

    input_handler_ = std::move(painted_input_handler_);
    scene_.size = viewport;
    scene_.scale_factor = platform_->scale_factor();
    platform_->present(scene_);
    app_.text_system().finish_frame();
    update_cursor();
    drawing_ = false;
    App& app = app_;
    std::uint64_t id = id_;
    app.end_update();
    // The effects delivered just now may have closed this window.
    if (app.window_by_id(id) == this) refresh_ime_snapshot();
}

void Window::expand(Node& node, Node* parent, std::uint64_t key, std::uint64_t id_scope, const TextStyle& inherited) {
    while (node.kind == NodeKind::View && node.render_view) {
        auto render = std::move(node.render_view);
        std::unique_ptr<Node> rendered = render(*this, app_);
        if (!rendered) rendered = div().take_node();
        auto id = node.id;
        node = std::move(*rendered);
        if (!node.id) node.id = id;
    }
    node.parent = parent;
    if (node.id && parent) {
        // Two elements under one chain would share their scroll offset and press; the later ones
        // are told apart by their order, and the view's author hears of it.
        unsigned& seen = id_keys_[key];
        if (seen++ > 0) {
            std::string chain = id_chain_text(node);
            key = mix(key, seen);
            if (std::find(duplicate_ids_.begin(), duplicate_ids_.end(), chain) == duplicate_ids_.end()) {
                duplicate_ids_.push_back(chain);
#ifndef NDEBUG
                if (reported_duplicates_.insert(chain).second)
                    std::fprintf(stderr, "gui: more than one element has the id chain \"%s\"\n", chain.c_str());
#endif
            }
        }
    }
    node.key = key;
    if (node.id) id_scope = key;
    node.text_style = inherit_text_style(inherited, node.style.text, rem_size_);
    node.layout = LayoutNode{};
    if (node.kind == NodeKind::Custom && node.custom) {
        set_current_text_style(&node.text_style);
        RequestLayoutContext cx(*this, app_);
        node.style = node.custom->request_layout(cx);
        set_current_text_style(nullptr);
    }
    node.layout.style = &node.style;
    if (node.kind == NodeKind::Text) {
        // Centred or right-aligned text fills its row so that the alignment shows, as it would in a
        // block of text.
        if (node.text_style.align != TextAlign::Left && parent && parent->style.direction == FlexDirection::Row)
            node.style.grow = 1;
        Node* self = &node;
        TextSystem* ts = &app_.text_system();
        node.paragraphs.clear();
        node.layout.measure = [self, ts](KnownSize known, Axes<AvailableSpace> available) -> Size {
            const TextStyle& t = self->text_style;
            std::vector<std::string_view> paras = split_paragraphs(self->text);
            if (self->paragraphs.size() != paras.size()) {
                self->paragraphs.clear();
                for (std::string_view para : paras) self->paragraphs.push_back(ts->prepare_paragraph(para, t.font_size, t.font()));
            }
            float width = 0;
            std::size_t lines = 0;
            bool nowrap = t.white_space == WhiteSpace::NoWrap;
            float wrap_width = std::numeric_limits<float>::infinity();
            if (known.x) wrap_width = *known.x;
            else if (available.x.is_definite()) wrap_width = available.x.value;
            else if (available.x.kind == AvailableSpace::Kind::MinContent) wrap_width = 0;
            for (std::size_t i = 0; i < paras.size(); ++i) {
                const PreparedParagraph& prepared = self->paragraphs[i];
                if (nowrap) {
                    float w = prepared.layout->width;
                    // A truncated line can shrink to nothing: it ends in "…" instead of overflowing.
                    if (t.ellipsis && available.x.kind == AvailableSpace::Kind::MinContent) w = 0;
                    else if (t.ellipsis && std::isfinite(wrap_width)) w = std::min(w, wrap_width);
                    width = std::max(width, w);
                    ++lines;
                    continue;
                }
                for (const auto& line : TextSystem::wrap(prepared, paras[i], wrap_width)) {
                    width = std::max(width, line.width);
                    ++lines;
                }
            }
            if (known.x) width = *known.x;
            return {width, float(lines) * t.line_height};
        };
    }
    node.layout.children.clear();
    node.layout.children.reserve(node.children.size());
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        Node& child = *node.children[i];
        expand(child, &node, child_key(key, id_scope, child, i), id_scope, node.text_style);
        node.layout.children.push_back(&child.layout);
    }
}

void Window::place(Node& node, Point parent_origin, Point parent_scroll, Bounds clip) {
    node.bounds = {parent_origin + node.layout.bounds.origin - parent_scroll, node.layout.bounds.size};
    if (node.overlay_priority) clip = {{0, 0}, viewport_size()};
    node.clip = clip;
    node.visible = clip.intersect(node.bounds);
    node.scroll_offset = {0, 0};
    const Style& s = node.style;
    if (detail::scrolls(s)) place_scroll(node);
    Bounds child_clip = clip;
    Bounds inner{{node.bounds.left() + s.border_widths.left, node.bounds.top() + s.border_widths.top},
                 {node.bounds.size.width - s.border_widths.left - s.border_widths.right,
                  node.bounds.size.height - s.border_widths.top - s.border_widths.bottom}};
    if (s.overflow.x != Overflow::Visible) {
        float l = std::max(child_clip.left(), inner.left()), r = std::min(child_clip.right(), inner.right());
        child_clip.origin.x = l;
        child_clip.size.width = std::max(0.0f, r - l);
    }
    if (s.overflow.y != Overflow::Visible) {
        float t = std::max(child_clip.top(), inner.top()), b = std::min(child_clip.bottom(), inner.bottom());
        child_clip.origin.y = t;
        child_clip.size.height = std::max(0.0f, b - t);
    }
    for (auto& child : node.children) place(*child, node.bounds.origin, node.scroll_offset, child_clip);
}

void Window::place_scroll(Node& node) {
    ScrollState& state = scroll_offsets_[node.key];
    state.drawn = frame_time_;
    ScrollHandle* handle = node.interactivity && node.interactivity->tracked_scroll ? &*node.interactivity->tracked_scroll : nullptr;
    if (handle && handle->state_->requested) state.offset = *std::exchange(handle->state_->requested, std::nullopt);
    const Style& s = node.style;
    Point max = detail::max_scroll_offset(node);
    Point& offset = state.offset;
    offset.x = s.overflow.x == Overflow::Scroll ? std::clamp(offset.x, 0.0f, max.x) : 0;
    offset.y = s.overflow.y == Overflow::Scroll ? std::clamp(offset.y, 0.0f, max.y) : 0;
    node.scroll_offset = offset;
    if (handle) {
        handle->state_->offset = offset;
        handle->state_->max = max;
    }
}

// Offsets of containers that stayed away longer than the window remembers are dropped; looking
// once a second keeps the cost off most frames.
void Window::prune_scroll_offsets() {
    if (frame_time_ - offsets_pruned_ < std::chrono::seconds(1)) return;
    offsets_pruned_ = frame_time_;
    std::erase_if(scroll_offsets_, [&](const auto& entry) { return frame_time_ - entry.second.drawn > scroll_offset_memory; });
}

void Window::prepaint(Node& node, bool in_overlay) {
    if (node.style.display == Display::None) return;
    if (node.overlay_priority && !in_overlay) {
        overlays_.push_back(&node);
        return;
    }
    prepaint_node(node);
    for (auto& child : node.children) prepaint(*child, false);
}

void Window::prepaint_node(Node& node) {
    paint_order_.push_back(&node);
    node.hitbox.reset();
    if (node.interactivity || detail::scrolls(node.style) || node.style.cursor) {
        bool blocks = node.interactivity && node.interactivity->block_mouse;
        node.hitbox = hitboxes_.size();
        hitboxes_.push_back({&node, node.visible, blocks});
    }
    if (node.kind == NodeKind::Text) {
        node.lines.clear();
        const TextStyle& t = node.text_style;
        const Style& s = node.style;
        Bounds inner = content_box(node, s, rem_size_, viewport_size().width);
        float content_width = inner.size.width;
        Font font = t.font();
        TextSystem& ts = app_.text_system();
        // A line wholly outside what the ancestors let through is kept as an empty place, not
        // shaped. Where it lies is reckoned generously: glyphs reach past their line box, and
        // centred or right-aligned lines start left of the box when they are wider than it.
        float y = inner.top();
        float reach = std::max(t.font_size, t.line_height);
        auto in_view = [&](float width) {
            const Bounds& c = node.clip;
            if (c.empty() || y + t.line_height + reach <= c.top() || y - reach >= c.bottom()) return false;
            if (!std::isfinite(width)) return true;
            float left = std::min(inner.left(), inner.right() - width) - reach;
            float right = std::max(inner.right(), inner.left() + width) + reach;
            return left < c.right() && c.left() < right;
        };
        std::vector<std::string_view> paras = split_paragraphs(node.text);
        for (std::size_t i = 0; i < paras.size(); ++i) {
            std::string_view para = paras[i];
            if (t.white_space == WhiteSpace::NoWrap) {
                // The measured paragraph gives its width; without it the line counts as wide.
                float width = node.paragraphs.size() == paras.size() && node.paragraphs[i].layout
                                  ? node.paragraphs[i].layout->width
                                  : std::numeric_limits<float>::infinity();
                if (!in_view(t.ellipsis ? std::min(width, content_width) : width)) {
                    node.lines.emplace_back();
                } else {
                    std::string shown = t.ellipsis ? ts.truncate(para, t.font_size, font, content_width) : std::string(para);
                    TextRun run = t.to_run(shown.size());
                    node.lines.push_back(ts.shape_line(shown, t.font_size, std::span(&run, 1)));
                }
                y += t.line_height;
                continue;
            }
            for (const auto& line : ts.wrap_paragraph(para, t.font_size, font, content_width)) {
                if (!in_view(line.width)) {
                    node.lines.emplace_back();
                } else {
                    std::string_view piece = para.substr(line.start, line.end - line.start);
                    TextRun run = t.to_run(piece.size());
                    node.lines.push_back(ts.shape_line(piece, t.font_size, std::span(&run, 1)));
                }
                y += t.line_height;
            }
        }
    }
    if (node.kind == NodeKind::Custom && node.custom) {
        set_current_text_style(&node.text_style);
        PrepaintContext cx(*this, app_);
        node.custom->prepaint(node.bounds, cx);
        set_current_text_style(nullptr);
    }
}

void Window::paint(Node& node, bool in_overlay) {
    if (node.style.display == Display::None) return;
    if (node.overlay_priority && !in_overlay) return;
    paint_node(node);
}

void Window::paint_node(Node& node) {
    // The paint style: the element's own, then its focus, hover and press looks on top.
    const Style* style = &node.style;
    node.looked_style.reset();
    TextStyle painted_text = node.text_style;
    if (node.parent) painted_text.color = node.parent->text_style.color;
    if (node.style.text.color) painted_text.color = *node.style.text.color;
    if (auto* i = node.interactivity.get()) {
        bool focused = i->tracked_focus && i->tracked_focus->id() == focused_ && focused_ != 0;
        bool hovered = is_hovered(node);
        bool pressed = pressed_keys_.contains(node.key);
        if ((i->focus_look && focused) || (i->hover_look && hovered) || (i->active_look && pressed)) {
            // Kept on the node, so that tests can see what was painted.
            node.looked_style = std::make_unique<Style>(node.style);
            Style& looked = *node.looked_style;
            if (i->focus_look && focused) i->focus_look->apply_to(looked);
            if (i->hover_look && hovered) i->hover_look->apply_to(looked);
            if (i->active_look && pressed) i->active_look->apply_to(looked);
            if (looked.text.color) painted_text.color = *looked.text.color;
            style = &looked;
        }
    }
    // Descendants inherit the painted text colour, looks included.
    node.text_style.color = painted_text.color;

    const Style& s = *style;
    Bounds b = node.bounds;
    bool group = s.opacity < 1;
    // Where nothing of a subtree can show, it is still painted, for what painting does besides
    // drawing (a focused field scrolled away keeps taking typed text), and what it drew is dropped.
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::size_t drop_from = none;
    // The group is composed in a layer no larger than what the subtree can paint.
    if (group) {
        Bounds layer = node.clip.intersect(painted_extent(node));
        if (layer.empty()) drop_from = scene_.primitives.size();
        scene_.primitives.emplace_back(PushOpacity{layer, s.opacity});
    }
    // Scrolled out of view or clipped away: the element's own shapes are left out, its children
    // still decide for themselves (they may overflow it).
    bool in_view = overlaps(grown(own_extent(node, s), cull_margin), node.clip);
    Corners<float> radii = resolve_radii(s.corner_radii, rem_size_, b.size);
    if (in_view)
        for (const auto& shadow : s.box_shadows) scene_.primitives.emplace_back(ShadowPrimitive{b, radii, shadow});
    bool has_border = s.border_widths.top > 0 || s.border_widths.right > 0 || s.border_widths.bottom > 0 ||
                      s.border_widths.left > 0;
    if (in_view && (s.background || (has_border && s.border_color))) {
        QuadPrimitive q;
        q.bounds = b;
        q.background = s.background;
        if (s.border_color) {
            q.border_widths = s.border_widths;
            q.border_color = *s.border_color;
        }
        q.corner_radii = radii;
        scene_.primitives.emplace_back(std::move(q));
    }

    Bounds content{{b.left() + s.border_widths.left, b.top() + s.border_widths.top},
                   {b.size.width - s.border_widths.left - s.border_widths.right,
                    b.size.height - s.border_widths.top - s.border_widths.bottom}};
    bool clips = s.overflow.x != Overflow::Visible || s.overflow.y != Overflow::Visible;
    if (clips) {
        Bounds clip_rect = content;
        if (s.overflow.x == Overflow::Visible) clip_rect = {{node.clip.left(), clip_rect.top()}, {node.clip.size.width, clip_rect.size.height}};
        if (s.overflow.y == Overflow::Visible) clip_rect = {{clip_rect.left(), node.clip.top()}, {clip_rect.size.width, node.clip.size.height}};
        Corners<float> inner = radii;
        inner.top_left = std::max(0.0f, inner.top_left - std::max(s.border_widths.top, s.border_widths.left));
        inner.top_right = std::max(0.0f, inner.top_right - std::max(s.border_widths.top, s.border_widths.right));
        inner.bottom_right = std::max(0.0f, inner.bottom_right - std::max(s.border_widths.bottom, s.border_widths.right));
        inner.bottom_left = std::max(0.0f, inner.bottom_left - std::max(s.border_widths.bottom, s.border_widths.left));
        if (drop_from == none && !overlaps(clip_rect, node.clip)) drop_from = scene_.primitives.size();
        scene_.primitives.emplace_back(PushClip{clip_rect, inner});
    }

    Bounds inner = node.kind == NodeKind::Text || node.kind == NodeKind::Image || node.kind == NodeKind::Svg
                       ? content_box(node, s, rem_size_, viewport_size().width)
                       : content;
    switch (node.kind) {
        case NodeKind::Text: {
            const TextStyle& t = node.text_style;
            float y = inner.top();
            for (auto& line : node.lines) {
                if (!line.layout) {  // out of view: not shaped
                    y += t.line_height;
                    continue;
                }
                for (auto& run : line.runs) run.color = painted_text.color;
                float x = inner.left();
                if (t.align == TextAlign::Center) x += (inner.size.width - line.width()) / 2;
                else if (t.align == TextAlign::Right) x += inner.size.width - line.width();
                scene_.primitives.emplace_back(TextPrimitive{{x, y}, t.line_height, line});
                y += t.line_height;
            }
            break;
        }
        case NodeKind::Image:
            if (in_view) scene_.primitives.emplace_back(ImagePrimitive{inner, node.text, node.fit, radii});
            break;
        case NodeKind::Svg:
            if (in_view) scene_.primitives.emplace_back(SvgPrimitive{inner, node.text, painted_text.color});
            break;
        case NodeKind::Custom:
            if (node.custom) {
                std::size_t before = scene_.primitives.size();
                set_current_text_style(&node.text_style);
                PaintContext cx(*this, app_, scene_);
                node.custom->paint(node.bounds, cx);
                set_current_text_style(nullptr);
                if (!in_view) scene_.primitives.resize(before);
            }
            break;
        case NodeKind::Div:
        case NodeKind::View: break;
    }

    for (auto& child : node.children) paint(*child, false);

    if (clips) scene_.primitives.emplace_back(PopClip{});
    if (group) scene_.primitives.emplace_back(PopOpacity{});
    if (drop_from != none) scene_.primitives.resize(drop_from);
}

void Window::compute_hover() {
    hovered_.assign(hitboxes_.size(), 0);
    for (std::size_t i = hitboxes_.size(); i-- > 0;) {
        if (!hitboxes_[i].bounds.contains(mouse_position_)) continue;
        hovered_[i] = 1;
        if (hitboxes_[i].blocks) break;
    }
}

bool Window::is_hovered(const Node& node) const {
    return node.hitbox && *node.hitbox < hovered_.size() && hovered_[*node.hitbox];
}

bool Window::is_pressed(const Node& node) const { return pressed_keys_.contains(node.key); }

void Window::update_cursor() {
    CursorStyle cursor = CursorStyle::Arrow;
    for (std::size_t i = hitboxes_.size(); i-- > 0;) {
        if (!hovered_[i]) continue;
        const Node& n = *hitboxes_[i].node;
        std::optional<CursorStyle> c = n.style.cursor;
        if (n.interactivity && n.interactivity->hover_look) {
            Style looked = n.style;
            n.interactivity->hover_look->apply_to(looked);
            c = looked.cursor;
        }
        if (c) {
            cursor = *c;
            break;
        }
    }
    if (std::optional<ResizeEdge> edge = resize_edge_at(mouse_position_)) {
        bool horizontal = *edge == ResizeEdge::Left || *edge == ResizeEdge::Right;
        bool vertical = *edge == ResizeEdge::Top || *edge == ResizeEdge::Bottom;
        if (horizontal) cursor = CursorStyle::ResizeLeftRight;
        else if (vertical) cursor = CursorStyle::ResizeUpDown;
    }
    if (cursor != cursor_) {
        cursor_ = cursor;
        if (platform_) platform_->set_cursor(cursor);
    }
}

}  // namespace gui
