// The server sidebar: title with the count, search box, favourites filter, the list of cards that
// pass the filter and the search (only the cards that show are built), and the account buttons.
#include <string>
#include <string_view>
#include <vector>

#include "core/unicode.h"
#include "gui/gui.h"
#include "gui/text_isolation.h"
#include "i18n/i18n.h"
#include "main/views/main_blocks.h"
#include "main/views/search.h"
#include "main/views/views.h"
#include "ui/blocks.h"
#include "ui/names.h"
#include "ui/palette.h"

namespace launcher {

using gui::px;
using gui::rem;
using gui::rgb;

namespace {

// Turns the catalogue into a filtered list of positions and draws the sidebar around it.
// server_sidebar reads the search text once; listed_positions applies the filters, and the result
// feeds the count, the choice between list and empty line, and the cards. Positions are handed on
// instead of server references because the cards are built later, in a callback that receives the
// launcher afresh. Clicks on cards, filter and account buttons go to Launcher methods.
constexpr std::uint32_t selected_card_border_color = 0xB36B9A;

gui::Div sidebar_button(const char* id, std::string_view label) {
    return ui::button_with_looks(id, label).text_size(rem(0.75f));
}

// A cached logo is fitted whole into 38 px inside the 42 px box. Without one the initials stand
// in, and only they show the accent colour of a selected server. A blank name has no initials and
// leaves the box empty.
gui::Div logo_box(const model::Server& server, bool selected) {
    auto box = ui::mark_box(42).text_color(rgb(selected ? ui::accent_color : ui::text_color));
    if (server.logo_path) return std::move(box).child(gui::img(*server.logo_path).size(px(38)).object_fit(gui::ObjectFit::Contain));
    return std::move(box).child(ui::name_initials(server.name));
}

// The positions in the catalogue of the servers that pass the favourites filter and the search.
std::vector<std::uint64_t> listed_positions(const Launcher& launcher, std::string_view query) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t position = 0; position < launcher.servers.size(); ++position) {
        const model::Server& server = launcher.servers[position];
        // Favourites are kept by server id, so they survive a change of order in the catalogue.
        // This test comes first and spares filtered-out servers the lower-casing done by the
        // search.
        if (launcher.favorites_only && !launcher.preferences.favorites.contains(server.id)) continue;
        // The query needs no trimming, since the match splits it at white space. Each word may
        // occur anywhere in name, category or id, in any order.
        if (!ui::server_matches_search(server.name, server.category, server.id, query)) continue;
        out.push_back(position);
    }
    return out;
}

// The cards of the listed servers; only those that show are built.
gui::UniformList server_list(std::vector<std::uint64_t> positions, Cx& cx) {
    // Must be read before the next statement moves positions into the callback; afterwards the
    // vector is empty and the list would have no rows.
    const std::size_t count = positions.size();
    // The callback owns its positions and gets the launcher as an argument, so it keeps no
    // reference to anything that lives only during this call.
    auto cards = [positions = std::move(positions)](const Launcher& launcher, std::size_t first, std::size_t last,
                                                    gui::Window&, Cx& cx) {
        std::vector<gui::AnyElement> out;
        // The range is half-open: first = 3 and last = 6 build rows 3, 4 and 5.
        for (std::size_t row = first; row < last; ++row) {
            const std::uint64_t position = positions[row];
            // The positions date from when the sidebar was built. If the catalogue has shrunk
            // since, say to 4 servers, position 5 must not be used as an index.
            if (position >= launcher.servers.size()) continue;
            out.push_back(server_card(launcher.servers[position], position, position == launcher.selected, cx));
        }
        return out;
    };
    return gui::uniform_list("server-list", count, cx.list_rows(std::move(cards))).flex_1().min_h(px(0)).gap(rem(0.5f));
}

