// The bottom row of the signed-in layout (the selected server's live status and its latest update)
// and the content overlay that lists all its rules or updates.
#include <string>

#include "gui/gui.h"
#include "gui/text_isolation.h"
#include "i18n/i18n.h"
#include "main/views/main_blocks.h"
#include "main/views/status_summary.h"
#include "main/views/views.h"
#include "ui/blocks.h"
#include "ui/palette.h"

namespace launcher {

using gui::px;
using gui::rem;
using gui::rgb;

namespace {

// Reads the launcher's state and builds the server status panel, the updates panel and the content
// overlay from it. The selected position ties them together: selected_status looks up the probe
// result for it, and content_overlay takes the entries of the same server and draws each through
// entry_card. The launcher is const here, so a change of state goes through the bound listeners
// show_updates and close_content.
constexpr std::uint32_t content_scrim_color = 0x000000BB;  // alpha 187/255

gui::Div panel() { return ui::card().flex_col(); }

gui::Div entry_card(const model::Entry& entry) {
    auto card = gui::div()
                    .flex_col()
                    .flex_none()
                    .gap(rem(0.75f))
                    .p(rem(1.25f))
                    .rounded(rem(0.75f))
                    .bg(rgb(ui::raised_color))
                    .border(1, rgb(ui::line_color));
    // Without a category no child is added at all; an empty one would still cost a 0.75 rem gap
    // above the title.
    if (!entry.category.empty())
        card.child(gui::div().text_size(rem(0.75f)).text_color(rgb(ui::accent_color)).child(gui::isolate(entry.category)));
    return std::move(card)
        .child(gui::div().text_size(rem(1.125f)).font_weight(gui::FontWeight::bold()).child(gui::isolate(entry.title)))
        .child(ui::muted_text(entry.body, rem(0.875f)).line_height(px(23)));
}

}  // namespace

// Bounds-checks statuses on its own, apart from servers, so a position without a probe result yet
// reads as Checking. With selected = 2 and two statuses, 2 < 2 fails and the fallback is returned.
service::ServerStatus selected_status(const Launcher& launcher) {
    if (launcher.selected < launcher.statuses.size()) return launcher.statuses[launcher.selected];
    return {service::ServerStatus::Checking{}};
}

// Keeps its 270 px because it neither grows nor shrinks; updates_panel beside it takes the rest of
// the row. The detail text gets 34 px, two lines of 17 px, and a third line is clipped.
gui::Div status_panel(const Launcher& launcher) {
    const auto summary = ui::status_summary(selected_status(launcher));
    return panel()
        .id("status-panel")
        .w(px(270))
        .flex_none()
        .gap(rem(0.5f))
        .p(rem(1))
        .child(ui::muted_text(i18n::tr("Server status")))
        .child(gui::div()
                   .flex_row()
                   .items_center()
                   .gap(rem(0.5f))
                   .child(ui::dot(rem(0.5f), summary.dot))
                   .child(gui::div().id("status-label").font_weight(gui::FontWeight::bold()).child(summary.label)))
        .child(ui::muted_text(summary.detail).id("status-detail").max_h(px(34)).overflow_hidden().line_height(px(17)));
}

gui::Div updates_panel(const Launcher& launcher, Cx& cx) {
    const model::Server& server = page_server(launcher);
    auto header = ui::spread_row()
                      .child(ui::muted_text(i18n::tr("Server updates")))
                      .child(ui::button_with_looks("updates", i18n::tr("View all"))
                                 .p_y(rem(0.25f))
                                 .p_x(rem(0.75f))
                                 .text_size(rem(0.75f))
                                 .on_click(gui::bind<&Launcher::show_updates>(cx)));
    // A flex item does not shrink below its content's width by default. The zero minimum lets a
    // long title be truncated instead of widening the row.
    auto updates = panel().id("updates-panel").flex_1().min_w(px(0)).gap(rem(0.75f)).p(rem(1.25f)).child(std::move(header));
    // Nothing is sorted here: the front entry counts as the latest, so the order of server.updates
    // decides what shows.
    if (!server.updates.empty()) {
        const model::Entry& latest = server.updates.front();
        return std::move(updates)
            .child(gui::div().text_size(rem(1.125f)).font_weight(gui::FontWeight::bold()).truncate().child(gui::isolate(latest.title)))
            .child(ui::muted_text(latest.body, rem(0.875f)).id("update-preview").flex_1().min_h(px(0)).overflow_y_scroll());
    }
    // With no updates a hint fills the panel, while the header and its button, already added
    // above, stay.
    return std::move(updates)
        .child(gui::div().text_size(rem(0.875f)).child(std::string(i18n::tr("Before you play"))))
        .child(ui::muted_text(i18n::tr("The launcher starts FiveM for you. Any running FiveM instance will be restarted when you press Play."))
                   .line_height(px(20)));
}

// Content other than Rules means updates, and so would an empty optional; signed_in_layout
// therefore calls this only while content holds a value.
gui::Div content_overlay(const Launcher& launcher, Cx& cx) {
    const bool rules = launcher.content == ContentPage::Rules;
    // Stays null when the selected position is out of range, which ends in the same line as an
    // empty list. It points into launcher.servers and is used only during this call.
    const std::vector<model::Entry>* entries = nullptr;
    if (launcher.selected < launcher.servers.size()) {
        const model::Server& server = launcher.servers[launcher.selected];
        entries = rules ? &server.rules : &server.updates;
    }
    // The zero minimum height keeps the list inside the dialog's 570 px, so a long one scrolls
    // under the fixed title row.
    auto list = gui::div().id("content-scroll").flex_1().min_h(px(0)).overflow_y_scroll().flex_col().gap(rem(0.75f));
    if (entries && !entries->empty()) {
        // Builds a card for every entry, also those scrolled out of sight, unlike the sidebar's
        // server list.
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
                      .child(ui::spread_row()
                                 .child(gui::div()
                                            .id("content-title")
                                            .text_size(rem(1.5f))
                                            .font_weight(gui::FontWeight::bold())
                                            .child(std::string(rules ? i18n::tr("City rules") : i18n::tr("Server updates"))))
                                 .child(ui::button_with_looks("close-content", i18n::tr("Close"))
                                            .on_click(gui::bind<&Launcher::close_content>(cx))))
                      .child(std::move(list));
    return ui::scrim(gui::rgba(content_scrim_color)).id("content-overlay").child(std::move(dialog));
}

}  // namespace launcher
