// The IME operations of a TextInput, each run as one update of the field's entity.
#include "input/ime_handler.h"

#include "input/text_input.h"

namespace input {

// Answers the platform's text input queries and edits by running one closure per call inside an
// update of the entity, so the field is reached through its handle alone. Queries return what the
// closure returns; edits also pass the window and the entity context on, because the field needs
// both for its effects. Ranges go through unconverted, and the field maps them to bytes itself.
// The two geometry queries rest on the line and origin that the last paint left in the field.
std::optional<gui::TextSelection> ImeHandler::selected_text_range(bool, gui::Window&, gui::App& app) {
    return input_entity.update(app, [](TextInput& field, TextInput::Cx&) {
        return std::optional<gui::TextSelection>(field.selection_utf16());
    });
}

std::optional<gui::TextRange> ImeHandler::marked_text_range(gui::Window&, gui::App& app) {
    return input_entity.update(app, [](TextInput& field, TextInput::Cx&) { return field.composition_range_utf16(); });
}

// `adjusted` gets the range the returned string really covers, also when it equals the request.
// With "abc" in the field, asking for 2..9 gives "c" and 2..3.
std::optional<std::string> ImeHandler::text_for_range(gui::TextRange range, std::optional<gui::TextRange>& adjusted,
                                                      gui::Window&, gui::App& app) {
    return input_entity.update(app, [&](TextInput& field, TextInput::Cx&) {
        TextInRange answer = field.text_in_range(range);
        adjusted = answer.adjusted;
        return std::optional<std::string>(std::move(answer.text));
    });
}

void ImeHandler::replace_text_in_range(std::optional<gui::TextRange> range, std::string_view text,
                                       gui::Window& window, gui::App& app) {
    input_entity.update(app, [&](TextInput& field, TextInput::Cx& cx) {
        field.replace_text(range, text, window, cx);
    });
}

void ImeHandler::replace_and_mark_text_in_range(std::optional<gui::TextRange> range, std::string_view text,
                                                std::optional<gui::TextRange> new_selected, gui::Window& window,
                                                gui::App& app) {
    input_entity.update(app, [&](TextInput& field, TextInput::Cx& cx) {
        field.replace_and_mark_text(range, text, new_selected, window, cx);
    });
}

// Forgets the marked range alone: the composed text stays as ordinary text and the selection does
// not move.
void ImeHandler::unmark_text(gui::Window&, gui::App& app) {
    input_entity.update(app, [](TextInput& field, TextInput::Cx&) { field.clear_composition(); });
}

std::optional<gui::Bounds> ImeHandler::bounds_for_range(gui::TextRange range, gui::Window&, gui::App& app) {
    return input_entity.update(
        app, [&](TextInput& field, TextInput::Cx&) { return field.bounds_of_range(range, element_bounds); });
}

std::optional<std::size_t> ImeHandler::character_index_for_point(gui::Point point, gui::Window&, gui::App& app) {
    return input_entity.update(app, [&](TextInput& field, TextInput::Cx&) { return field.index_at_point(point); });
}

}  // namespace input
