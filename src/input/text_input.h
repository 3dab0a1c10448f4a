// TextInput: the program's editable one-line field as a framework entity, with its key handlers, IME
// queries, mouse handling and view. The editing rules themselves live in TextInputState.
#pragma once

#include <optional>
#include <string_view>

#include "core/shared_text.h"
#include "gui/app.h"
#include "gui/element.h"
#include "gui/geometry.h"
#include "gui/input.h"
#include "gui/text.h"
#include "input/actions.h"
#include "input/field_geometry.h"
#include "input/text_input_state.h"

namespace gui {
class Window;
}

namespace input {

class TextInput : public TextInputState {
public:
    using Cx = gui::Context<TextInput>;

    // The state of a new field holding `text`, the caret before it.
    TextInput(std::string_view text, Cx& cx);
    static TextInput with_placeholder(core::SharedText placeholder, Cx& cx);
    static gui::Entity<TextInput> new_entity(gui::App& app, std::string_view text);

    // Selection
    using TextInputState::move_to;
    using TextInputState::select_to;
    void move_to(std::size_t offset, Cx& cx);
    void select_to(std::size_t offset, Cx& cx);

    // Editing, with ranges in UTF-16 code units
    using TextInputState::replace_and_mark_text;
    using TextInputState::replace_text;
    void replace_text(std::optional<TextRange> range_utf16, std::string_view text, gui::Window& window, Cx& cx);
    void replace_and_mark_text(std::optional<TextRange> range_utf16, std::string_view text,
                               std::optional<TextRange> selection_utf16, gui::Window& window, Cx& cx);

    // Clipboard
    using TextInputState::copy;
    using TextInputState::cut;
    using TextInputState::paste;
    void copy(gui::Window& window, Cx& cx);
    void cut(gui::Window& window, Cx& cx);
    void paste(gui::Window& window, Cx& cx);

    // Action handlers
    void backspace(const text_input::Backspace&, gui::Window& window, Cx& cx);
    void delete_(const text_input::Delete&, gui::Window& window, Cx& cx);
    void left(const text_input::Left&, gui::Window& window, Cx& cx);
    void right(const text_input::Right&, gui::Window& window, Cx& cx);
    void select_left(const text_input::SelectLeft&, gui::Window& window, Cx& cx);
    void select_right(const text_input::SelectRight&, gui::Window& window, Cx& cx);
    void select_all(const text_input::SelectAll&, gui::Window& window, Cx& cx);
    void home(const text_input::Home&, gui::Window& window, Cx& cx);
    void end(const text_input::End&, gui::Window& window, Cx& cx);
    void show_character_palette(const text_input::ShowCharacterPalette&, gui::Window& window, Cx& cx);
    void on_paste(const text_input::Paste&, gui::Window& window, Cx& cx);
    void on_cut(const text_input::Cut&, gui::Window& window, Cx& cx);
    void on_copy(const text_input::Copy&, gui::Window& window, Cx& cx);

    // IME queries against the last paint
    std::optional<gui::Bounds> bounds_of_range(TextRange range_utf16, gui::Bounds element_bounds) const;
    std::optional<std::size_t> index_at_point(gui::Point point) const;

    // Painting and the mouse
    void remember_layout(gui::ShapedLine line, gui::Point text_origin, gui::Size size);
    std::size_t index_for_mouse_position(gui::Point point) const;
    void on_mouse_down(const gui::MouseDownEvent& event, gui::Window& window, Cx& cx);
    void on_mouse_up(const gui::MouseUpEvent& event, gui::Window& window, Cx& cx);
    void on_mouse_move(const gui::MouseMoveEvent& event, gui::Window& window, Cx& cx);

    gui::AnyElement render(gui::Window& window, Cx& cx);

    gui::FocusHandle focus_handle;
    std::optional<gui::ShapedLine> last_layout;  // the line shaped by the last paint
    std::optional<gui::Bounds> last_bounds;      // where the last paint put it (the scrolled origin)

private:
    explicit TextInput(TextInputState state, Cx& cx);
};

// The launcher's search box: empty, with the placeholder "Search servers".
gui::Entity<TextInput> new_search_input(gui::App& app);

}  // namespace input
