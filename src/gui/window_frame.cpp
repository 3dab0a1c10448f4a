// The window's frame pipeline: build the element tree, expand views and identities, lay it out,
// place it, prepaint it, paint it in order (window_paint.cpp), then show the scene.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "gui/box_model.h"
#include "gui/window.h"

namespace gui {

namespace {

// Starts from a full copy of the parent's style, so whatever the refinement leaves unset is
// inherited. The font size is settled before the line height, which may depend on it.
TextStyle inherit_text_style(const TextStyle& parent, const TextStyleRefinement& r, float rem) {
    TextStyle t = parent;
    if (r.color) t.color = *r.color;
    if (r.font_family) t.font_family = *r.font_family;
    if (r.font_size) {
        // A fraction scales the parent's size: 1.5 under a 16 pixel parent gives 24. Other lengths
        // resolve against the rem and fall back to the parent's size when they don't resolve.
        if (r.font_size->kind == Length::Kind::Fraction) t.font_size = parent.font_size * r.font_size->value;
        else t.font_size = r.font_size->resolve(rem, std::nullopt).value_or(parent.font_size);
    }
    if (r.font_weight) t.font_weight = *r.font_weight;
    if (r.italic) t.italic = *r.italic;
    if (r.line_height) {
        if (r.line_height->kind == Length::Kind::Fraction) {
            // Kept as a factor rather than pixels, so a descendant with another font size gets a
            // line height in proportion to its own.
            t.line_height_factor = r.line_height->value;
        } else {
            // Zeroing the factor keeps the step below from overwriting this fixed height, here and
            // in descendants that inherit it.
            t.line_height_factor = 0;
            t.line_height = r.line_height->resolve(rem, std::nullopt).value_or(t.line_height);
        }
    }
    // Runs even when the refinement sets no line height, because the font size may have changed
    // under an inherited factor: 1.5 at size 15 is 22.5, rounded to 23.
    if (t.line_height_factor > 0) t.line_height = std::round(t.font_size * t.line_height_factor);
    if (r.align) t.align = *r.align;
    if (r.white_space) t.white_space = *r.white_space;
    if (r.overflow_wrap) t.overflow_wrap = *r.overflow_wrap;
    if (r.ellipsis) t.ellipsis = *r.ellipsis;
    return t;
}

// Answers views into `text`, which must outlive them. There is always at least one paragraph:
// empty text gives one empty view, and "a\r\nb\n" gives "a", "b" and "".
std::vector<std::string_view> split_paragraphs(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        // The test against `start` comes first because a newline at index 0 has no character
        // before it to look at.
        std::size_t end = nl > start && text[nl - 1] == '\r' ? nl - 1 : nl;
        out.push_back(text.substr(start, end - start));
        start = nl + 1;
    }
}

}  // namespace

void Window::draw(bool force) {
    if ((!dirty_ && !force) || drawing_ || !platform_ || close_requested_) return;
    // Guards against drawing again from inside a render, layout or paint callback. `dirty_` is
    // cleared before the frame is built, so a mark set during the frame isn't erased here.
    drawing_ = true;
    dirty_ = false;
    if (force) repaint_all_ = true;
    app_.begin_update();
    scene_.clear();
    ime_.begin_frame();
    Size viewport = viewport_size();
    lay_out_frame(viewport);
    prepaint_frame();
    paint(*frame_.root(), false);
    // Overlays follow the whole main tree in the scene, in the order prepainting left them;
    // `paint` skips them when it meets them inside the tree.
    for (Node* overlay : frame_.overlays()) paint(*overlay, true);
    current_text_style_ = &base_text_style_;
    ime_.end_frame();
    show_frame(viewport);
    app_.text_system().finish_frame();
    update_cursor();
    drawing_ = false;
    // Copied to locals because the window may be gone once `end_update` returns; the check after
    // it must not read members. The snapshot waits until then because refreshing does nothing
    // while the app is updating.
    App& app = app_;
    std::uint64_t id = id_;
    app.end_update();
    // The effects delivered just now may have closed this window.
    if (app.window_by_id(id) == this) refresh_ime_snapshot();
}

