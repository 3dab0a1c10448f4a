// The bottom row of the signed-in layout (the selected server's live status and its latest update)
// and the content overlay that lists all its rules or updates.
#include <string>

#include "gui/gui.h"
#include "i18n/i18n.h"
#include "main/views/views.h"
#include "ui/blocks.h"
#include "ui/palette.h"
#include "ui/status_summary.h"

namespace launcher {

using gui::px;
using gui::rem;
using gui::rgb;

namespace {

gui::Div panel() {
    return gui::div().rounded(rem(0.75f)).bg(rgb(ui::panel_color)).border(1).border_color(rgb(ui::line_color)).flex_col();
}

gui::Div muted(std::string_view text) {
    return gui::div().text_size(rem(0.75f)).text_color(rgb(ui::muted_color)).child(std::string(text));
}

gui::Div entry_card(const model::Entry& entry) {
    auto card = gui::div()
                    .flex_col()
                    .flex_none()
                    .gap(rem(0.75f))
                    .p(rem(1.25f))
                    .rounded(rem(0.75f))
                    .bg(rgb(ui::raised_color))
                    .border(1)
                    .border_color(rgb(ui::line_color));
    if (!entry.category.empty())
        card.child(gui::div().text_size(rem(0.75f)).text_color(rgb(ui::accent_color)).child(entry.category));
    return std::move(card)
        .child(gui::div().text_size(rem(1.125f)).font_weight(gui::FontWeight::bold()).child(entry.title))
        .child(gui::div().text_size(rem(0.875f)).line_height(px(23)).text_color(rgb(ui::muted_color)).child(entry.body));
}

}  // namespace

service::ServerStatus selected_status(const Launcher& launcher) {
    if (launcher.selected < launcher.statuses.size()) return launcher.statuses[launcher.selected];
    return {service::ServerStatus::Checking{}};
}

gui::Div status_panel(const Launcher& launcher) {
    const auto summary = ui::status_summary(selected_status(launcher));
    return panel()
        .id("status-panel")
        .w(px(270))
        .flex_none()
        .gap(rem(0.5f))
        .p(rem(1))
        .child(muted(i18n::tr("Server status")))
        .child(gui::div()
                   .flex_row()
                   .items_center()
                   .gap(rem(0.5f))
                   .child(gui::div().size(rem(0.5f)).flex_none().rounded(px(9999)).bg(rgb(summary.dot)))
                   .child(gui::div().id("status-label").font_weight(gui::FontWeight::bold()).child(summary.label)))
        .child(gui::div()
                   .id("status-detail")
                   .max_h(px(34))
                   .overflow_hidden()
                   .text_size(rem(0.75f))
                   .line_height(px(17))
                   .text_color(rgb(ui::muted_color))
                   .child(summary.detail));
}

gui::Div updates_panel(const Launcher& launcher, Cx& cx) {
    const model::Server& server = page_server(launcher);
    auto header = gui::div()
                      .flex_row()
                      .items_center()
                      .justify_between()
                      .child(muted(i18n::tr("Server updates")))
                      .child(ui::button("updates", i18n::tr("View all"))
                                 .p_y(rem(0.25f))
                                 .p_x(rem(0.75f))
                                 .text_size(rem(0.75f))
                                 .hover(ui::button_hover())
                                 .active(ui::button_press())
                                 .on_click(launcher_click<&Launcher::show_updates>(cx)));
    auto updates = panel().id("updates-panel").flex_1().min_w(px(0)).gap(rem(0.75f)).p(rem(1.25f)).child(std::move(header));
    if (!server.updates.empty()) {
        const model::Entry& latest = server.updates.front();
        return std::move(updates)
            .child(gui::div().text_size(rem(1.125f)).font_weight(gui::FontWeight::bold()).truncate().child(latest.title))
            .child(gui::div()
                       .id("update-preview")
                       .flex_1()
                       .min_h(px(0))
                       .overflow_y_scroll()
                       .text_size(rem(0.875f))
                       .text_color(rgb(ui::muted_color))
                       .child(latest.body));
    }
    return std::move(updates)
        .child(gui::div().text_size(rem(0.875f)).child(std::string(i18n::tr("Before you play"))))
        .child(gui::div()
                   .text_size(rem(0.75f))
                   .line_height(px(20))
                   .text_color(rgb(ui::muted_color))
                   .child(std::string(i18n::tr(
                       "The launcher starts FiveM for you. Any running FiveM instance will be restarted when you press Play."))));
}

gui::Div content_overlay(const Launcher& launcher, Cx& cx) {
    const bool rules = launcher.content == ContentPage::Rules;
    const std::vector<model::Entry>* entries = nullptr;
    if (launcher.selected < launcher.servers.size()) {
        const model::Server& server = launcher.servers[launcher.selected];
        entries = rules ? &server.rules : &server.updates;
    }
    auto list = gui::div().id("content-scroll").flex_1().min_h(px(0)).overflow_y_scroll().flex_col().gap(rem(0.75f));
    if (entries && !entries->empty()) {
        for (const model::Entry& entry : *entries) list.child(entry_card(entry));
    } else {
        list.child(gui::div().p(rem(1.5f)).text_color(rgb(ui::muted_color)).child(std::string(i18n::tr("No content in this category"))));
    }
    auto dialog = panel()
                      .id("content-dialog")
                      .w(px(760))
                      .h(px(570))
                      .gap(rem(0.75f))
                      .p(rem(1.5f))
                      .child(gui::div()
                                 .flex_row()
                                 .items_center()
                                 .justify_between()
                                 .child(gui::div()
                                            .id("content-title")
                                            .text_size(rem(1.5f))
                                            .font_weight(gui::FontWeight::bold())
                                            .child(std::string(rules ? i18n::tr("City rules") : i18n::tr("Server updates"))))
                                 .child(ui::button("close-content", i18n::tr("Close"))
                                            .hover(ui::button_hover())
                                            .active(ui::button_press())
                                            .on_click(launcher_click<&Launcher::close_content>(cx))))
                      .child(std::move(list));
    return gui::div()
        .id("content-overlay")
        .absolute()
        .inset(px(0))
        .bg(gui::rgba(0x000000BB))
        .flex()
        .items_center()
        .justify_center()
        .block_mouse()
        .child(std::move(dialog));
}

}  // namespace launcher
