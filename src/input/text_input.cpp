// The TextInput entity: creation, the framework side of its operations, its mouse handling and view.
#include "input/text_input.h"

#include <utility>

#include "gui/color.h"
#include "gui/window.h"
#include "input/text_input_element.h"

namespace input {
namespace {

// The framework behind an operation of the editing model: the entity's notification, the app's
// clipboard and the window's character palette.
class EntityEffects final : public FieldEffects {
public:
    // Built on the stack for a single operation, since it only borrows the window and the context.
    // `window` may be null, as it is for move_to and select_to, which are called without one.
    EntityEffects(gui::Window* window, TextInput::Cx& cx) : window_(window), cx_(cx) {}
    void notify() override { cx_.notify(); }
    void write_clipboard_text(std::string text) override { cx_.app().write_to_clipboard(std::move(text)); }
    std::optional<std::string> read_clipboard_text() override { return cx_.app().read_from_clipboard(); }
    void show_character_palette() override {
        // Without a window there is nothing to open the palette on, so the request is dropped.
        if (window_) window_->show_character_palette();
    }

private:
    gui::Window* window_;
    TextInput::Cx& cx_;
};

// The line the last paint shaped, as the position rules read it; null before the first paint.
const LineLayout* layout_of(const std::optional<gui::ShapedLine>& line) {
    // A line can be present without a layout, so both are checked. The pointer is borrowed from
    // `line` and must not be kept beyond the call it is passed to, because the next paint replaces
    // the line.
    return line && line->layout ? line->layout.get() : nullptr;
}

// Turns an optional into the pointer form the geometry functions take, with null for an empty one.
// The pointer refers into `value` itself.
template <typename T>
const T* ptr(const std::optional<T>& value) {
    return value ? &*value : nullptr;
}

}  // namespace

// The other constructors end here, so each way of creating a field takes its focus handle from the
// entity's context.
TextInput::TextInput(TextInputState state, Cx& cx) : TextInputState(std::move(state)), focus_handle(cx.focus_handle()) {}

TextInput::TextInput(std::string_view text, Cx& cx) : TextInput(TextInputState(text), cx) {}

TextInput TextInput::with_placeholder(core::SharedText placeholder, Cx& cx) {
    return TextInput(TextInputState::with_placeholder(std::move(placeholder)), cx);
}

// The field needs a context for its focus handle, and that context is only handed out inside the
// new_entity callback, so the field is constructed there.
gui::Entity<TextInput> TextInput::new_entity(gui::App& app, std::string_view text) {
    return app.new_entity<TextInput>([&](Cx& cx) { return TextInput(text, cx); });
}

gui::Entity<TextInput> new_search_input(gui::App& app) {
    return app.new_entity<TextInput>([](TextInput::Cx& cx) {
        // Stored untranslated: TextInputElement passes it to i18n::translate whenever it prepares
        // an empty field for painting, so this literal is what the lookup receives.
        return TextInput::with_placeholder(core::SharedText::literal("Search servers"), cx);
    });
}

// The window can be null because the model's move_to only clamps, stores the caret and notifies.
// The qualified call picks the model's version, which does the work.
void TextInput::move_to(std::size_t offset, Cx& cx) {
    EntityEffects fx(nullptr, cx);
    TextInputState::move_to(offset, fx);
}

void TextInput::select_to(std::size_t offset, Cx& cx) {
    EntityEffects fx(nullptr, cx);
    TextInputState::select_to(offset, fx);
}

// A missing range is resolved by the model: it replaces the marked text if there is any, else the
// selection.
void TextInput::replace_text(std::optional<TextRange> range_utf16, std::string_view text, gui::Window& window, Cx& cx) {
    EntityEffects fx(&window, cx);
    TextInputState::replace_text(range_utf16, text, fx);
}

void TextInput::replace_and_mark_text(std::optional<TextRange> range_utf16, std::string_view text,
                                      std::optional<TextRange> selection_utf16, gui::Window& window, Cx& cx) {
    EntityEffects fx(&window, cx);
    TextInputState::replace_and_mark_text(range_utf16, text, selection_utf16, fx);
}

void TextInput::copy(gui::Window& window, Cx& cx) {
    EntityEffects fx(&window, cx);
    TextInputState::copy(fx);
}

void TextInput::cut(gui::Window& window, Cx& cx) {
    EntityEffects fx(&window, cx);
    TextInputState::cut(fx);
}

void TextInput::paste(gui::Window& window, Cx& cx) {
    EntityEffects fx(&window, cx);
    TextInputState::paste(fx);
}

// Defines one action handler that ignores the action's value and runs the TextInputState method of
// the same name. For example, (backspace, Backspace) yields TextInput::backspace(const
// text_input::Backspace&, ...), which calls TextInputState::backspace(fx). A new entry therefore
// needs the name declared in both classes and the action type in text_input.
#define ORLO_TEXT_INPUT_HANDLER(method, Action)                                        \
    void TextInput::method(const text_input::Action&, gui::Window& window, Cx& cx) {  \
        EntityEffects fx(&window, cx);                                                \
        TextInputState::method(fx);                                                   \
    }

// `delete_` has its underscore because `delete` is a keyword; the action type Delete needs none.
ORLO_TEXT_INPUT_HANDLER(backspace, Backspace)
ORLO_TEXT_INPUT_HANDLER(delete_, Delete)
ORLO_TEXT_INPUT_HANDLER(left, Left)
ORLO_TEXT_INPUT_HANDLER(right, Right)
ORLO_TEXT_INPUT_HANDLER(select_left, SelectLeft)
ORLO_TEXT_INPUT_HANDLER(select_right, SelectRight)
ORLO_TEXT_INPUT_HANDLER(select_all, SelectAll)
ORLO_TEXT_INPUT_HANDLER(home, Home)
ORLO_TEXT_INPUT_HANDLER(end, End)
ORLO_TEXT_INPUT_HANDLER(show_character_palette, ShowCharacterPalette)
ORLO_TEXT_INPUT_HANDLER(on_paste, Paste)
ORLO_TEXT_INPUT_HANDLER(on_cut, Cut)
ORLO_TEXT_INPUT_HANDLER(on_copy, Copy)

#undef ORLO_TEXT_INPUT_HANDLER

std::optional<gui::Bounds> TextInput::bounds_of_range(TextRange range_utf16, gui::Bounds element_bounds) const {
    // The `input::` qualifier is required: inside the class the member of the same name hides the
    // free function. Before the first paint both pointers are null.
    return input::bounds_of_range(*this, layout_of(last_layout), ptr(last_bounds), element_bounds, range_utf16);
}

std::optional<std::size_t> TextInput::index_at_point(gui::Point point) const {
    return input::index_at_point(*this, layout_of(last_layout), ptr(last_bounds), point);
}

// Line and bounds are stored together so that they describe the same paint. The bounds join the
// scrolled text origin to the element's size, so a point's distance from their left edge is its
// position along the line, scroll included.
void TextInput::remember_layout(gui::ShapedLine line, gui::Point text_origin, gui::Size size) {
    last_layout = std::move(line);
    last_bounds = gui::Bounds{text_origin, size};
}

// The layout belongs to the last painted text, which may differ from `content` after an edit. The
// callers hand the result to move_to or select_to, which clamp it to the current text.
std::size_t TextInput::index_for_mouse_position(gui::Point point) const {
    return input::index_for_mouse_position(content, layout_of(last_layout), ptr(last_bounds), point);
}

// A plain press drops both ends of the selection at the pointer, and the drag then moves one of
// them: press at 5, drag to 3, and 3..5 is selected with the caret at 3. With shift the old anchor
// stays, so a caret at 2 and a shift press at 6 select 2..6.
void TextInput::on_mouse_down(const gui::MouseDownEvent& event, gui::Window& window, Cx& cx) {
    window.focus(focus_handle);
    is_selecting = true;
    // The press count is not read: a double click places the caret like a single one.
    const std::size_t index = index_for_mouse_position(event.position);
    if (event.modifiers.shift) {
        select_to(index, cx);
    } else {
        move_to(index, cx);
    }
}

// Bound to releases over the field and outside it. Without the second, a drag that ends elsewhere
// would leave is_selecting set, and later moves would go on changing the selection.
void TextInput::on_mouse_up(const gui::MouseUpEvent&, gui::Window&, Cx&) { is_selecting = false; }

// Moves also arrive when no button was pressed in the field; is_selecting tells a drag from a mere
// hover.
void TextInput::on_mouse_move(const gui::MouseMoveEvent& event, gui::Window&, Cx& cx) {
    if (!is_selecting) return;
    select_to(index_for_mouse_position(event.position), cx);
}

gui::AnyElement TextInput::render(gui::Window&, Cx& cx) {
    using gui::MouseButton;
    using gui::px;
    using gui::rgb;
    // Every listener holds the field's weak handle; once the field is gone its events are dropped.
    auto call = [&cx](auto method) {
        // The event parameter is generic so that one wrapper serves actions and mouse events
        // alike. The listener outlives this render, so it captures only the method pointer by
        // value; `cx` is used by the outer lambda alone, while the tree is built.
        return cx.listener([method](TextInput& field, const auto& event, gui::Window& window, Cx& field_cx) {
            (field.*method)(event, window, field_cx);
        });
    };

    // The div carries the styling and the listeners, while the text is drawn by the
    // TextInputElement at the bottom, which gets this entity's handle. overflow_hidden matters
    // because a long line is shifted sideways to keep the caret in view and would otherwise show
    // outside the box.
    return gui::div()
        .flex()
        .key_context(std::string(key_context))
        .track_focus(focus_handle)
        .cursor_text()
        .w_full()
        .overflow_hidden()
        .bg(rgb(0x1B1426))
        .border(1)
        .border_color(rgb(0x503D62))
        .rounded(gui::rem(0.5f))
        .text_color(rgb(0xF7F0FC))
        .text_size(px(15))
        .line_height(px(30))
        .focus([](gui::StyleRefinement s) { return std::move(s.bg(rgb(0x382039)).border_color(rgb(0xF58BC3))); })
        .hover([](gui::StyleRefinement s) { return std::move(s.border_color(rgb(0xF58BC3))); })
        .on_action<text_input::Backspace>(call(&TextInput::backspace))
        .on_action<text_input::Delete>(call(&TextInput::delete_))
        .on_action<text_input::Left>(call(&TextInput::left))
        .on_action<text_input::Right>(call(&TextInput::right))
        .on_action<text_input::SelectLeft>(call(&TextInput::select_left))
        .on_action<text_input::SelectRight>(call(&TextInput::select_right))
        .on_action<text_input::SelectAll>(call(&TextInput::select_all))
        .on_action<text_input::Home>(call(&TextInput::home))
        .on_action<text_input::End>(call(&TextInput::end))
        .on_action<text_input::ShowCharacterPalette>(call(&TextInput::show_character_palette))
        .on_action<text_input::Paste>(call(&TextInput::on_paste))
        .on_action<text_input::Cut>(call(&TextInput::on_cut))
        .on_action<text_input::Copy>(call(&TextInput::on_copy))
        .on_mouse_down(MouseButton::Left, call(&TextInput::on_mouse_down))
        .on_mouse_up(MouseButton::Left, call(&TextInput::on_mouse_up))
        .on_mouse_up_out(MouseButton::Left, call(&TextInput::on_mouse_up))
        .on_mouse_move(call(&TextInput::on_mouse_move))
        .child(gui::div()
                   .w_full()
                   .h(px(44))
                   .pt(px(6))
                   .pb(px(6))
                   .pl(px(10))
                   .pr(px(10))
                   .child(gui::custom(TextInputElement(cx.entity()))));
}

}  // namespace input