// The root view renders the frame's tree; its views are expanded and its elements given their
// identities and inherited text styles.
void Window::build_tree() {
    base_text_style_.font_size = rem_size_;
    base_text_style_.line_height = std::round(rem_size_ * base_text_style_.line_height_factor);
    current_text_style_ = &base_text_style_;
    std::unique_ptr<Node> root;
    if (root_view_.render) root = root_view_.render(*this, app_).take_node();
    // A root view that is missing or renders nothing still gets an empty div, as the later steps
    // dereference the root unconditionally.
    if (!root) root = div().take_node();
    frame_.begin(std::move(root));
    expand(*frame_.root(), nullptr, FrameTree::root_key, FrameTree::root_key, base_text_style_);
}

// Builds the tree, lays it out and places it; a uniform list that learns its row pitch while being
// placed has it built once more.
void Window::lay_out_frame(Size viewport) {
    // Two passes at most: the first may record a row pitch, the second builds with it. A request
    // for another pass made during the second is not followed, which bounds the work per frame.
    for (int pass = 0; pass < 2; ++pass) {
        another_pass_ = false;
        build_tree();
        compute_layout(frame_.root()->layout, viewport, rem_size_);
        scroll_.begin_frame(app_.now());
        place(*frame_.root(), {0, 0}, {0, 0}, Bounds{{0, 0}, viewport});
        scroll_.end_frame();
        if (!another_pass_) return;
    }
}

// Hands the scene to the platform with what it changed; scrolling moves nearly everything it shows,
// so a frame that scrolled is shown whole.
void Window::show_frame(Size viewport) {
    scene_.size = viewport;
    scene_.scale_factor = platform_->scale_factor();
    // The exchange stands left of the `||` so that the flag is cleared even when the frame
    // scrolled; the other way round, short-circuiting would leave it set for a later frame.
    scene_.damage = damage_.track(scene_, std::exchange(repaint_all_, false) || scroll_.scrolled());
    platform_->present(scene_);
}

void Window::prepaint_frame() {
    prepaint(*frame_.root(), false);
    frame_.sort_overlays();
    // Overlays may defer further overlays; they join the end of the list.
    for (std::size_t i = 0; i < frame_.overlays().size(); ++i) prepaint(*frame_.overlays()[i], true);
    // Needs every node, overlays included, to have been added already, and must precede painting,
    // where the hover looks are chosen.
    frame_.compute_hover(pointer_.position);
}

// Settles a node before its children: views are replaced by what they render, then come the key,
// text style and layout node, each of which the children's own expansion builds on. List rows also
// come through here, while their list is being placed.
void Window::expand(Node& node, Node* parent, std::uint64_t key, std::uint64_t id_scope, const TextStyle& inherited) {
    // Loops because a view may render another view. The callback is moved out first, since the
    // assignment below replaces the node that held it; the view's id survives only if the rendered
    // element has none.
    while (node.kind == NodeKind::View && node.render_view) {
        auto render = std::move(node.render_view);
        std::unique_ptr<Node> rendered = render(*this, app_);
        if (!rendered) rendered = div().take_node();
        auto id = node.id;
        node = std::move(*rendered);
        if (!node.id) node.id = id;
    }
    node.parent = parent;
    // The root has no parent and so keeps the key it was given, even with an id of its own.
    if (node.id && parent) key = frame_.claim(node, key);
    node.key = key;
    // A node with an id opens a new scope for the keys below it; one without passes on the scope
    // of its nearest ancestor that has one.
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
        // The measure callback holds this raw pointer, and the layout node points at the node's
        // style, so the node must stay at its address from here until layout is done.
        Node* self = &node;
        TextSystem* ts = &app_.text_system();
        node.paragraphs.clear();
        node.layout.measure = [self, ts, paras = std::vector<std::string_view>()](KnownSize known,
                                                                                  Axes<AvailableSpace> available) mutable -> Size {
            const TextStyle& t = self->text_style;
            // The layout measures a text many times a frame: it is split and shaped once, and each
            // paragraph remembers the widths it was wrapped at.
            if (paras.empty()) paras = split_paragraphs(self->text);
            // Fills the paragraphs at the first measurement. They stay on the node, where
            // prepainting finds them again and needn't prepare the text anew.
            if (self->paragraphs.size() != paras.size()) {
                self->paragraphs.clear();
                for (std::string_view para : paras) self->paragraphs.push_back(ts->prepare_paragraph(para, t.font_size, t.font()));
            }
            float width = 0;
            std::size_t lines = 0;
            bool nowrap = t.white_space == WhiteSpace::NoWrap;
            // A width fixed by the layout comes first, then a definite available width.
            // Min-content wraps at 0, as narrow as the wrapping rules allow, and anything else
            // leaves lines unbroken.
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
                const auto wrapped = TextSystem::wrapped(prepared, paras[i], wrap_width, t.overflow_wrap);
                width = std::max(width, wrapped->widest);
                lines += wrapped->lines.size();
            }
            if (known.x) width = *known.x;
            return {width, float(lines) * t.line_height};
        };
    }
    node.layout.children.clear();
    node.layout.children.reserve(node.children.size());
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        Node& child = *node.children[i];
        expand(child, &node, FrameTree::child_key(key, id_scope, child, i), id_scope, node.text_style);
        node.layout.children.push_back(&child.layout);
    }
}

