// The selected city's page: its theme as a gradient with two rings, the cached backgrounds as a
// slideshow under a shade, and over it the category, live status, slide controls, name, subtitle,
// description and the Play, favourite, Discord and rules buttons.
#include <algorithm>
#include <string>

#include "gui/gui.h"
#include "gui/text_isolation.h"
#include "i18n/i18n.h"
#include "main/views/main_blocks.h"
#include "main/views/status_summary.h"
#include "main/views/theme.h"
#include "main/views/views.h"
#include "ui/blocks.h"
#include "ui/names.h"
#include "ui/palette.h"

namespace launcher {

using gui::px;
using gui::rem;
using gui::rgb;
using gui::rgba;

namespace {

// Draws one circle outline placed from the top right corner. A negative inset pushes it past the
// page's edges, where the page's overflow_hidden cuts it off. The alpha is given on a 0 to 255
// scale, so 24 becomes about 0.09.
gui::Div ring(float inset, float size, std::uint32_t accent, float alpha) {
    return gui::div()
        .absolute()
        .top(px(inset))
        .right(px(inset))
        .size(px(size))
        .rounded_full()
        .border(1, rgb(accent).with_alpha(alpha / 255));
}

// The index counts from zero and the counter shows it from one: index 2 of 5 reads "3 / 5". Both
// values are bound into the arrow handlers, so a click works from the slide that was drawn and not
// from a raw slide number that may lie beyond the count.
gui::Div slide_controls(std::uint64_t index, std::uint64_t count, Cx& cx) {
    // Both arrows share one look. The zero padding replaces the padding that ui::button sets,
    // which would otherwise eat into the 30 px square around the glyph.
    auto arrow = [](const char* id, const char* glyph) {
        return ui::button_with_looks(id, glyph).size(px(30)).p(px(0)).flex().items_center().justify_center();
    };
    return gui::div()
        .flex_none()
        .flex_row()
        .items_center()
        .gap(rem(0.5f))
        .child(arrow("previous-background", "‹").on_click(gui::bind<&Launcher::previous_background>(cx, index, count)))
        .child(gui::div()
                   .id("slide-counter")
                   .text_size(rem(0.75f))
                   .text_color(rgb(ui::text_color))
                   .child(std::to_string(index + 1) + " / " + std::to_string(count)))
        .child(arrow("next-background", "›").on_click(gui::bind<&Launcher::next_background>(cx, index, count)));
}

// Only the category can give way when the row gets narrow: min_w(0) lets it shrink below its text
// width and truncate cuts it. The pill and the slide controls are flex_none and keep their full
// width.
gui::Div top_row(const Launcher& launcher, const model::Server& server, const ui::ThemeColors& colors, std::uint64_t index,
                 std::uint64_t count, Cx& cx) {
    // The dot and the label come from the same summary, so the colour and the wording of the pill
    // describe the same status.
    const auto summary = ui::status_summary(selected_status(launcher));
    auto row = gui::div()
                   .flex_row()
                   .items_center()
                   .gap(rem(0.75f))
                   .child(gui::div()
                              .id("city-category")
                              .text_size(rem(0.75f))
                              .font_weight(gui::FontWeight::bold())
                              .text_color(rgb(colors.accent))
                              .min_w(px(0))
                              .truncate()
                              .child(gui::isolate(i18n::translate_default_text(server.category))))
                   .child(gui::div().flex_1())
                   .child(gui::div()
                              .id("status-pill")
                              .flex_none()
                              .p_y(rem(0.5f))
                              .p_x(rem(0.75f))
                              .rounded_full()
                              .bg(rgba(0x00000044))
                              .flex_row()
                              .items_center()
                              .justify_center()
                              .gap(rem(0.5f))
                              .text_size(rem(0.75f))
                              .text_color(rgb(ui::text_color))
                              .child(ui::dot(rem(0.5f), summary.dot))
                              .child(summary.label));
    // With a single image there is nothing to step through. The slideshow in poll.cpp uses the
    // same limit and does not advance below two cached backgrounds.
    if (count >= 2) row.child(slide_controls(index, count, cx));
    return row;
}

// The logo is optional and the name takes all the width that is left, so without a logo the name
// simply starts at the row's left edge.
gui::Div identity_row(const model::Server& server) {
    auto row = gui::div().flex_row().items_center().gap(rem(1.25f));
    // The 54 px image inside the 64 px tile leaves a 5 px margin on each side. Contain keeps the
    // logo's proportions, so one that is not square gets wider margins in one direction instead of
    // being cropped.
    if (server.logo_path) {
        row.child(gui::div()
                      .id("city-logo")
                      .size(px(64))
                      .flex_none()
                      .rounded(rem(0.75f))
                      .bg(gui::white().with_alpha(10.0f / 255))
                      .flex()
                      .items_center()
                      .justify_center()
                      .child(gui::img(*server.logo_path).size(px(54)).object_fit(gui::ObjectFit::Contain)));
    }
    // min_w(0) is what makes truncate work here: without it the flex item would not shrink below
    // the width of a long name and would push past the row.
    return std::move(row).child(gui::div()
                                    .id("city-name")
                                    .flex_1()
                                    .min_w(px(0))
                                    .text_size(px(36))
                                    .line_height(px(42))
                                    .font_weight(gui::FontWeight::extra_bold())
                                    .truncate()
                                    .child(ui::display_name(server.name, server.id)));
}

// Play and favourite stand at the left; the flex_1 spacer pushes the Discord and rules buttons to
// the right.
gui::Div button_row(const Launcher& launcher, const model::Server& server, const ui::ThemeColors& colors, Cx& cx) {
    // A present action_rx means an action's answer is still awaited; poll_action takes the answer
    // from the same field. Until then Play is dimmed and reads "Working…". The click handler is
    // attached in both states, because the enabled flag passed below changes looks only.
    const bool working = launcher.action_rx.has_value();
    // Favourites are stored by server id and not by list position, so they still match after a
    // refresh brings the servers in another order.
    const bool favorite = launcher.preferences.favorites.contains(server.id);
    std::string play_label = std::string("▶   ") + std::string(working ? i18n::tr("Working…") : i18n::tr("Play"));
    auto row = gui::div()
                   .flex_row()
                   .items_center()
                   .gap(rem(0.75f))
                   .child(ui::color_button_with_text("play", std::move(play_label), colors.accent, ui::play_text_color(colors.accent), !working)
                              .max_w(px(300))
                              .min_w(px(0))
                              .truncate()
                              .p_x(rem(1.5f))
                              .p_y(rem(1))
                              .text_size(rem(1.125f))
                              .font_weight(gui::FontWeight::bold())
                              .on_click(gui::bind<&Launcher::on_play>(cx)))
                   .child(ui::button_with_looks("favorite", favorite ? "♥" : "♡").p_y(rem(1)).on_click(gui::bind<&Launcher::toggle_favorite>(cx)))
                   .child(gui::div().flex_1());
    // The button exists only for a server with an invite. The rules button is added afterwards in
    // either case, so it stays last in the row.
    if (ui::has_discord_invite(server)) {
        row.child(ui::button_with_looks("server-discord", i18n::tr("Discord")).text_size(rem(0.75f)).on_click(gui::bind<&Launcher::on_server_discord>(cx)));
    }
    return std::move(row).child(ui::button_with_looks("rules", i18n::tr("City rules")).text_size(rem(0.75f)).on_click(gui::bind<&Launcher::show_rules>(cx)));
}

}  // namespace

// Limits the selection to the last server: selected 5 with three servers gives index 2. The list
// must not be empty, because size() - 1 would then wrap to the largest value and the limit would
// have no effect. The reference points into launcher.servers and must not be kept after that list
// is replaced, as poll_catalog does.
const model::Server& page_server(const Launcher& launcher) {
    return launcher.servers[std::min<std::uint64_t>(launcher.selected, launcher.servers.size() - 1)];
}

// Resolves the server, colours and current image once and passes them to the row builders, so all
// parts of one render agree. The children are layered in the order they are added: rings, photo,
// shade, then content.
gui::Div city_page(const Launcher& launcher, Cx& cx) {
    const model::Server& server = page_server(launcher);
    const ui::ThemeColors colors = ui::resolve_theme_colors(server);
    const auto images = ui::collect_optional_field(server.backgrounds);
    const std::uint64_t count = images.size();
    // The slide number can be beyond the images at hand, for example after a switch to a server
    // with fewer, so it is wrapped: slide 4 with three images shows index 1. The max avoids a
    // modulo by zero when there are none and yields index 0.
    const std::uint64_t index = launcher.slide % std::max<std::uint64_t>(count, 1);

    // Without a photo the text lies on the theme's gradient and uses the theme's text colour. With
    // one it lies on the fixed dark shade, so the fixed light text colour is used whatever the
    // theme says.
    auto content = gui::div()
                       .size_full()
                       .relative()
                       .p(rem(1.5f))
                       .flex_col()
                       .gap(rem(1))
                       .text_color(rgb(count == 0 ? colors.text : ui::text_color))
                       .child(top_row(launcher, server, colors, index, count, cx))
                       .child(identity_row(server));
    // The height limit of 66 px is three lines of 22 px; a longer subtitle scrolls inside it and
    // cannot crowd out the description. An empty subtitle adds no element, so no extra gap
    // appears.
    if (!server.theme.subtitle.empty()) {
        content.child(gui::div()
                          .id("city-subtitle")
                          .flex_none()
                          .max_h(px(66))
                          .overflow_y_scroll()
                          .text_size(rem(0.875f))
                          .line_height(px(22))
                          .font_weight(gui::FontWeight::bold())
                          .child(i18n::translate_default_text(server.theme.subtitle)));
    }
    // The description takes the height the other rows leave. min_h(0) allows it to become shorter
    // than its text, so a long text scrolls here and the button row stays inside the page.
    content.child(gui::div()
                      .id("city-description")
                      .flex_1()
                      .min_h(px(0))
                      .overflow_y_scroll()
                      .max_w(px(640))
                      .flex_col()
                      .gap(rem(0.5f))
                      .text_size(rem(0.875f))
                      .line_height(px(23))
                      .child(server.description));
    content.child(button_row(launcher, server, colors, cx));

    // The two rings share a centre: 360 / 2 - 70 and 240 / 2 - 10 both put it 110 px in from the
    // top and right edges. A change to one size or inset needs a matching change to the other to
    // keep them concentric.
    auto page = gui::div()
                    .id("city-page")
                    .flex_1()
                    .min_h(px(0))
                    .relative()
                    .overflow_hidden()
                    .rounded(rem(1))
                    .border(1, rgb(ui::line_color))
                    .bg(gui::linear_gradient(125, gui::color_stop(rgb(colors.background), 0), gui::color_stop(rgb(colors.background_end), 1)))
                    .child(ring(-70, 360, colors.accent, 24))
                    .child(ring(-10, 240, colors.accent, 32));
    // The photo covers the gradient and the rings completely, so they show only when no image is
    // cached. The shade's opacity falls from 238/255 to 80/255 along its gradient, which lets the
    // photo show through more towards the second stop.
    if (count > 0) {
        page.child(gui::img(images[index]).id("city-photo").absolute().inset(px(0)).size_full().object_fit(gui::ObjectFit::Cover))
            .child(gui::div()
                       .id("city-shade")
                       .absolute()
                       .inset(px(0))
                       .bg(gui::linear_gradient(90, gui::color_stop(rgba(0x1B1426EE), 0), gui::color_stop(rgba(0x1B142650), 1))));
    }
    // The content goes in last so that it lies above the photo and the shade, which are absolutely
    // positioned over the whole page.
    return std::move(page).child(std::move(content));
}

}  // namespace launcher
