// The language menu shared by both headers.
#include "ui/language_menu.h"

#include <memory>
#include <string>

#include "gui/window.h"
#include "i18n/i18n.h"
#include "ui/blocks.h"
#include "ui/palette.h"

namespace ui {

namespace {

using gui::px;
using gui::rem;
using gui::rgb;

// Painted above everything else of the window; the Studio's busy overlay and dialogs included.
constexpr unsigned dropdown_priority = 2;

// Builds a small toggle showing the current language's badge and, while open, a dropdown with one
// option per entry of `i18n::LANGUAGES`. The menu doesn't store whether it is open: the caller
// passes that in and learns of presses through the `toggle`, `close` and `choose` handlers. One
// shared copy of those handlers is held by every callback, so it lives as long as the elements do.
gui::Div language_option(std::size_t position, const std::shared_ptr<const LanguageMenuHandlers>& handlers) {
    // The table position doubles as the enum value, so `LANGUAGES` must stay in the order of
    // `i18n::Language`. The toggle's label relies on the same match in the other direction.
    const auto language = static_cast<i18n::Language>(position);
    const std::string_view code = i18n::LANGUAGES[position].code;
    const bool current = code == i18n::current_code();
    return gui::div()
        .id(std::string(code))
        .p_y(rem(0.5f))
        .p_x(rem(0.75f))
        .rounded(rem(0.375f))
        .text_size(rem(0.875f))
        .font_family(std::string(i18n::font_family(language)))
        .cursor_pointer()
        .when(current, [](gui::Div d) { return std::move(d).bg(rgb(accent_color)).text_color(rgb(on_accent_color)); })
        .hover(language_option_hover(code))
        .active(language_option_press())
        .on_click([handlers, code](const gui::ClickEvent&, gui::Window& window, gui::App& app) {
            // `code` is captured as a view, so the table's text has to outlive the option.
            handlers->choose(code, window, app);
        })
        .child(std::string(i18n::LANGUAGES[position].badge) + " · " + std::string(i18n::own_name(language)));
}

gui::Div dropdown(const std::shared_ptr<const LanguageMenuHandlers>& handlers) {
    // Placed relative to the menu's own box: 30 px down clears the 24 px toggle, and the zero
    // right offset lines up the right edges, so the 220 px panel extends to the left.
    auto options = gui::div()
                       .id("options")
                       .absolute()
                       .top(px(30))
                       .right(px(0))
                       .w(px(220))
                       .p(rem(0.5f))
                       .rounded(rem(0.5f))
                       .shadow(large_shadow())
                       .border(1, rgb(line_color))
                       .bg(rgb(panel_color))
                       .text_color(rgb(text_color))
                       .flex_col()
                       .gap(rem(0.25f))
                       .block_mouse()
                       .on_mouse_down_out([handlers](const gui::MouseDownEvent&, gui::Window& window, gui::App& app) {
                           // Runs for a press anywhere outside the panel, which includes the
                           // toggle itself.
                           handlers->close(window, app);
                       });
    for (std::size_t position = 0; position < i18n::LANGUAGES.size(); ++position)
        options.child(language_option(position, handlers));
    return options;
}

}  // namespace

gui::StyleRefinement menu_toggle_hover() {
    return gui::StyleRefinement().text_color(rgb(text_color)).bg(rgb(line_color)).border_color(rgb(accent_color));
}

gui::StyleRefinement menu_toggle_press() {
    return gui::StyleRefinement().text_color(rgb(accent_color)).bg(rgb(window_color));
}

// The current language needs its own hover colours, because the general ones would replace its
// accent background and make it look unselected under the pointer.
gui::StyleRefinement language_option_hover(std::string_view code) {
    if (code == i18n::current_code())
        return gui::StyleRefinement().text_color(rgb(on_accent_color)).bg(rgb(accent_hover_color));
    return gui::StyleRefinement().text_color(rgb(text_color)).bg(rgb(line_color));
}

gui::StyleRefinement language_option_press() {
    return gui::StyleRefinement().text_color(rgb(on_accent_color)).bg(rgb(option_press_color));
}


gui::Div language_menu(gui::ElementId id, bool open, LanguageMenuHandlers handlers) {
    // Moved once into shared, constant storage: the callbacks run after this function has returned
    // and can't refer to its parameter.
    auto shared = std::make_shared<const LanguageMenuHandlers>(std::move(handlers));
    const std::string label =
        std::string(i18n::LANGUAGES[static_cast<std::size_t>(i18n::current_language())].badge) + (open ? " ▴" : " ▾");
    auto toggle = gui::div()
                      .id("toggle")
                      .min_w(px(48))
                      .h(px(24))
                      .p_x(px(8))
                      .flex()
                      .items_center()
                      .justify_center()
                      .whitespace_nowrap()
                      .rounded(rem(0.375f))
                      .bg(rgb(open ? line_color : raised_color))
                      .border(1, rgb(open ? accent_color : line_color))
                      .text_color(rgb(text_color))
                      .text_size(px(11))
                      .cursor_pointer()
                      .hover(menu_toggle_hover())
                      .active(menu_toggle_press())
                      .on_mouse_down(gui::MouseButton::Left,
                                     [shared, open](const gui::MouseDownEvent&, gui::Window& window, gui::App& app) {
                                         // Passes the `open` value this toggle was built with. The
                                         // same press can also trigger the dropdown's
                                         // outside-press `close`, and with this value the handler
                                         // can still tell that the menu was showing when it was
                                         // pressed.
                                         shared->toggle(open, window, app);
                                     })
                      .child(label);
    // `relative` anchors the dropdown to this box. Blocking the mouse and stopping the left press
    // keep it from also acting on what lies beneath or around the menu, such as a title bar's drag
    // area; the toggle inside gets the press first.
    auto menu = gui::div()
                    .id(std::move(id))
                    .relative()
                    .flex_none()
                    .block_mouse()
                    .on_mouse_down(gui::MouseButton::Left,
                                   [](const gui::MouseDownEvent&, gui::Window& window, gui::App&) { window.stop_propagation(); })
                    .child(std::move(toggle));
    // Deferred so that it is painted after the ordinary elements, and elements built later in the
    // window can't cover it.
    if (open) menu.child(gui::deferred(dropdown(shared), dropdown_priority));
    return menu;
}

}  // namespace ui