void Window::place(Node& node, Point parent_origin, Point parent_scroll, Bounds clip) {
    // Layout positions are relative to the parent: with the parent at y 50, a layout y of 200 and
    // a parent scroll of 120, the node lands at y 130.
    node.bounds = {parent_origin + node.layout.bounds.origin - parent_scroll, node.layout.bounds.size};
    // An overlay escapes its ancestors' clips but not their position or scrolling, which are
    // already in its bounds.
    if (node.overlay_priority) clip = {{0, 0}, viewport_size()};
    node.clip = clip;
    node.visible = clip.intersect(node.bounds);
    // A list builds its visible rows as children here, so this must come before the loop at the
    // end that places the children.
    if (node.list_rows) node.scroll_offset = place_list(node);
    else node.scroll_offset = scrolls(node.style) ? scroll_.place(node) : Point{};
    const Style& s = node.style;
    Bounds child_clip = clip;
    Bounds inner = inside_border(node.bounds, s);
    if (s.overflow.x != Overflow::Visible) {
        // Each axis is narrowed on its own. A clip of 0 to 100 and an inner box of 80 to 150 leave
        // 80 to 100; boxes that don't meet give width 0, not a negative one.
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

void Window::prepaint(Node& node, bool in_overlay) {
    if (node.style.display == Display::None) return;
    // A deferred overlay takes its whole subtree with it, to be prepainted from the overlay list.
    // Children are visited with `false`, so an overlay nested in another is deferred in turn.
    if (node.overlay_priority && !in_overlay) {
        frame_.defer_overlay(node);
        return;
    }
    prepaint_node(node);
    for (auto& child : node.children) prepaint(*child, false);
}

void Window::prepaint_node(Node& node) {
    frame_.add(node);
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
        // With a line height of 20 and a font size of 16 the reach is 20: for a clip starting at
        // 100, a line at y 55 ends at 95 even so and is skipped, while one at 65 reaches 105 and
        // is shaped.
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
                // A truncated line is cut to the content width, so its full width would overstate
                // where it can show.
                if (!in_view(t.ellipsis ? std::min(width, content_width) : width)) {
                    // The empty entry holds the line's place: painting advances by one line height
                    // for it, which keeps the lines after it at their right positions.
                    node.lines.emplace_back();
                } else {
                    std::string shown = t.ellipsis ? ts.truncate(para, t.font_size, font, content_width) : std::string(para);
                    TextRun run = t.to_run(shown.size());
                    node.lines.push_back(ts.shape_line(shown, t.font_size, std::span(&run, 1)));
                }
                y += t.line_height;
                continue;
            }
            // Falls back to preparing the paragraph here when measuring left no matching set on
            // the node.
            const PreparedParagraph prepared = node.paragraphs.size() == paras.size()
                                                   ? node.paragraphs[i]
                                                   : ts.prepare_paragraph(para, t.font_size, font);
            for (const auto& line : TextSystem::wrapped(prepared, para, content_width, t.overflow_wrap)->lines) {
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
        // The node's text style is current only while the custom element runs, and is reset to
        // null afterwards; `draw` points it back at the base style once painting is over.
        set_current_text_style(&node.text_style);
        PrepaintContext cx(*this, app_);
        node.custom->prepaint(node.bounds, cx);
        set_current_text_style(nullptr);
    }
}

}  // namespace gui