// The list when no server passes: one line that says why.
gui::AnyElement empty_server_list(bool searching) {
    // Keeps the id and the flexible height of the real list, so the account buttons stay at the
    // bottom. An empty favourites filter without a search reads "None yet".
    return gui::div()
        .id("server-list")
        .flex_1()
        .min_h(px(0))
        .overflow_y_scroll()
        .flex_col()
        .gap(rem(0.5f))
        .child(ui::muted_text(searching ? i18n::tr("No servers match your search") : i18n::tr("None yet"), rem(0.875f))
                   .id("server-list-empty")
                   .p(rem(0.75f)));
}

}  // namespace

// An unselected card has its border in its own background colour, so the border cannot be seen.
// The element id uses the catalogue position, not the row on screen, so filtering does not change
// it. The listener carries the server's id as well, because after a reload the same position may
// belong to another server.
gui::Div server_card(const model::Server& server, std::uint64_t position, bool selected, Cx& cx) {
    const std::uint32_t background = selected ? ui::selected_row_color : ui::panel_color;
    const std::uint32_t border = selected ? selected_card_border_color : ui::panel_color;
    return ui::server_row(gui::ElementId("city", position), background, border, logo_box(server, selected),
                          gui::div().font_weight(gui::FontWeight::bold()).child(ui::display_name(server.name, server.id)),
                          gui::div().truncate().child(gui::isolate(i18n::translate_default_text(server.category))))
        .w_full()
        .cursor_pointer()
        .hover(ui::row_hover())
        .on_click(gui::bind<&Launcher::select_server>(cx, position, server.id));
}

gui::Div server_sidebar(const Launcher& launcher, Cx& cx) {
    // The lambda returns a copy of the content, and query owns it to the end of the function; the
    // views taken from it below depend on that.
    const core::SharedText query =
        launcher.search_input.read(cx.app(), [](const input::TextInput& input, gui::App&) { return input.content; });
    // Trimmed only for this test. A query of blanks is no search, in line with
    // server_matches_search, which keeps every server for it.
    const bool searching = !core::trim(query.view()).empty();

    std::vector<std::uint64_t> positions = listed_positions(launcher, query.view());
    // Taken before positions is moved into server_list on the next line.
    const auto shown = std::uint32_t(positions.size());
    gui::AnyElement list = shown > 0 ? gui::AnyElement(server_list(std::move(positions), cx)) : empty_server_list(searching);

    const std::string total = std::to_string(launcher.servers.size());
    // Shows "12" when nothing narrows the list and "3 / 12" under a search or the favourites
    // filter, also when all servers pass: "12 / 12".
    const std::string count = !searching && !launcher.favorites_only ? total : std::to_string(shown) + " / " + total;
    auto title_row = ui::spread_row()
                         .child(gui::div().text_size(rem(0.875f)).font_weight(gui::FontWeight::bold()).child(std::string(i18n::tr("Servers"))))
                         .child(ui::muted_text(count).id("server-count"));
    auto account = gui::div()
                       .border_t(1)
                       .border_color(rgb(ui::line_color))
                       .pt(rem(1))
                       .flex_col()
                       .gap(rem(0.5f))
                       .child(sidebar_button("manage", i18n::tr("Manage servers")).on_click(gui::bind<&Launcher::on_manage_servers>(cx)))
                       .child(sidebar_button("sign-out", i18n::tr("Sign out")).on_click(gui::bind<&Launcher::on_sign_out>(cx)));
    // The server list is the child that grows and shrinks, so title, search box, filter and
    // account buttons stay in view while it scrolls.
    return gui::div()
        .id("sidebar")
        .w(px(238))
        .flex_none()
        .bg(rgb(ui::panel_color))
        .border_r(1)
        .border_color(rgb(ui::line_color))
        .flex_col()
        .gap(rem(1))
        .p(rem(1))
        .child(std::move(title_row))
        .child(gui::div().id("search").child(launcher.search_input))
        .child(sidebar_button("favorites-filter", launcher.favorites_only ? i18n::tr("♥ Saved") : i18n::tr("♡ Favorites"))
                   .p_y(rem(0.5f))
                   .on_click(gui::bind<&Launcher::toggle_favorites_filter>(cx)))
        .child(std::move(list))
        .child(std::move(account));
}

}  // namespace launcher
