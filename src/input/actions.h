// The keyboard actions of a text field and the keys bound to them under the key context "TextInput".
#pragma once

#include <string_view>

namespace gui {
class App;
}

namespace text_input {

// Each action is a value without data; its kind is its identity.
#define ORLO_TEXT_INPUT_ACTION(Name)                                              \
    struct Name {                                                                 \
        static constexpr std::string_view name = "text_input::" #Name;            \
        friend bool operator==(const Name&, const Name&) = default;               \
    };

ORLO_TEXT_INPUT_ACTION(Backspace)
ORLO_TEXT_INPUT_ACTION(Delete)
ORLO_TEXT_INPUT_ACTION(Left)
ORLO_TEXT_INPUT_ACTION(Right)
ORLO_TEXT_INPUT_ACTION(SelectLeft)
ORLO_TEXT_INPUT_ACTION(SelectRight)
ORLO_TEXT_INPUT_ACTION(SelectAll)
ORLO_TEXT_INPUT_ACTION(Home)
ORLO_TEXT_INPUT_ACTION(End)
ORLO_TEXT_INPUT_ACTION(ShowCharacterPalette)
ORLO_TEXT_INPUT_ACTION(Paste)
ORLO_TEXT_INPUT_ACTION(Cut)
ORLO_TEXT_INPUT_ACTION(Copy)
ORLO_TEXT_INPUT_ACTION(Quit)

#undef ORLO_TEXT_INPUT_ACTION

}  // namespace text_input

namespace input {

// Enters the fourteen actions of `text_input` into the framework's registry under their full names;
// called once at program start, before the application is created.
void register_text_input_actions();

inline constexpr std::string_view key_context = "TextInput";

// Adds the twelve key bindings of a text field to the application's key map in one call.
void bind_text_input_keys(gui::App& app);

}  // namespace input
