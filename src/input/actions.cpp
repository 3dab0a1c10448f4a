// Registration of the text field's actions and its key bindings.
#include "input/actions.h"

#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/input.h"

namespace input {

// Makes the text field's actions known to the gui layer and ties keys to most of them.
// Registration goes by type and needs no application, while binding hands action values to an
// existing one. The two lists are kept separately, so a new action with a key needs an entry in
// both.
void register_text_input_actions() {
    gui::register_action<text_input::Backspace>();
    gui::register_action<text_input::Delete>();
    gui::register_action<text_input::Left>();
    gui::register_action<text_input::Right>();
    gui::register_action<text_input::SelectLeft>();
    gui::register_action<text_input::SelectRight>();
    gui::register_action<text_input::SelectAll>();
    gui::register_action<text_input::Home>();
    gui::register_action<text_input::End>();
    // Has no entry in bind_text_input_keys, and neither does Quit.
    gui::register_action<text_input::ShowCharacterPalette>();
    gui::register_action<text_input::Paste>();
    gui::register_action<text_input::Cut>();
    gui::register_action<text_input::Copy>();
    gui::register_action<text_input::Quit>();
}

void bind_text_input_keys(gui::App& app) {
    using gui::KeyBinding;
    // Every binding carries this context, so that plain keys such as "left" and "home" are tied to
    // a text field rather than bound without a context.
    const std::string_view cx = key_context;
    app.bind_keys({
        KeyBinding::make("backspace", text_input::Backspace{}, cx),
        KeyBinding::make("delete", text_input::Delete{}, cx),
        KeyBinding::make("left", text_input::Left{}, cx),
        KeyBinding::make("right", text_input::Right{}, cx),
        KeyBinding::make("shift-left", text_input::SelectLeft{}, cx),
        KeyBinding::make("shift-right", text_input::SelectRight{}, cx),
        KeyBinding::make("ctrl-a", text_input::SelectAll{}, cx),
        KeyBinding::make("ctrl-v", text_input::Paste{}, cx),
        KeyBinding::make("ctrl-c", text_input::Copy{}, cx),
        KeyBinding::make("ctrl-x", text_input::Cut{}, cx),
        KeyBinding::make("home", text_input::Home{}, cx),
        KeyBinding::make("end", text_input::End{}, cx),
    });
}

}  // namespace input
