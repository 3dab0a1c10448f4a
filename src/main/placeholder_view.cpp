// A stand-in for the main window's view until the full screens exist: the window root, a header bar
// with the brand and the window buttons, and the status line.
#include <string>

#include "gui/gui.h"
#include "i18n/i18n.h"
#include "main/launcher.h"

namespace launcher {

namespace {

// Returns the button without a click handler, so the caller chains its own on_click. Hover changes
// only the background, and the glyph is centred in the 24 px square by the flex settings.
gui::Div window_button(const char* id, const char* glyph) {
    return gui::div()
        .id(id)
        .size(gui::px(24))
        .flex()
        .items_center()
        .justify_center()
        .rounded(gui::px(4))
        .cursor_pointer()
        .hover(gui::StyleRefinement{}.bg(gui::rgb(0x352741)))
        .child(gui::text(glyph));
}

}  // namespace

// Builds the whole tree anew on each call and keeps nothing, so a change to the Launcher shows
// only after a new render. Launcher::poll asks for one through cx.notify when an answer changed
// something drawn.
gui::AnyElement Launcher::render(gui::Window&, Cx& cx) {
    // The empty flex_1 child between the brand and the buttons takes up the free width and so
    // holds minimize and close at the right end. Both handlers ignore the Launcher and act on the
    // window they are given.
    auto header =
        gui::div()
            .flex_row()
            .items_center()
            .flex_shrink_0()
            .h(gui::px(36))
            .p_x(gui::rem(0.75))
            .gap(gui::px(6))
            .bg(gui::rgb(0x1B1426))
            .border_b(1)
            .border_color(gui::rgb(0x503D62))
            .window_drag_area()
            .child(gui::div()
                       .size(gui::px(18))
                       .flex_shrink_0()
                       .rounded(gui::rem(0.5))
                       .bg(gui::rgb(0xF58BC3))
                       .flex()
                       .items_center()
                       .justify_center()
                       .child(gui::svg("app-mark.svg").size(gui::px(18)).color(gui::rgb(0x1B1426))))
            .child(gui::text("ORLO").text_size(gui::px(12)).font_weight(gui::FontWeight::extra_bold()))
            .child(gui::div().flex_1())
            .child(window_button("minimize", "−").on_click(cx.listener(
                [](Launcher&, const gui::ClickEvent&, gui::Window& window, Cx&) { window.minimize(); })))
            .child(window_button("close", "×").on_click(cx.listener(
                [](Launcher&, const gui::ClickEvent&, gui::Window& window, Cx&) { window.remove_window(); })));

    // The font and the status text are looked up during each render, so a language change needs no
    // stored state here. The status field therefore holds the untranslated text. The header keeps
    // its 36 px, and the status area takes the remaining height through flex_1.
    return gui::div()
        .size_full()
        .relative()
        .overflow_hidden()
        .flex_col()
        .bg(gui::rgb(0x1B1426))
        .text_color(gui::rgb(0xF7F0FC))
        .font_family(std::string(i18n::language_font()))
        .child(std::move(header))
        .child(gui::div()
                   .id("status")
                   .flex_1()
                   .flex()
                   .items_center()
                   .justify_center()
                   .p(gui::rem(2.5))
                   .child(gui::text(i18n::translate(status))));
}

}  // namespace launcher
