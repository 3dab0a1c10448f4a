// Test support: a headless app on the test platform, views opened in test windows, elements found by
// id in the rendered frame, and clicks, presses, keys and typed text dispatched to them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/app.h"
#include "gui/element.h"
#include "gui/test_platform.h"
#include "gui/window.h"

namespace gui {

class TestApp {
public:
    TestApp();
    ~TestApp();
    App& app() { return *app_; }
    TestPlatform& platform() { return *platform_; }
    operator App&() { return *app_; }

    // Opens a window of `size` whose root view `build` makes, and draws its first frame.
    Window& open_window(Size size, std::function<AnyView(Window&, App&)> build);
    template <typename T>
    Window& open_view(Size size, const Entity<T>& view) {
        return open_window(size, [view](Window&, App&) { return view_of(view); });
    }
    // Draws every window that asked for a frame.
    void draw();
    // Moves the clock on (running due timers), then draws.
    void advance(Duration by);

private:
    TestPlatform* platform_;
    std::unique_ptr<App> app_;
};

// The element with this id in the rendered frame; a missing element fails the calling test.
Node& element(Window& window, const ElementId& id);
Node* find_element(Window& window, const ElementId& id);
// The texts of the element and its descendants, in order, joined without separators.
std::string text_content(const Node& node);
Point center_of(const Node& node);

// Input helpers: each dispatches, then draws the window when it asked for a frame.
void move_mouse(Window& window, Point to);
void press(Window& window, Point at, MouseButton button = MouseButton::Left, Modifiers modifiers = {});
void release(Window& window, Point at, MouseButton button = MouseButton::Left);
void click_at(Window& window, Point at, Modifiers modifiers = {});
void click(Window& window, const ElementId& id, Modifiers modifiers = {});
void press_element(Window& window, const ElementId& id, MouseButton button = MouseButton::Left);
void scroll_at(Window& window, Point at, Point delta);
// "ctrl-a", "escape"; `key_char` is the text the key types, if any.
void key(Window& window, std::string_view keystroke, std::string key_char = {});
// Each character as a key that types it.
void type_text(Window& window, std::string_view text);
// Focuses the handle the element with this id tracks (it must track one), then sends the key or text.
void focus_element(Window& window, const ElementId& id);
void key_to(Window& window, const ElementId& id, std::string_view keystroke, std::string key_char = {});
void type_into(Window& window, const ElementId& id, std::string_view text);

}  // namespace gui
