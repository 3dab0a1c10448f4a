// The header bar every launcher screen starts with (brand, update button, language menu, window
// buttons; the bar itself is the window's drag area) and the legal dialog under it.
#include <string>

#include "gui/gui.h"
#include "i18n/i18n.h"
#include "main/views/legal_dialog.h"
#include "main/views/main_blocks.h"
#include "main/views/views.h"
#include "ui/blocks.h"
#include "ui/language_menu.h"
#include "ui/palette.h"

namespace launcher {

using gui::px;
using gui::rem;
using gui::rgb;

namespace {

// Takes a finished button and overrides its size, padding and rounding, so the caller still
// chooses the hover look. These settings have to come after ui::button's own, because the later
// call wins.
gui::Div window_button(gui::Div button) {
    return std::move(button).size(px(24)).p(px(0)).rounded(rem(0.375f)).flex().items_center().justify_center().text_size(px(11));
}

gui::Div update_button(const Launcher& launcher, const model::Release& release, Cx& cx) {
    // The button looks available only when no installation, action or sign-in is in progress.
    // poll_update clears installing_update once the update task answers, also after a failure, and
    // the button then offers the installation again.
    const bool enabled = !launcher.installing_update && !launcher.action_rx && !launcher.sign_in_rx;
    std::string label = launcher.installing_update ? std::string(i18n::tr("Downloading update…"))
                                                   : i18n::tr_args("Install update {0}", {release.version});
    return ui::color_button_with_text("install-launcher-update", std::move(label), ui::accent_color, ui::window_color, enabled)
        .h(px(24))
        .p_y(px(0))
        .p_x(rem(0.5f))
        .flex()
        .items_center()
        .text_size(px(11))
        .on_click(gui::bind<&Launcher::on_install_launcher_update>(cx));
}

}  // namespace

// Reads everything from the Launcher during the render and stores nothing. The brand's container
// is flex_1, so the update button, language menu and window buttons end up at the right.
gui::Div header_bar(const Launcher& launcher, Cx& cx) {
    auto bar = ui::title_bar("header", ui::window_color)
                   .gap(px(6))
                   .child(ui::app_mark(18).rounded(rem(0.375f)))
                   .child(gui::div().flex_1().flex_row().items_center().gap(rem(0.75f)).child(
                       gui::div().text_size(px(12)).font_weight(gui::FontWeight::extra_bold()).child("ORLO")));
    // The button appears only once poll_update has stored a release from the update check.
    if (launcher.update) bar.child(update_button(launcher, *launcher.update, cx));
    // open_menu names the one menu that is open, so opening another one closes this menu without
    // extra code.
    const bool menu_open = launcher.open_menu == header_language_menu;
    // Close starts from the plain ui::button and not from button_with_looks, since it brings its
    // own hover colours. Both window handlers need no Launcher state and act on the window
    // directly.
    return std::move(bar)
        .child(ui::language_menu("header-language", menu_open,
                                  ui::language_menu_handlers<&Launcher::toggle_menu, &Launcher::close_menu,
                                                             &Launcher::choose_language>(cx, header_language_menu)))
        .child(window_button(ui::button_with_looks("minimize", "−")).on_click(
            [](const gui::ClickEvent&, gui::Window& window, gui::App&) { window.minimize(); }))
        .child(window_button(ui::button("close", "×").hover(ui::close_button_hover())).on_click(
            [](const gui::ClickEvent&, gui::Window& window, gui::App&) { window.remove_window(); }));
}

// Includes the full header bar, so the window can still be moved, closed or switched to another
// language while a document is open. The kind is passed through to the body, which looks up the
// document itself.
gui::AnyElement legal_screen(const Launcher& launcher, LegalKind kind, Cx& cx) {
    return ui::window_root()
        .child(header_bar(launcher, cx))
        .child(ui::legal_dialog_body(kind, gui::bind<&Launcher::close_legal>(cx)));
}

}  // namespace launcher
