// Which screen the main window shows, the sign-in and catalogue state screens, the frame of the
// signed-in layout and its footer.
#include <string>

#include "gui/gui.h"
#include "i18n/i18n.h"
#include "main/views/legal_dialog.h"
#include "main/views/main_blocks.h"
#include "main/views/views.h"
#include "studio/studio.h"
#include "ui/blocks.h"
#include "ui/palette.h"

namespace launcher {

using gui::px;
using gui::rem;
using gui::rgb;

// Chooses one screen from the launcher's state on each render, and the first test that holds wins.
// The order of the tests carries rules: studio_screen dereferences launcher.studio without a check
// of its own, and signed_in_layout is reached only with a session and at least one server. The
// screen functions take the launcher as const and return finished elements; their buttons call
// back into Launcher methods. Status texts are stored untranslated and translated only where they
// are drawn.
gui::AnyElement Launcher::render(gui::Window&, Cx& cx) {
    // Comes before the session test because the sign-in panel itself links to the legal texts;
    // with the tests swapped, that panel would cover them for anyone not signed in.
    if (legal) return legal_screen(*this, *legal, cx);
    if (!session) return sign_in_panel(*this, cx);
    // Comes before the test for an empty catalogue, so the Studio can show while there are no
    // servers.
    if (studio) return studio_screen(*this, cx);
    if (servers.empty()) return catalog_state_panel(*this, cx);
    return signed_in_layout(*this, cx);
}

// The Studio draws its own header and status line; the launcher adds nothing around it.
gui::AnyElement studio_screen(const Launcher& launcher, Cx&) { return ui::window_root().child(*launcher.studio); }

// Matches the untranslated status, so it must run before i18n::translate. Messages with a detail
// are matched by prefix, colon included: "Failed: timeout" is an error, "Failed" alone is not. The
// expired-session text must match as a whole. Rewording one of these where it is set means
// changing it here too, or the sign-in panel stops showing it.
bool is_error_status(std::string_view status) {
    return status.starts_with("Sign-in failed:") || status.starts_with("Could not read settings:") ||
           status.starts_with("Could not save:") || status.starts_with("Failed:") ||
           status == "Your session expired. Please sign in again.";
}

// Tied to the line_height of the sign-in error below. It gives 120 px; with 24 px lines only five
// would fit.
constexpr float sign_in_error_height = 6 * 20;  // six lines of its 20 px

// A value in sign_in_rx means a sign-in is under way. That one flag switches the button's label
// and look and hides the error of an earlier attempt.
gui::AnyElement sign_in_panel(const Launcher& launcher, Cx& cx) {
    const bool signing_in = launcher.sign_in_rx.has_value();
    // Passing !signing_in changes only the look. The listener is attached in both states, so
    // on_discord_sign_in also runs for clicks made while the approval is pending.
    auto sign_in = ui::color_button("discord-sign-in",
                                    signing_in ? i18n::tr("Waiting for Discord approval…") : i18n::tr("Sign in with Discord"),
                                    0x5865F2, 0xFFFFFF, !signing_in)
                       .w_full()
                       .min_h(px(48))
                       .p_y(rem(0.75f))
                       .justify_center()
                       .items_center()
                       .text_center()
                       .on_click(gui::bind<&Launcher::on_discord_sign_in>(cx));
    // Wrapping lets the second link move to its own line when translated labels are too wide for
    // the 320 px column.
    auto legal_links = gui::div()
                           .flex_row()
                           .flex_wrap()
                           .items_center()
                           .justify_center()
                           .gap(rem(0.5f))
                           .child(ui::legal_link_item(0, LegalKind::Terms, gui::bind<&Launcher::open_legal>(cx, LegalKind::Terms)))
                           .child(ui::legal_link_item(1, LegalKind::Privacy, gui::bind<&Launcher::open_legal>(cx, LegalKind::Privacy)));
    auto column = gui::div()
                      .w(px(320))
                      .flex_col()
                      .items_center()
                      .gap(rem(1.5f))
                      .child(ui::app_mark(64))
                      .child(std::move(sign_in))
                      .child(std::move(legal_links));
    // A status that is not an error is left out of this screen. The message is appended last, so
    // it appears below the legal links and the sign-in button stays the second child.
    if (!signing_in && is_error_status(launcher.status)) {
        // An error that quotes a long answer of the service scrolls, so the column stays in the window;
        // a gutter keeps the glyphs at the line's ends clear of the scroll area's clip.
        column.child(gui::div()
                         .id("sign-in-error")
                         .w_full()
                         .p_x(px(2))
                         .text_size(rem(0.75f))
                         .line_height(px(20))
                         .max_h(px(sign_in_error_height))
                         .overflow_y_scroll()
                         .text_center()
                         .text_color(rgb(ui::error_color))
                         .child(i18n::translate(launcher.status)));
    }
    return ui::window_root()
        .child(header_bar(launcher, cx))
        .child(gui::div().flex_1().flex_row().items_center().justify_center().p(rem(2)).child(std::move(column)));
}

// Comes to 162 px. The catalogue status sets no line height of its own here, so the 18 px must
// agree with the one the text gets elsewhere.
constexpr float catalog_status_height = 9 * 18;  // nine lines of its 18 px

// Serves both a catalogue still loading and one that came back empty. Only the title depends on
// catalog_rx; the status text and the three buttons are there in both cases, so reloading and
// signing out stay within reach during a load.
gui::AnyElement catalog_state_panel(const Launcher& launcher, Cx& cx) {
    auto state_button = [](const char* id, std::string_view label, gui::EventHandler<gui::ClickEvent> on_click) {
        return ui::button_with_looks(id, label).on_click(std::move(on_click));
    };
    auto card = ui::card()
                    .w(px(540))
                    .flex_col()
                    .items_center()
                    .gap(rem(1.25f))
                    .p(rem(2.5f))
                    .child(ui::app_mark(64))
                    .child(gui::div()
                               .id("catalog-title")
                               .text_size(rem(1.5f))
                               .child(std::string(launcher.catalog_rx ? i18n::tr("Loading servers…") : i18n::tr("No servers available"))))
                    // A status that holds a long user name or error scrolls, so the card stays in the window.
                    .child(ui::muted_text(i18n::translate(launcher.status), rem(0.875f))
                               .id("catalog-status")
                               .text_center()
                               .max_h(px(catalog_status_height))
                               .overflow_y_scroll())
                    .child(state_button("empty-retry", i18n::tr("Reload"), gui::bind<&Launcher::on_empty_retry>(cx)))
                    .child(state_button("empty-studio", i18n::tr("Manage servers"), gui::bind<&Launcher::on_manage_servers>(cx)))
                    .child(state_button("empty-logout", i18n::tr("Sign out"), gui::bind<&Launcher::on_sign_out>(cx)));
    return ui::window_root()
        .child(header_bar(launcher, cx))
        .child(gui::div().flex_1().flex_row().items_center().justify_center().child(std::move(card)));
}

// Only the middle row gives way when the window's height changes. The footer keeps 34 px and the
// bottom row 188 px, since both are flex_none.
gui::AnyElement signed_in_layout(const Launcher& launcher, Cx& cx) {
    auto bottom_row = gui::div()
                          .h(px(188))
                          .flex_none()
                          .flex_row()
                          .gap(rem(1))
                          .child(status_panel(launcher))
                          .child(updates_panel(launcher, cx));
    // The zero minimum width lets the column become narrower than its content, so long texts in it
    // do not push against the sidebar's fixed 238 px.
    auto main_column = gui::div()
                           .flex_1()
                           .min_w(px(0))
                           .p(rem(1.25f))
                           .flex_col()
                           .gap(rem(1))
                           .child(city_page(launcher, cx))
                           .child(std::move(bottom_row));
    // The overlay is added after all other children, so it is drawn over them, and it is built
    // only while content holds a page.
    return ui::window_root()
        .child(header_bar(launcher, cx))
        .child(gui::div().flex_1().min_h(px(0)).flex_row().child(server_sidebar(launcher, cx)).child(std::move(main_column)))
        .child(footer_bar(launcher))
        .when(launcher.content.has_value(), [&](gui::Div root) { return std::move(root).child(content_overlay(launcher, cx)); });
}

// A long status is cut to one line here, where the sign-in and catalogue screens let it scroll.
// The text takes the width left by the mark and needs the zero minimum width to be truncated.
gui::Div footer_bar(const Launcher& launcher) {
    return gui::div()
        .id("footer")
        .h(px(34))
        .flex_none()
        .p_x(rem(1.5f))
        .border_t(1)
        .border_color(rgb(ui::line_color))
        .flex_row()
        .items_center()
        .gap(rem(1))
        .child(gui::div().text_size(rem(0.75f)).text_color(rgb(ui::accent_color)).child("ORLO"))
        .child(ui::muted_text(i18n::translate(launcher.status)).id("status").flex_1().min_w(px(0)).truncate());
}

}  // namespace launcher
