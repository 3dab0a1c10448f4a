// The main window's building blocks and looks.
#include "main/views/main_blocks.h"

#include "gui/color.h"
#include "i18n/i18n.h"
#include "ui/blocks.h"
#include "ui/palette.h"

namespace ui {

using gui::rem;
using gui::rgb;

// The base of a full screen: callers add their header and body as children of the column. relative
// makes it the reference for absolutely positioned children, and overflow_hidden cuts them at the
// window's edge. The font is read on each call and so follows the UI language.
gui::Div window_root() {
    return gui::div()
        .size_full()
        .relative()
        .overflow_hidden()
        .flex_col()
        .bg(rgb(window_color))
        .text_color(rgb(text_color))
        .font_family(std::string(i18n::language_font()));
}

// The icon is as large as its coloured square. The corners are left to the caller, as header_bar
// does with its own rounding.
gui::Div app_mark(float size) {
    return centred_square(size).bg(rgb(accent_color)).child(gui::svg("app-mark.svg").size(gui::px(size)).color(rgb(window_color)));
}

// The base that the other button builders refine by calling setters again. It has no hover or
// press look, so each variant chooses its own. The label is copied into a string, so the view has
// to live only for the duration of the call.
gui::Div button(gui::ElementId id, std::string_view label) {
    return gui::div()
        .id(std::move(id))
        .p_y(rem(0.75f))
        .p_x(rem(1))
        .rounded(rem(0.5f))
        .bg(rgb(raised_color))
        .border(1, rgb(line_color))
        .text_color(rgb(text_color))
        .text_size(rem(0.875f))
        .cursor_pointer()
        .block_mouse()
        .child(std::string(label));
}

gui::Div button_with_looks(gui::ElementId id, std::string_view label) {
    return button(std::move(id), label).hover(button_hover()).active(button_press());
}

// The index becomes part of the id, so buttons in a list can share a name and still be told apart.
gui::Div button_with_text(std::string name, std::uint64_t index, core::SharedText label) {
    return button(gui::ElementId(std::move(name), index), label.view());
}

// The border takes the background's colour, so the button looks like one solid area while keeping
// the same outer size as a bordered one.
gui::Div color_button(gui::ElementId id, std::string_view label, std::uint32_t background, std::uint32_t text,
                      bool enabled) {
    auto b = button(std::move(id), label).bg(rgb(background)).border_color(rgb(background)).text_color(rgb(text));
    // A disabled button gets no hover or press look, only reduced opacity and the default cursor.
    // Click handlers are added by the caller afterwards and are not affected by this flag.
    if (enabled) return std::move(b).hover(color_button_hover()).active(color_button_press());
    return std::move(b).opacity(0.6f).cursor_default();
}

// Owns the label for callers that build it at run time. It is passed on as a view, which is enough
// because button copies the text before this function returns.
gui::Div color_button_with_text(gui::ElementId id, std::string label, std::uint32_t background, std::uint32_t text,
                                bool enabled) {
    return color_button(std::move(id), label, background, text, enabled);
}

gui::StyleRefinement button_hover() {
    return gui::StyleRefinement().bg(rgb(button_hover_color)).border_color(rgb(button_hover_border_color));
}

// Changes only the background, while button_hover also changes the border.
gui::StyleRefinement button_press() { return gui::StyleRefinement().bg(rgb(button_press_color)); }

// Works through opacity because the background is the caller's choice, such as a city's accent, so
// no fixed hover colour would suit them all. The steps go from 0.9 on hover to 0.8 on press, both
// above the 0.6 of a disabled button.
gui::StyleRefinement color_button_hover() { return gui::StyleRefinement().opacity(0.9f); }

gui::StyleRefinement color_button_press() { return gui::StyleRefinement().opacity(0.8f); }

// Changes only the text colour, so a link with a transparent background does not turn into a
// filled button under the mouse.
gui::StyleRefinement link_hover() { return gui::StyleRefinement().text_color(rgb(accent_color)); }

gui::StyleRefinement close_button_hover() {
    return gui::StyleRefinement().text_color(rgb(close_hover_text_color)).bg(rgb(close_hover_color));
}

gui::StyleRefinement row_hover() { return gui::StyleRefinement().bg(rgb(raised_color)); }

}  // namespace ui
