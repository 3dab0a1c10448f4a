// Input as the framework speaks it: mouse and key events, keystrokes parsed from names ("ctrl-a"),
// named actions with their registry, key bindings under key contexts, and the text input (IME)
// handler of the focused field with its nine operations in UTF-16 ranges.
#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include "core/error.h"
#include "gui/geometry.h"
#include "gui/text_range.h"

namespace gui {

class Window;
class App;

struct Modifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool platform = false;  // the Windows / Super key
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class MouseButton : unsigned char { Left, Right, Middle };

struct MouseDownEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
    unsigned click_count = 1;
};
struct MouseUpEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
};
struct MouseMoveEvent {
    Point position;
    std::optional<MouseButton> pressed_button;
    Modifiers modifiers;
};
struct ScrollWheelEvent {
    Point position;
    Point delta;  // px; positive y scrolls the content up (towards its start)
    Modifiers modifiers;
};
struct MouseExitEvent {};

// A key: lower-case name ("a", "left", "escape") with its modifiers, and the text it types, if any.
struct Keystroke {
    Modifiers modifiers;
    std::string key;
    std::string key_char;

    // "ctrl-a", "shift-left", "escape": modifiers and the key joined by "-".
    static core::Result<Keystroke> parse(std::string_view text);
    std::string to_string() const;
    // Same key and exactly the same modifiers.
    bool matches(const Keystroke& binding) const { return key == binding.key && modifiers == binding.modifiers; }
};

struct KeyDownEvent {
    Keystroke keystroke;
    bool is_held = false;
};
struct KeyUpEvent {
    Keystroke keystroke;
};

// The input method's events, already in UTF-16 ranges of the focused text.
struct ImeCommitEvent {
    std::string text;
    std::optional<TextRange> replacement;  // UTF-16 range replaced by the text
};
struct ImePreeditEvent {
    std::string text;
    std::optional<std::size_t> cursor;  // UTF-16 offset inside the composed text
    std::optional<TextRange> replacement;
};

using InputEvent = std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, ScrollWheelEvent, MouseExitEvent,
                                KeyDownEvent, KeyUpEvent, ImeCommitEvent, ImePreeditEvent>;

enum class DispatchPhase : unsigned char { Capture, Bubble };

// Actions are plain types with a name: `struct Backspace { static constexpr std::string_view name =
// "text_input::Backspace"; };`. Two actions are equal when they are of the same type.
struct ActionValue {
    std::type_index type = typeid(void);
    std::string_view name;
    std::any value;

    template <typename A>
    static ActionValue of(A action) {
        return {std::type_index(typeid(A)), A::name, std::any(std::move(action))};
    }
    friend bool operator==(const ActionValue& a, const ActionValue& b) { return a.type == b.type; }
};

// The process-wide registry of actions by name.
template <typename A>
void register_action();
void register_action_builder(std::string_view name, std::function<ActionValue()> build);
std::optional<ActionValue> build_action(std::string_view name);
std::vector<std::string> registered_action_names();

template <typename A>
void register_action() {
    register_action_builder(A::name, [] { return ActionValue::of(A{}); });
}

// A key bound to an action while the focused element lies inside an element with the key context
// (an empty context binds everywhere).
struct KeyBinding {
    Keystroke keystroke;
    ActionValue action;
    std::string context;

    // An unreadable key name is a programming error that stops the program.
    template <typename A>
    static KeyBinding make(std::string_view keys, A action, std::string_view context) {
        return make_value(keys, ActionValue::of(std::move(action)), context);
    }
    static KeyBinding make_value(std::string_view keys, ActionValue action, std::string_view context);
};

// The text input handler that the focused field hands to its window every paint. The platform calls
// it between frames, never inside an update; every range counts UTF-16 code units.
class InputHandler {
public:
    virtual ~InputHandler() = default;
    // 1. The selected range.
    virtual std::optional<TextSelection> selected_text_range(bool ignore_disabled_input, Window& window,
                                                              App& app) = 0;
    // 2. The composition (marked) range.
    virtual std::optional<TextRange> marked_text_range(Window& window, App& app) = 0;
    // 3. The text of a range; `adjusted` receives the range actually answered.
    virtual std::optional<std::string> text_for_range(TextRange range, std::optional<TextRange>& adjusted,
                                                      Window& window, App& app) = 0;
    // 4. Replaces a range (or the composition, or the selection) with text.
    virtual void replace_text_in_range(std::optional<TextRange> range, std::string_view text, Window& window,
                                       App& app) = 0;
    // 5. The same, and marks the new text as the composition; `new_selected` counts inside the text.
    virtual void replace_and_mark_text_in_range(std::optional<TextRange> range, std::string_view text,
                                                std::optional<TextRange> new_selected, Window& window,
                                                App& app) = 0;
    // 6. Ends the composition, keeping its text.
    virtual void unmark_text(Window& window, App& app) = 0;
    // 7. The window rectangle of a range.
    virtual std::optional<Bounds> bounds_for_range(TextRange range, Window& window, App& app) = 0;
    // 8. The UTF-16 offset at a window point.
    virtual std::optional<std::size_t> character_index_for_point(Point point, Window& window, App& app) = 0;
    // 9. Whether the field takes text input at all.
    virtual bool accepts_text_input(Window&, App&) { return true; }
};

// The platform's side of the input method bridge: what the window can answer at any moment, also
// while an update runs (then from the state after the last frame or event).
class PlatformInputHandler {
public:
    virtual ~PlatformInputHandler() = default;
    virtual bool has_focused_input() = 0;
    virtual std::optional<TextSelection> selection() = 0;
    virtual std::optional<TextRange> marked_range() = 0;
    virtual std::string text() = 0;  // the whole text of the field
    virtual std::optional<Bounds> cursor_rectangle() = 0;
};

}  // namespace gui
