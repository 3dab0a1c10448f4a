// The view test kit on the headless platform (and on any other: the lookups and input helpers only
// need a window with a rendered frame).
#include "gui/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "core/unicode.h"
#include "gui/text_box.h"

namespace gui {

// Splits at slashes and drops empty parts, so "/list//row/" becomes list and row. An empty string
// gives a chain with no parts, which matches no node.
IdChain::IdChain(std::string_view chain) {
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = chain.find('/', start);
        std::string_view part = chain.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!part.empty()) parts_.emplace_back(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
}

std::string IdChain::to_string() const {
    std::string out;
    for (const auto& p : parts_) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

TestApp::TestApp() {
    auto platform = std::make_unique<TestPlatform>();
    // The bare pointer is taken before ownership moves into the App, and stays usable for as long
    // as the App holds the platform.
    platform_ = platform.get();
    app_ = std::make_unique<App>(std::move(platform));
}

TestApp::~TestApp() = default;

// Draws once before returning, because the lookups search painted nodes and would find nothing
// without a frame. A window that fails to open is fatal, since there would be nothing to return a
// reference to.
Window& open_test_window(App& app, Size size, std::function<AnyView(Window&, App&)> build) {
    WindowOptions options;
    options.bounds = {{0, 0}, size};
    auto handle = app.open_window(options, std::move(build));
    if (!handle) fatal("the test window did not open: " + handle.error().message());
    Window* w = app.window_by_id(handle->window_id());
    w->draw();
    return *w;
}

// Each window is looked up by id just before it is drawn, so one that has gone by then is skipped.
void AppHarness::draw() {
    for (const auto& h : app_->windows())
        if (Window* w = app_->window_by_id(h.window_id())) w->draw();
}

// All due timers run first and one draw follows, so a test sees their combined effect and no frame
// in between.
void TestApp::advance(Duration by) {
    platform_->advance(by);
    draw();
}

TestWindow& TestApp::platform_window(Window& window) {
    auto* w = dynamic_cast<TestWindow*>(window.platform_window());
    if (!w) fatal("the window is not on the test platform");
    return *w;
}

namespace {

// Whether the node has the chain's last id and its other ids lie above it in order.
bool matches(const Node& node, const IdChain& chain) {
    const auto& parts = chain.parts();
    // The emptiness test comes first because back() on an empty chain would be undefined.
    if (parts.empty() || !node.id || node.id->to_string() != parts.back()) return false;
    std::size_t want = parts.size() - 1;
    // Walks outwards, ticking off the wanted ids from last to first. Ancestors with other ids or
    // none are passed over, so "list/label" finds a label inside a row inside the list. Taking the
    // nearest match for each id never loses a longer chain, as the ancestors above it remain to be
    // searched.
    for (const Node* n = node.parent; n && want > 0; n = n->parent)
        if (n->id && n->id->to_string() == parts[want - 1]) --want;
    return want == 0;
}

// Lists the ids that are there so that a typo is easy to spot, but no more than 80 of them: with
// 95 ids the message ends with "and 15 more".
std::string missing_message(Window& window, const IdChain& chain) {
    constexpr std::size_t listed = 80;
    std::string msg = "no element \"" + chain.to_string() + "\" in the frame; the ids there are:";
    std::vector<std::string> ids = element_ids(window);
    if (ids.empty()) msg += " (none)";
    for (std::size_t i = 0; i < ids.size() && i < listed; ++i) msg += "\n  " + ids[i];
    if (ids.size() > listed) msg += "\n  … and " + std::to_string(ids.size() - listed) + " more";
    return msg;
}

// Reports a missing element at the caller's line; null when missing.
Node* lookup(Window& window, const IdChain& chain, const std::source_location& where) {
    Node* n = find_element(window, chain);
    if (!n) ADD_FAILURE_AT(where.file_name(), int(where.line())) << missing_message(window, chain);
    return n;
}

}  // namespace

// When several nodes match, the first in painted order wins. Adding an outer id to the chain tells
// them apart.
Node* find_element(Window& window, const IdChain& chain) {
    for (Node* n : window.painted_nodes())
        if (matches(*n, chain)) return n;
    return nullptr;
}

// The failure is recorded without stopping the test, so a missing element still needs a node to
// refer to. That node is shared: the next failed lookup resets it, even through a reference kept
// from an earlier one.
Node& element(Window& window, const IdChain& chain, std::source_location where) {
    if (Node* n = lookup(window, chain, where)) return *n;
    // A fresh stand-in each time, so that what a test did to the last one cannot leak.
    static Node stand_in;
    stand_in = Node{};
    return stand_in;
}

bool has_element(Window& window, const IdChain& chain) { return find_element(window, chain) != nullptr; }

// Ids are gathered from the node outwards and then read in reverse, so the outermost comes first.
// Nodes without an id leave no gap in the chain.
std::string id_chain_of(const Node& node) {
    std::vector<const ElementId*> ids;
    for (const Node* n = &node; n; n = n->parent)
        if (n->id) ids.push_back(&*n->id);
    std::string out;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->to_string();
    }
    return out;
}

std::vector<std::string> element_ids(Window& window) {
    std::vector<std::string> out;
    for (Node* n : window.painted_nodes())
        if (n->id) out.push_back(id_chain_of(*n));
    return out;
}

// Joins the node's own text and its descendants' in tree order with nothing between them, so
// children "Save" and "3" read as "Save3".
std::string text_content(const Node& node) {
    std::string out = node.kind == NodeKind::Text ? node.text : std::string();
    for (const auto& c : node.children) out += text_content(*c);
    return out;
}

std::string text_of(Window& window, const IdChain& chain, std::source_location where) {
    Node* n = lookup(window, chain, where);
    return n ? text_content(*n) : std::string();
}

// Draws first so that the placements reflect the current state. Each one pairs the area the text
// really takes, which can be larger than its node's box, with the bounds it is expected to fit,
// ready for contains().
std::vector<TextPlacement> text_placements(Window& window) {
    window.draw();
    std::vector<TextPlacement> out;
    const Bounds whole_window{{0, 0}, window.viewport_size()};
    for (const Node* n : window.painted_nodes()) {
        if (n->kind != NodeKind::Text) continue;
        const Bounds& box = n->bounds;
        float left = box.left(), right = box.right();
        for (const ShapedLine& line : n->lines) {
            if (!line.layout) continue;  // out of view, not shaped
            const float w = line.width();
            switch (n->text_style.align) {
                case TextAlign::Left: right = std::max(right, box.left() + w); break;
                case TextAlign::Right: left = std::min(left, box.right() - w); break;
                case TextAlign::Center: {
                    const float middle = box.left() + box.size.width / 2;
                    left = std::min(left, middle - w / 2);
                    right = std::max(right, middle + w / 2);
                    break;
                }
            }
        }
        // Counts the unshaped lines too: three lines of height 20 in a box 50 high take 60.
        const float height = std::max(box.size.height, float(n->lines.size()) * n->text_style.line_height);
        const Node* container = text_container(*n);
        out.push_back({n, {{left, box.top()}, {right - left, height}}, container ? container->bounds : whole_window});
    }
    return out;
}

bool contains(Bounds outer, Bounds inner) {
    // Absorbs float rounding at the edges: against an outer right edge of 100, 100.005 still fits
    // and 100.02 does not.
    constexpr float slack = 0.01f;
    return inner.left() >= outer.left() - slack && inner.top() >= outer.top() - slack &&
           inner.right() <= outer.right() + slack && inner.bottom() <= outer.bottom() + slack;
}

// Aims at the visible part, so input to a partly clipped node lands on what shows: with bounds
// from 0 to 100 and only 60 to 100 visible, x is 80. With nothing visible it falls back to the
// full bounds.
Point center_of(const Node& node) {
    Bounds b = node.visible.empty() ? node.bounds : node.visible;
    return {b.left() + b.size.width / 2, b.top() + b.size.height / 2};
}

Style painted_style(Window& window, const IdChain& chain, std::source_location where) {
    Node* n = lookup(window, chain, where);
    if (!n) return {};
    Style s = n->looked_style ? *n->looked_style : n->style;
    // The text colour comes from the node's text style whichever style was picked above. For a
    // missing element the caller gets a default style along with the recorded failure.
    s.text.color = n->text_style.color;
    return s;
}

// Gives a value only for a plain colour; a background of another kind, or none, yields nothing.
std::optional<Hsla> background_color(const Style& style) {
    if (!style.background) return std::nullopt;
    if (const auto* c = std::get_if<Hsla>(&*style.background)) return *c;
    return std::nullopt;
}

namespace {

// Input may close the window it went to, so every step finds the window again by its id.
struct Target {
    App& app;
    std::uint64_t id;
    // The id is taken while the window is known to exist. Once the window has closed, send and
    // settle quietly do nothing.
    explicit Target(Window& w) : app(w.app()), id(w.handle().window_id()) {}
    void send(const InputEvent& event) {
        if (Window* w = app.window_by_id(id)) w->dispatch(event);
    }
    void settle() {
        if (Window* w = app.window_by_id(id)) w->draw();
    }
};

}  // namespace

void move_mouse(Window& window, Point to) {
    Target t(window);
    t.send(MouseMoveEvent{to, std::nullopt, {}});
    t.settle();
}

void leave(Window& window) {
    Target t(window);
    t.send(MouseExitEvent{});
    t.settle();
}

// Moves the pointer to the spot before pressing, as a real mouse would. The button stays down
// until a matching release, with drag_to for moves in between.
void press(Window& window, Point at, MouseButton button, Modifiers modifiers) {
    Target t(window);
    t.send(MouseMoveEvent{at, std::nullopt, modifiers});
    t.send(MouseDownEvent{button, at, modifiers, 1});
    t.settle();
}

// Passes the held button with the move, which is what sets a drag apart from move_mouse.
void drag_to(Window& window, Point to, MouseButton button) {
    Target t(window);
    t.send(MouseMoveEvent{to, button, {}});
    t.settle();
}

void release(Window& window, Point at, MouseButton button) {
    Target t(window);
    t.send(MouseUpEvent{button, at, {}});
    t.settle();
}

void click_at(Window& window, Point at, Modifiers modifiers) {
    Target t(window);
    t.send(MouseMoveEvent{at, std::nullopt, modifiers});
    t.send(MouseDownEvent{MouseButton::Left, at, modifiers, 1});
    // Draws between press and release, so the release meets a frame that already shows what the
    // press changed.
    t.settle();
    t.send(MouseUpEvent{MouseButton::Left, at, modifiers});
    t.settle();
}

void scroll_at(Window& window, Point at, Point delta) {
    Target t(window);
    t.send(ScrollWheelEvent{at, delta, {}});
    t.settle();
}

void hover(Window& window, const IdChain& chain, std::source_location where) {
    // The point is computed from the last painted frame. A missing element is reported at the
    // caller's line and no input is sent; the other functions here that take a chain do the same.
    if (Node* n = lookup(window, chain, where)) move_mouse(window, center_of(*n));
}

void press(Window& window, const IdChain& chain, MouseButton button, std::source_location where) {
    if (Node* n = lookup(window, chain, where)) press(window, center_of(*n), button);
}

void release(Window& window, const IdChain& chain, MouseButton button, std::source_location where) {
    if (Node* n = lookup(window, chain, where)) release(window, center_of(*n), button);
}

void click(Window& window, const IdChain& chain, Modifiers modifiers, std::source_location where) {
    if (Node* n = lookup(window, chain, where)) click_at(window, center_of(*n), modifiers);
}

void scroll(Window& window, const IdChain& chain, Point delta, std::source_location where) {
    if (Node* n = lookup(window, chain, where)) scroll_at(window, center_of(*n), delta);
}

void key(Window& window, std::string_view keystroke, std::string key_char) {
    auto k = Keystroke::parse(keystroke);
    if (!k) {
        ADD_FAILURE() << "bad keystroke in a test: " << keystroke;
        return;
    }
    // Replaces whatever character the parser may have set, so the text a key produces is just what
    // the caller passed.
    k->key_char = std::move(key_char);
    Target t(window);
    t.send(KeyDownEvent{std::move(*k), false});
    t.settle();
}

// Sends one key press per character with no key release, and draws once after the last. The window
// is found again for each character, so text left over after it closes is dropped.
void type_text(Window& window, std::string_view text) {
    Target t(window);
    for (std::size_t at = 0; at < text.size();) {
        auto d = core::decode_at(text, at);
        std::string ch(text.substr(at, d.length));
        Keystroke k;
        // The key name is the lower-case letter, while shift and key_char carry the case: "A"
        // becomes key "a" with shift and key_char "A". Characters beyond ASCII serve as their own
        // key name.
        k.key = d.scalar < 0x80 ? std::string(1, core::ascii_lower(char(d.scalar))) : ch;
        if (d.scalar == ' ') k.key = "space";
        k.modifiers.shift = d.scalar >= 'A' && d.scalar <= 'Z';
        k.key_char = ch;
        t.send(KeyDownEvent{std::move(k), false});
        at += d.length;
    }
    t.settle();
}

namespace {

// Returns false once it has reported why the element can't take focus, so callers just skip their
// input.
bool focus_for_input(Window& window, const IdChain& chain, const std::source_location& where) {
    Node* n = lookup(window, chain, where);
    if (!n) return false;
    if (!n->interactivity || !n->interactivity->tracked_focus) {
        ADD_FAILURE_AT(where.file_name(), int(where.line()))
            << "element \"" << chain.to_string() << "\" tracks no focus handle";
        return false;
    }
    window.focus(*n->interactivity->tracked_focus);
    // Drawn before any key is sent, so that the keys meet a frame built with the new focus.
    window.draw();
    return true;
}

}  // namespace

void focus_element(Window& window, const IdChain& chain, std::source_location where) {
    focus_for_input(window, chain, where);
}

void key_to(Window& window, const IdChain& chain, std::string_view keystroke, std::string key_char,
            std::source_location where) {
    if (focus_for_input(window, chain, where)) key(window, keystroke, std::move(key_char));
}

void type_into(Window& window, const IdChain& chain, std::string_view text, std::source_location where) {
    if (focus_for_input(window, chain, where)) type_text(window, text);
}

std::string to_hex(Hsla color) {
    Rgba c = color.to_rgba();
    // Clamped before scaling, so out-of-range channels can't print more than two digits. A value
    // of 0.5 gives 127.5, which rounds to 128 and prints as 80.
    auto byte = [](float v) { return unsigned(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    char buf[16];
    // Opacity is judged after rounding, so an alpha of 0.999 becomes 255 and prints in the short
    // form.
    if (byte(c.a) == 255) std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    else std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return buf;
}

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// namespace of the types they print. Failed comparisons then show hex colours instead of raw
// bytes.
void PrintTo(const Hsla& color, std::ostream* os) { *os << to_hex(color); }

void PrintTo(const LinearGradient& gradient, std::ostream* os) {
    *os << "linear_gradient(" << gradient.angle_degrees << "deg";
    // Stop positions are stored as fractions, so 0.25 prints as 25%.
    for (const auto& stop : gradient.stops) *os << ", " << to_hex(stop.color) << " " << stop.percentage * 100 << "%";
    *os << ")";
}

}  // namespace gui
