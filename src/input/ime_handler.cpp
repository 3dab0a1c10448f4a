// The IME operations of a TextInput, each run as one update of the field's entity.
#include "input/ime_handler.h"

#include "input/text_input.h"

namespace input {
namespace {

Range to_range(gui::Utf16Range r) { return {r.start, r.end}; }
gui::Utf16Range to_utf16(Range r) { return {r.start, r.end}; }
std::optional<Range> to_range(std::optional<gui::Utf16Range> r) {
    if (!r) return std::nullopt;
    return to_range(*r);
}

}  // namespace

std::optional<gui::Utf16Selection> ImeHandler::selected_text_range(bool, gui::Window&, gui::App& app) {
    return input_entity.update(app, [](TextInput& field, TextInput::Cx&) {
        const SelectionUtf16 selection = field.selection_utf16();
        return std::optional<gui::Utf16Selection>(gui::Utf16Selection{to_utf16(selection.range), selection.reversed});
    });
}

std::optional<gui::Utf16Range> ImeHandler::marked_text_range(gui::Window&, gui::App& app) {
    return input_entity.update(app, [](TextInput& field, TextInput::Cx&) -> std::optional<gui::Utf16Range> {
        const std::optional<Range> marked = field.composition_range_utf16();
        if (!marked) return std::nullopt;
        return to_utf16(*marked);
    });
}

std::optional<std::string> ImeHandler::text_for_range(gui::Utf16Range range, std::optional<gui::Utf16Range>& adjusted,
                                                      gui::Window&, gui::App& app) {
    return input_entity.update(app, [&](TextInput& field, TextInput::Cx&) {
        TextInRange answer = field.text_in_range(to_range(range));
        adjusted = to_utf16(answer.adjusted);
        return std::optional<std::string>(std::move(answer.text));
    });
}

void ImeHandler::replace_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text,
                                       gui::Window& window, gui::App& app) {
    input_entity.update(app, [&](TextInput& field, TextInput::Cx& cx) {
        field.replace_text(to_range(range), text, window, cx);
    });
}

void ImeHandler::replace_and_mark_text_in_range(std::optional<gui::Utf16Range> range, std::string_view text,
                                                std::optional<gui::Utf16Range> new_selected, gui::Window& window,
                                                gui::App& app) {
    input_entity.update(app, [&](TextInput& field, TextInput::Cx& cx) {
        field.replace_and_mark_text(to_range(range), text, to_range(new_selected), window, cx);
    });
}

void ImeHandler::unmark_text(gui::Window&, gui::App& app) {
    input_entity.update(app, [](TextInput& field, TextInput::Cx&) { field.clear_composition(); });
}

std::optional<gui::Bounds> ImeHandler::bounds_for_range(gui::Utf16Range range, gui::Window&, gui::App& app) {
    return input_entity.update(
        app, [&](TextInput& field, TextInput::Cx&) { return field.bounds_of_range(to_range(range), element_bounds); });
}

std::optional<std::size_t> ImeHandler::character_index_for_point(gui::Point point, gui::Window&, gui::App& app) {
    return input_entity.update(app, [&](TextInput& field, TextInput::Cx&) { return field.index_at_point(point); });
}

}  // namespace input
