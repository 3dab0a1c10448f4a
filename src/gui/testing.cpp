// Test support on the headless platform.
#include "gui/testing.h"

#include <cstdio>

#include "core/unicode.h"

namespace gui {

TestApp::TestApp() {
    auto platform = std::make_unique<TestPlatform>();
    platform_ = platform.get();
    app_ = std::make_unique<App>(std::move(platform));
}

TestApp::~TestApp() = default;

Window& TestApp::open_window(Size size, std::function<AnyView(Window&, App&)> build) {
    WindowOptions options;
    options.bounds = {{0, 0}, size};
    auto handle = app_->open_window(options, std::move(build));
    if (!handle) fatal("the test window did not open: " + handle.error().message());
    Window* w = app_->window_by_id(handle->window_id());
    w->draw();
    return *w;
}

void TestApp::draw() {
    for (const auto& h : app_->windows())
        if (Window* w = app_->window_by_id(h.window_id())) w->draw();
}

void TestApp::advance(Duration by) {
    platform_->advance(by);
    draw();
}

Node* find_element(Window& window, const ElementId& id) { return window.find(id); }

Node& element(Window& window, const ElementId& id) {
    Node* n = window.find(id);
    if (!n) fatal("no element \"" + id.to_string() + "\" in the frame");
    return *n;
}

std::string text_content(const Node& node) {
    std::string out = node.kind == NodeKind::Text ? node.text : std::string();
    for (const auto& c : node.children) out += text_content(*c);
    return out;
}

Point center_of(const Node& node) {
    Bounds b = node.visible.empty() ? node.bounds : node.visible;
    return {b.left() + b.size.width / 2, b.top() + b.size.height / 2};
}

namespace {

// Input may close the window it went to, so every step finds the window again by its id.
struct Target {
    App& app;
    std::uint64_t id;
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

void press(Window& window, Point at, MouseButton button, Modifiers modifiers) {
    Target t(window);
    t.send(MouseMoveEvent{at, std::nullopt, modifiers});
    t.send(MouseDownEvent{button, at, modifiers, 1});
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
    t.settle();
    t.send(MouseUpEvent{MouseButton::Left, at, modifiers});
    t.settle();
}

void click(Window& window, const ElementId& id, Modifiers modifiers) {
    click_at(window, center_of(element(window, id)), modifiers);
}

void press_element(Window& window, const ElementId& id, MouseButton button) {
    press(window, center_of(element(window, id)), button);
}

void scroll_at(Window& window, Point at, Point delta) {
    Target t(window);
    t.send(ScrollWheelEvent{at, delta, {}});
    t.settle();
}

void key(Window& window, std::string_view keystroke, std::string key_char) {
    auto k = Keystroke::parse(keystroke);
    if (!k) fatal("bad keystroke in a test: " + std::string(keystroke));
    k->key_char = std::move(key_char);
    Target t(window);
    t.send(KeyDownEvent{std::move(*k), false});
    t.settle();
}

void type_text(Window& window, std::string_view text) {
    Target t(window);
    for (std::size_t at = 0; at < text.size();) {
        auto d = core::decode_at(text, at);
        std::string ch(text.substr(at, d.length));
        Keystroke k;
        k.key = d.scalar < 0x80 ? std::string(1, core::ascii_lower(char(d.scalar))) : ch;
        if (d.scalar == ' ') k.key = "space";
        k.modifiers.shift = d.scalar >= 'A' && d.scalar <= 'Z';
        k.key_char = ch;
        t.send(KeyDownEvent{std::move(k), false});
        at += d.length;
    }
    t.settle();
}

void focus_element(Window& window, const ElementId& id) {
    Node& n = element(window, id);
    if (!n.interactivity || !n.interactivity->tracked_focus) fatal("element \"" + id.to_string() + "\" tracks no focus handle");
    window.focus(*n.interactivity->tracked_focus);
    window.draw();
}

void key_to(Window& window, const ElementId& id, std::string_view keystroke, std::string key_char) {
    focus_element(window, id);
    key(window, keystroke, std::move(key_char));
}

void type_into(Window& window, const ElementId& id, std::string_view text) {
    focus_element(window, id);
    type_text(window, text);
}

}  // namespace gui
