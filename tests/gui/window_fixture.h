// What the window suites share: a view whose tree a test writes as a lambda, a window on the test
// platform showing it, a logging listener, an absolutely placed box, a field-like custom element
// with a recording text input handler, and a blinking caret.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"

namespace gui_test {

using namespace gui;

// A view whose tree a test writes as a lambda; `state` is what listeners change.
struct Scratch {
    std::function<AnyElement(Scratch&, Window&, Context<Scratch>&)> build;
    std::vector<std::string> log;
    bool open = false;
    AnyElement render(Window& w, Context<Scratch>& cx) { return build(*this, w, cx); }
};

struct Fixture {
    TestApp t;
    std::optional<Entity<Scratch>> view;
    Window* window = nullptr;

    explicit Fixture(std::function<AnyElement(Scratch&, Window&, Context<Scratch>&)> build, Size size = {400, 300}) {
        view = t.app().new_entity<Scratch>([&](auto&) { return Scratch{std::move(build), {}, false}; });
        window = &t.open_view(size, *view);
    }
    std::vector<std::string> log() {
        return view->read(t, [](const Scratch& s, App&) { return s.log; });
    }
    TestWindow& platform_window() { return *static_cast<TestWindow*>(window->platform_window()); }
};

// A listener that appends to the view's log through its weak handle.
template <typename E>
EventHandler<E> logs(WeakEntity<Scratch> weak, std::string entry) {
    return [weak, entry](const E&, Window&, App& app) {
        (void)weak.update(app, [&](Scratch& s, Context<Scratch>&) { s.log.push_back(entry); });
    };
}

inline Div box(float x, float y, float w, float h) { return div().absolute().left(px(x)).top(px(y)).w(px(w)).h(px(h)); }

// Records what the window asks of the focused field's text input handler.
struct RecordingHandler final : InputHandler {
    std::vector<std::string>* log;
    explicit RecordingHandler(std::vector<std::string>* l) : log(l) {}
    std::optional<TextSelection> selected_text_range(bool, Window&, App&) override { return TextSelection{{1, 1}, false}; }
    std::optional<TextRange> marked_text_range(Window&, App&) override { return std::nullopt; }
    std::optional<std::string> text_for_range(TextRange, std::optional<TextRange>& adjusted, Window&, App&) override {
        adjusted = TextRange{0, 2};
        return "ab";
    }
    void replace_text_in_range(std::optional<TextRange>, std::string_view text, Window&, App&) override {
        log->push_back("replace " + std::string(text));
    }
    void replace_and_mark_text_in_range(std::optional<TextRange>, std::string_view text, std::optional<TextRange>, Window&, App&) override {
        log->push_back("mark " + std::string(text));
    }
    void unmark_text(Window&, App&) override { log->push_back("unmark"); }
    std::optional<Bounds> bounds_for_range(TextRange, Window&, App&) override { return Bounds{{5, 6}, {0, 20}}; }
    std::optional<std::size_t> character_index_for_point(Point, Window&, App&) override { return 0; }
};

// A custom element that registers a handler every paint, as a text field does.
struct FieldElement {
    FocusHandle focus;
    std::vector<std::string>* log;
    Style request_layout(RequestLayoutContext& cx) {
        Style s;
        s.size = {full(), px(cx.line_height())};
        return s;
    }
    int prepaint(Bounds, PrepaintContext&) { return 0; }
    void paint(Bounds bounds, int&, PaintContext& cx) {
        cx.fill(bounds, rgb(0x1B1426));
        cx.handle_input(focus, std::make_unique<RecordingHandler>(log));
    }
};

// A caret that a field blinks: one thin quad 16 px high, painted or not.
struct Caret {
    bool shown;
    Style request_layout(RequestLayoutContext&) {
        Style s;
        s.size = {px(2), px(16)};
        return s;
    }
    int prepaint(Bounds, PrepaintContext&) { return 0; }
    void paint(Bounds bounds, int&, PaintContext& cx) {
        if (shown) cx.fill(bounds, rgb(0xF58BC3));
    }
};

}  // namespace gui_test
