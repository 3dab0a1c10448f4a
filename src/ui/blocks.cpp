// The building blocks and looks of the launcher's views.
#include "ui/blocks.h"

#include "gui/color.h"
#include "i18n/i18n.h"
#include "ui/palette.h"

namespace ui {

using gui::rem;
using gui::rgb;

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

gui::Div app_mark(float size) {
    return gui::div()
        .size(gui::px(size))
        .flex_none()
        .rounded(rem(0.5f))
        .bg(rgb(accent_color))
        .flex()
        .items_center()
        .justify_center()
        .child(gui::svg("app-mark.svg").size(gui::px(size)).color(rgb(window_color)));
}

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

gui::Div button_with_text(std::string name, std::uint64_t index, core::SharedText label) {
    return button(gui::ElementId(std::move(name), index), label.view());
}

gui::Div color_button(gui::ElementId id, std::string_view label, std::uint32_t background, std::uint32_t text,
                      bool enabled) {
    auto b = button(std::move(id), label).bg(rgb(background)).border_color(rgb(background)).text_color(rgb(text));
    if (enabled) return std::move(b).hover(color_button_hover()).active(color_button_press());
    return std::move(b).opacity(0.6f).cursor_default();
}

gui::Div color_button_with_text(gui::ElementId id, std::string label, std::uint32_t background, std::uint32_t text,
                                bool enabled) {
    return color_button(std::move(id), label, background, text, enabled);
}

gui::Div spread_row() { return gui::div().flex_row().items_center().justify_between(); }

gui::Div card() { return gui::div().rounded(rem(0.75f)).bg(rgb(panel_color)).border(1, rgb(line_color)); }

gui::Div scrim(gui::Hsla color) {
    return gui::div().absolute().inset(gui::px(0)).bg(color).block_mouse().flex().items_center().justify_center();
}

gui::Div title_bar(gui::ElementId id, std::uint32_t background) {
    return gui::div()
        .id(std::move(id))
        .h(gui::px(36))
        .flex_none()
        .p_x(rem(0.75f))
        .flex_row()
        .items_center()
        .bg(rgb(background))
        .border_b(1)
        .border_color(rgb(line_color))
        .window_drag_area();
}

gui::Div server_row(gui::ElementId id, std::uint32_t background, std::uint32_t border, gui::Div mark, gui::Div name,
                    gui::Div detail) {
    return gui::div()
        .id(std::move(id))
        .flex_none()
        .flex_row()
        .items_center()
        .gap(rem(0.75f))
        .p(rem(0.75f))
        .rounded(rem(0.5f))
        .border(1, rgb(border))
        .bg(rgb(background))
        .child(std::move(mark))
        .child(gui::div()
                   .flex_1()
                   .min_w(gui::px(0))
                   .flex_col()
                   .gap(rem(0.25f))
                   .child(std::move(name).text_size(rem(0.875f)).truncate())
                   .child(std::move(detail).text_size(rem(0.75f)).text_color(rgb(muted_color))));
}

gui::Div mark_box(float size) {
    return gui::div()
        .size(gui::px(size))
        .flex_none()
        .rounded(rem(0.5f))
        .bg(rgb(raised_color))
        .flex()
        .items_center()
        .justify_center()
        .font_weight(gui::FontWeight::bold());
}

gui::Div dot(gui::Length size, std::uint32_t color) { return gui::div().size(size).flex_none().rounded_full().bg(rgb(color)); }

gui::Div muted_text(std::string_view text, gui::Length size) {
    return gui::div().text_size(size).text_color(rgb(muted_color)).child(std::string(text));
}

std::vector<gui::BoxShadow> large_shadow() {
    return {{gui::black().with_alpha(0.1f), {0, 10}, 15, -3}, {gui::black().with_alpha(0.1f), {0, 4}, 6, -4}};
}

gui::StyleRefinement button_hover() {
    return gui::StyleRefinement().bg(rgb(button_hover_color)).border_color(rgb(button_hover_border_color));
}

gui::StyleRefinement button_press() { return gui::StyleRefinement().bg(rgb(button_press_color)); }

gui::StyleRefinement color_button_hover() { return gui::StyleRefinement().opacity(0.9f); }

gui::StyleRefinement color_button_press() { return gui::StyleRefinement().opacity(0.8f); }

gui::StyleRefinement menu_toggle_hover() {
    return gui::StyleRefinement().text_color(rgb(text_color)).bg(rgb(line_color)).border_color(rgb(accent_color));
}

gui::StyleRefinement menu_toggle_press() {
    return gui::StyleRefinement().text_color(rgb(accent_color)).bg(rgb(window_color));
}

gui::StyleRefinement language_option_hover(std::string_view code) {
    if (code == i18n::current_code())
        return gui::StyleRefinement().text_color(rgb(on_accent_color)).bg(rgb(accent_hover_color));
    return gui::StyleRefinement().text_color(rgb(text_color)).bg(rgb(line_color));
}

gui::StyleRefinement language_option_press() {
    return gui::StyleRefinement().text_color(rgb(on_accent_color)).bg(rgb(option_press_color));
}

gui::StyleRefinement link_hover() { return gui::StyleRefinement().text_color(rgb(accent_color)); }

gui::StyleRefinement close_button_hover() {
    return gui::StyleRefinement().text_color(rgb(close_hover_text_color)).bg(rgb(close_hover_color));
}

gui::StyleRefinement row_hover() { return gui::StyleRefinement().bg(rgb(raised_color)); }

}  // namespace ui
