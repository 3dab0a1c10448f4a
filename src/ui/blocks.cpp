// The builders both windows share.
#include "ui/blocks.h"

#include <string>

#include "gui/color.h"
#include "ui/palette.h"

namespace ui {

using gui::rem;
using gui::rgb;

// Composes the shared looks from plain `gui::div` calls and palette colours. Each builder returns
// its element by value, so a caller can go on chaining its own id, size or children onto it. They
// keep no state, and the larger ones take their ready-made parts by value and move them into
// place.
gui::Div spread_row() { return gui::div().flex_row().items_center().justify_between(); }

gui::Div card() { return gui::div().rounded(rem(0.75f)).bg(rgb(panel_color)).border(1, rgb(line_color)); }

gui::Div scrim(gui::Hsla color) {
    // Being absolute with a zero inset, it fills the positioned box it is placed in, so add it at
    // the level that should be covered.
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
    // The mark keeps to the left while the text column takes the rest. The column's zero minimum
    // width is what lets a long name be cut off instead of widening the row.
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
                   .child(std::move(name).id("row-name").text_size(rem(0.875f)).truncate())
                   .child(std::move(detail).text_size(rem(0.75f)).text_color(rgb(muted_color))));
}

gui::Div centred_square(float size) {
    return gui::div().size(gui::px(size)).flex_none().rounded(rem(0.5f)).flex().items_center().justify_center();
}

gui::Div mark_box(float size) {
    return centred_square(size).bg(rgb(raised_color)).font_weight(gui::FontWeight::bold());
}

gui::Div dot(gui::Length size, std::uint32_t color) { return gui::div().size(size).flex_none().rounded_full().bg(rgb(color)); }

gui::Div muted_text(std::string_view text, gui::Length size) {
    // The text is copied into the element, so the view need only last for this call.
    return gui::div().text_size(size).text_color(rgb(muted_color)).child(std::string(text));
}

std::vector<gui::BoxShadow> large_shadow() {
    return {{gui::black().with_alpha(0.1f), {0, 10}, 15, -3}, {gui::black().with_alpha(0.1f), {0, 4}, 6, -4}};
}

}  // namespace ui
