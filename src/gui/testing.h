// The view test kit: a headless app on the test platform, views opened in test windows, elements
// found by id chain in the rendered frame, the style they were painted with, and clicks, hovers,
// presses, keys and typed text dispatched to them. A lookup that finds nothing fails the calling
// test (naming the ids that do exist) and lets it go on. Links GoogleTest (orlo_gui_testing).
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "gui/app.h"
#include "gui/element.h"
#include "gui/test_platform.h"
#include "gui/window.h"

namespace gui {

// The ids of an element and of elements above it, outermost first. "sidebar/city-3/play" and
// "sidebar" / ElementId("city", 3) / "play" name the same element: one with the id "play" somewhere
// inside an element "city-3", itself somewhere inside "sidebar". Elements without an id, and ids
// the chain leaves out, may lie between them. One id alone finds the first element with it, in
// paint order.
class IdChain {
public:
    IdChain(const char* chain) : IdChain(std::string_view(chain)) {}
    IdChain(const std::string& chain) : IdChain(std::string_view(chain)) {}
    IdChain(std::string_view chain);
    IdChain(const ElementId& id) : parts_{id.to_string()} {}
    // The ids as ElementId::to_string() writes them.
    const std::vector<std::string>& parts() const { return parts_; }
    std::string to_string() const;
    void append(const IdChain& inner) { parts_.insert(parts_.end(), inner.parts_.begin(), inner.parts_.end()); }

private:
    std::vector<std::string> parts_;
};

// The chain with `inner` below `outer`; a namespace function, so that "sidebar" / ElementId("city", 3)
// finds it through the id.
inline IdChain operator/(IdChain outer, const IdChain& inner) {
    outer.append(inner);
    return outer;
}

// Opens a window on any app's platform and draws its first frame; a window that does not open
// stops the test binary (nothing after it could run).
Window& open_test_window(App& app, Size size, std::function<AnyView(Window&, App&)> build);

// An app for a test, on whichever platform the test runs on.
class AppHarness {
public:
    App& app() { return *app_; }
    operator App&() { return *app_; }
    // Opens a window of `size` whose root view `build` makes, and draws its first frame.
    Window& open_window(Size size, std::function<AnyView(Window&, App&)> build) {
        return open_test_window(*app_, size, std::move(build));
    }
    template <typename T>
    Window& open_view(Size size, const Entity<T>& view) {
        return open_window(size, [view](Window&, App&) { return view_of(view); });
    }
    // Draws every window that asked for a frame.
    void draw();

protected:
    std::unique_ptr<App> app_;
};

// An app on the headless test platform.
class TestApp : public AppHarness {
public:
    TestApp();
    ~TestApp();
    TestPlatform& platform() { return *platform_; }
    // Moves the clock on (running due timers), then draws.
    void advance(Duration by);
    // The platform window under a framework window, to read what was asked of it.
    TestWindow& platform_window(Window& window);

private:
    TestPlatform* platform_;
};

// Lookups in the last rendered frame.
// The element the chain names, or null.
Node* find_element(Window& window, const IdChain& chain);
// The element the chain names. When there is none, the calling test fails with the id chains that
// exist, and an empty stand-in element (no bounds, no children) is returned.
Node& element(Window& window, const IdChain& chain, std::source_location where = std::source_location::current());
bool has_element(Window& window, const IdChain& chain);
// Every element with an id, as its full chain ("sidebar/city-3/play"), in paint order.
std::vector<std::string> element_ids(Window& window);
std::string id_chain_of(const Node& node);
// The texts of the element and its descendants, in order, joined without separators.
std::string text_content(const Node& node);
std::string text_of(Window& window, const IdChain& chain, std::source_location where = std::source_location::current());
Point center_of(const Node& node);
// Every text element of the last frame, in paint order, with the box its shaped lines take as laid
// out (its own box, widened where a line overflows it) and the box it is clipped to: its
// container's (text_container), or the window's. A text that keeps to its box has the first inside
// the second: `contains(container, lines)`.
struct TextPlacement {
    const Node* node;
    Bounds lines;
    Bounds container;
};
std::vector<TextPlacement> text_placements(Window& window);
bool contains(Bounds outer, Bounds inner);
// The style the element was painted with in the last frame: its own with its focus, hover and
// press looks applied, and `text.color` set to the text colour it painted with (inherited or not).
Style painted_style(Window& window, const IdChain& chain, std::source_location where = std::source_location::current());
// The solid background of a style, if it has one.
std::optional<Hsla> background_color(const Style& style);

// Input helpers: each dispatches, then draws the window when it asked for a frame. The ones that
// take an id chain aim at the centre of the element's visible part; a missing element fails the
// test and nothing is dispatched.
void move_mouse(Window& window, Point to);
// The pointer leaves the window.
void leave(Window& window);
void press(Window& window, Point at, MouseButton button = MouseButton::Left, Modifiers modifiers = {});
// The pointer moves to `to` with `button` held, as it does between a press and its release.
void drag_to(Window& window, Point to, MouseButton button = MouseButton::Left);
void release(Window& window, Point at, MouseButton button = MouseButton::Left);
void click_at(Window& window, Point at, Modifiers modifiers = {});
void scroll_at(Window& window, Point at, Point delta);
void hover(Window& window, const IdChain& chain, std::source_location where = std::source_location::current());
void press(Window& window, const IdChain& chain, MouseButton button = MouseButton::Left,
           std::source_location where = std::source_location::current());
void release(Window& window, const IdChain& chain, MouseButton button = MouseButton::Left,
             std::source_location where = std::source_location::current());
void click(Window& window, const IdChain& chain, Modifiers modifiers = {},
           std::source_location where = std::source_location::current());
void scroll(Window& window, const IdChain& chain, Point delta, std::source_location where = std::source_location::current());
// "ctrl-a", "escape"; `key_char` is the text the key types, if any.
void key(Window& window, std::string_view keystroke, std::string key_char = {});
// Each character as a key that types it.
void type_text(Window& window, std::string_view text);
// Focuses the handle the element tracks (it must track one), then sends the key or text.
void focus_element(Window& window, const IdChain& chain, std::source_location where = std::source_location::current());
void key_to(Window& window, const IdChain& chain, std::string_view keystroke, std::string key_char = {},
            std::source_location where = std::source_location::current());
void type_into(Window& window, const IdChain& chain, std::string_view text,
               std::source_location where = std::source_location::current());

// Colours in tests: "#FFB0D9", or "#FFB0D980" when not opaque; GoogleTest prints colours so.
std::string to_hex(Hsla color);
void PrintTo(const Hsla& color, std::ostream* os);
void PrintTo(const LinearGradient& gradient, std::ostream* os);

}  // namespace gui
