// The Studio's buttons, headings, panels and fields, and the looks they share.
#include "studio/view_blocks.h"

#include <array>
#include <utility>

#include "gui/color.h"
#include "gui/window.h"
#include "ui/blocks.h"
#include "ui/palette.h"

namespace studio {

namespace {

using gui::px;
using gui::rem;
using gui::rgb;

// One row of a button tone's look: the resting background, border and label, then the background
// and border that replace them under the pointer, and the background while pressed. All six are
// 0x00RRGGBB values that button_frame hands on. Hover and press have no label colour of their own
// because the label keeps its resting one.
struct ToneColors {
    std::uint32_t background;
    std::uint32_t border;
    std::uint32_t label;
    std::uint32_t hover_background;
    std::uint32_t hover_border;
    std::uint32_t pressed_background;
};

// Indexed by ButtonTone.
constexpr std::array<ToneColors, 3> tone_colors{{
    {ui::raised_color, ui::line_color, ui::text_color, ui::button_hover_color, ui::button_hover_border_color, 0x21172D},
    {ui::accent_color, ui::accent_color, ui::on_accent_color, ui::accent_hover_color, ui::accent_hover_color, 0xDB70AC},
    {0x302126, 0x65353F, ui::error_color, 0x46262F, 0xA65465, 0x25191D},
}};

}  // namespace

// Sets the shared layout and resting colours first, then adds the enabled or the disabled ending.
// The sizes are defaults that callers override by chaining further setters on the result, as the
// smaller buttons of the pages do with min_h and text_size.
gui::Div button_frame(gui::ElementId id, ButtonTone tone, bool enabled) {
    // The tone's number is the row number, so Danger (2) reads the third row. operator[] does not
    // check the index, so a new tone needs its row at the matching position.
    const ToneColors& c = tone_colors[static_cast<std::size_t>(tone)];
    auto b = gui::div()
                 .id(std::move(id))
                 .min_h(px(40))
                 .p_y(rem(0.5f))
                 .p_x(rem(1))
                 .rounded(rem(0.5f))
                 .flex_none()
                 .flex_row()
                 .items_center()
                 .justify_center()
                 .content_center()
                 .bg(rgb(c.background))
                 .border(1, rgb(c.border))
                 .text_color(rgb(c.label))
                 .text_size(rem(0.875f))
                 .font_weight(gui::FontWeight::medium())
                 .whitespace_nowrap();
    if (enabled) {
        b = release_focus_on_press(std::move(b).cursor_pointer());
        // The resting label colour is passed again because hover_look sets a text colour in any
        // case.
        b = hover_look(std::move(b), c.hover_background, c.hover_border, c.label);
        b = press_look(std::move(b), c.pressed_background, c.label);
    } else {
        b = std::move(b).opacity(disabled_opacity).cursor_default();
    }
    return b;
}

namespace {

// The shared end of the three labelled builders. It takes an owned string so that choice_button
// can move its label in without a copy.
gui::Div styled_button(gui::ElementId id, std::string label, ButtonTone tone, bool enabled) {
    return button_frame(std::move(id), tone, enabled).child(std::move(label));
}

}  // namespace

gui::Div button(gui::ElementId id, std::string_view label, ButtonTone tone, bool enabled) {
    // The view does not own its characters, so the text is copied into a string the element can
    // keep.
    return styled_button(std::move(id), std::string(label), tone, enabled);
}

gui::Div indexed_button(std::string name, std::uint64_t index, std::string_view label, ButtonTone tone, bool enabled) {
    // Name and index together form the id, so buttons of one list can share a name: "tab" with 1
    // and "tab" with 2 stay distinct.
    return styled_button(gui::ElementId(std::move(name), index), std::string(label), tone, enabled);
}

gui::Div choice_button(std::string name, std::uint64_t index, std::string label, bool selected, bool enabled) {
    return styled_button(gui::ElementId(std::move(name), index), std::move(label),
                         selected ? ButtonTone::Accent : ButtonTone::Neutral, enabled);
}

gui::Div heading(std::string_view text) {
    return gui::div()
        .text_size(rem(0.875f))
        .font_weight(gui::FontWeight::bold())
        .text_color(rgb(ui::text_color))
        .child(std::string(text));
}

gui::Div panel() { return ui::card().flex_col().gap(rem(0.75f)).p(rem(1)).flex_none(); }

gui::Div field(std::string_view label, const gui::Entity<input::TextInput>& input) {
    return gui::div()
        .flex_col()
        .w_full()
        .min_w(px(0))
        .flex_none()
        .gap(px(6))
        .child(field_label(label).min_h(px(16)))
        .child(input);
}

gui::Div field_label(std::string_view label) {
    return gui::div()
        .text_size(rem(0.75f))
        .font_weight(gui::FontWeight::medium())
        .text_color(rgb(field_label_color))
        .child(std::string(label));
}

gui::Div hover_look(gui::Div element, std::uint32_t background, std::uint32_t border, std::uint32_t text) {
    return std::move(element).hover(
        gui::StyleRefinement().bg(rgb(background)).border_color(rgb(border)).text_color(rgb(text)));
}

gui::Div press_look(gui::Div element, std::uint32_t background, std::uint32_t text) {
    // Sets no border, so the hover border stays while the button is held.
    return std::move(element).active(gui::StyleRefinement().bg(rgb(background)).text_color(rgb(text)));
}

gui::Div row_hover_look(gui::Div element) {
    // Leaves the text colour alone, so the differently coloured parts of a row keep theirs.
    return std::move(element).hover(
        gui::StyleRefinement().bg(rgb(ui::raised_color)).border_color(rgb(ui::accent_color)));
}

gui::Div release_focus_on_press(gui::Div element) {
    return std::move(element).on_mouse_down(gui::MouseButton::Left,
                                            [](const gui::MouseDownEvent&, gui::Window& window, gui::App&) {
                                                // blur takes the focus from whatever field has it,
                                                // and refresh asks for a redraw that shows the
                                                // change.
                                                window.blur();
                                                window.refresh();
                                            });
}

}  // namespace studio
