// The frame of the Studio's view: header with the language menu, the server sidebar, the main column
// with its heading, tabs and scrolling page, the status bar, and the busy overlay over everything.
#include <string>

#include "gui/text_isolation.h"
#include "i18n/i18n.h"
#include "studio/views.h"
#include "ui/blocks.h"
#include "ui/language_menu.h"
#include "ui/names.h"
#include "ui/palette.h"

namespace studio {

namespace view {

namespace {

using gui::px;
using gui::rem;
using gui::rgb;

// The alpha is in the lowest byte (0xE8 = 232, about 91 % opaque), unlike the 0x00RRGGBB colours
// elsewhere, so it must go through gui::rgba and not rgb.
constexpr std::uint32_t busy_scrim_color = 0x1B1426E8;  // alpha 232/255

// The header's two buttons are smaller than the others, and a press on them never moves the window.
gui::Div header_button(gui::Div button) {
    // Both min_h and h are set: button_frame asks for at least 40 px, and a height of 24 px alone
    // would not lift that minimum. The vertical padding goes to zero for the same reason.
    return std::move(button).min_h(px(24)).h(px(24)).p_x(px(8)).p_y(px(0)).text_size(px(11)).block_mouse();
}

// The title takes the free width and is cut when space runs short, so the language menu and the
// two buttons keep their places at the end. Reload dims while the Studio is busy, whereas the way
// back to the launcher is drawn as enabled in every state.
gui::Div studio_header(Frame& f) {
    const bool menu_open = f.studio.language_menu_open;
    return ui::title_bar("studio-header", ui::panel_color)
        .gap(rem(0.5f))
        .child(ui::centred_square(18)
                   .rounded(rem(0.375f))
                   .bg(rgb(ui::accent_color))
                   .text_size(px(12))
                   .font_weight(gui::FontWeight::extra_bold())
                   .text_color(rgb(ui::on_accent_color))
                   .child("O"))
        .child(gui::div()
                   .flex_1()
                   .min_w(px(0))
                   .truncate()
                   .text_size(px(12))
                   .font_weight(gui::FontWeight::bold())
                   .child(i18n::tr("ORLO · Server management")))
        .child(ui::language_menu("studio-language", menu_open,
                                  ui::language_menu_handlers<&Studio::toggle_language_menu, &Studio::close_language_menu,
                                                             &Studio::select_language>(f.cx)))
        .child(header_button(button("reload-studio", i18n::tr("Reload"), ButtonTone::Neutral, f.idle)
                                 .on_click(gui::bind<&Studio::on_reload>(f.cx))))
        .child(header_button(button("close-studio", i18n::tr("Back to Launcher"), ButtonTone::Neutral, true)
                                 .on_click(gui::bind<&Studio::close>(f.cx))));
}

// One sidebar row, drawn as selected when the open form's draft has this server's id. The
// comparison uses the id and not the name or position, so a rename in the draft or a reordered
// list does not move the mark.
gui::Div server_row(Frame& f, std::size_t index, const model::Server& server) {
    const bool selected = f.studio.form && f.studio.form->draft.id == server.id;
    auto row = ui::server_row(gui::ElementId("server", index), selected ? ui::selected_row_color : ui::panel_color,
                              selected ? ui::accent_color : ui::line_color,
                              ui::mark_box(32).text_color(rgb(ui::accent_color)).child(name_initial(server.name)),
                              gui::div().font_weight(gui::FontWeight::medium()).child(ui::display_name(server.name, server.id)),
                              gui::div().child(i18n::role_label(f.user.role_for(server.id))));
    // Only the look depends on idle. The click handler below is attached either way.
    if (f.idle) row = row_hover_look(std::move(row).cursor_pointer());
    else row = std::move(row).opacity(disabled_opacity).cursor_default();
    // The handler is bound to the server itself, so it needs no lookup by row number.
    return std::move(row).on_click(
        gui::bind<&Studio::on_server_row>(f.cx, server));
}

// Builds the list first because the header shows how many rows it has, and then appends it last so
// that it fills the space below. The zero minimum height lets the list shrink and scroll instead
// of pushing the sidebar taller.
gui::Div studio_sidebar(Frame& f) {
    auto list = gui::div().id("studio-servers").flex_1().min_h(px(0)).overflow_y_scroll().flex_col().gap(rem(0.5f));
    // Counts the rows actually shown, not the whole server list: with three servers and a role on
    // two of them the header reads 2.
    std::size_t listed = 0;
    for (std::size_t i = 0; i < f.studio.servers.size(); ++i) {
        const auto& server = f.studio.servers[i];
        // A server on which the user has no role is left out. Its index is skipped too, so row ids
        // follow the position in servers and can have gaps.
        if (f.user.role_for(server.id).empty()) continue;
        ++listed;
        list.child(server_row(f, i, server));
    }
    auto sidebar = ui::card()
                       .id("studio-sidebar")
                       .w(px(230))
                       .flex_none()
                       .flex_col()
                       .p(rem(1))
                       .gap(rem(1))
                       .child(ui::spread_row()
                                  .child(heading(i18n::tr("Your servers")))
                                  .child(ui::muted_text(std::to_string(listed)).id("server-count")));
    // The notice and the create button appear for platform administrators alone. Others get no
    // dimmed button in their place.
    if (f.user.platform_admin) {
        sidebar.child(gui::div()
                          .id("platform-admin")
                          .text_size(rem(0.75f))
                          .text_color(rgb(ui::accent_color))
                          .child(i18n::tr("Platform administrator")));
        sidebar.child(button("create-server", i18n::tr("+ Create server"), ButtonTone::Accent, f.idle)
                          .on_click(gui::bind<&Studio::on_create_server>(f.cx)));
    }
    return std::move(sidebar).child(std::move(list));
}

// Stands in for the whole main column while no form is open. It depends on no state, so it takes
// no Frame.
gui::Div studio_empty_state() {
    return gui::div()
        .id("studio-empty")
        .flex_1()
        .flex_col()
        .items_center()
        .justify_center()
        .gap(rem(1.25f))
        .child(ui::card()
                   .size(px(72))
                   .rounded(rem(1))
                   .flex()
                   .items_center()
                   .justify_center()
                   .text_size(rem(1.875f))
                   .font_weight(gui::FontWeight::bold())
                   .text_color(rgb(ui::accent_color))
                   .child("O"))
        .child(gui::div().text_size(rem(1.5f)).font_weight(gui::FontWeight::bold()).child(i18n::tr("Select a server to manage")))
        .child(ui::muted_text(i18n::tr("Select a server on the left. Platform administrators can also create servers."), rem(0.875f))
                   .max_w(px(460))
                   .text_center());
}

// Requires an open form. Name and id come from the draft, and the id is shown on its own line as
// well as being given to display_name. The badge shows f.role, which frame_of worked out for this
// same draft.
gui::Div server_heading(Frame& f) {
    const auto& draft = f.studio.form->draft;
    return ui::spread_row()
        .id("server-heading")
        .flex_none()
        .gap(rem(1))
        .child(gui::div()
                   .flex_1()
                   .min_w(px(0))
                   .flex_col()
                   .gap(rem(0.25f))
                   .child(gui::div().id("heading-name").text_size(rem(1.5f)).font_weight(gui::FontWeight::bold()).truncate().child(ui::display_name(draft.name, draft.id)))
                   .child(ui::muted_text(draft.id).id("heading-id")))
        .child(gui::div()
                   .id("role-badge")
                   .flex_none()
                   .p_y(rem(0.25f))
                   .p_x(rem(0.75f))
                   .rounded_full()
                   .bg(rgb(ui::raised_color))
                   .text_size(rem(0.75f))
                   .text_color(rgb(ui::accent_color))
                   .child(i18n::role_label(f.role)));
}

// Gives the translation key of a tab, not the text to show. The switch has no default, so
// compilers that warn about unhandled enumerators can point out a new tab that lacks a label.
std::string_view tab_label(StudioTab tab) {
    switch (tab) {
        case StudioTab::Details: return "Details & theme";
        case StudioTab::Content: return "Categories / Rules / Updates";
        case StudioTab::Logo: return "Logo";
        case StudioTab::Members: return "Member roles";
        case StudioTab::Backgrounds: return "Backgrounds";
    }
    // Reached only by a value that matches none of the cases.
    return {};
}

// Decides which tabs get a button. Content is shown whatever the role, so every user of an open
// form has at least one tab. page_area then makes its own, stricter check for that page: without
// the right to edit content the tab leads to the read-only notice.
bool tab_shown(const Frame& f, StudioTab tab) {
    switch (tab) {
        case StudioTab::Content: return true;
        case StudioTab::Members: return f.can_manage_members;
        default: return f.can_manage;
    }
}

gui::Div tab_bar(Frame& f) {
    auto bar = gui::div()
                   .id("tab-bar")
                   .flex_none()
                   .flex_row()
                   .flex_wrap()
                   .gap(rem(0.5f))
                   .pb(rem(0.75f))
                   .border_b(1)
                   .border_color(rgb(ui::line_color));
    // tab_order decides the sequence on screen, and hidden tabs are skipped without leaving a gap.
    for (const StudioTab tab : tab_order) {
        if (!tab_shown(f, tab)) continue;
        // The enum's number, not the position in the bar, is both the element id and the value
        // select_tab receives. Reordering tab_order or hiding a tab therefore does not change what
        // a button selects.
        const auto number = static_cast<std::uint64_t>(tab);
        bar.child(indexed_button("tab", number, i18n::tr(tab_label(tab)),
                                 f.studio.tab == tab ? ButtonTone::Accent : ButtonTone::Neutral, f.idle)
                      .min_h(px(36))
                      .p_x(rem(0.75f))
                      .text_size(rem(0.75f))
                      .on_click(gui::bind<&Studio::select_tab>(f.cx, number)));
    }
    return bar;
}

gui::Div read_only_notice() {
    return panel().id("read-only").text_color(rgb(ui::text_color)).child(i18n::tr("This account has read-only access"));
}

// Picks the page for the selected tab and lets it append its cards to the scroll element, which is
// passed by reference.
gui::Div page_area(Frame& f) {
    auto scroll = gui::div()
                      .id("studio-scroll")
                      .flex_1()
                      .min_h(px(0))
                      .overflow_y_scroll()
                      .flex_col()
                      .gap(rem(1))
                      .pr(rem(0.5f))
                      .pb(rem(0.5f));
    const StudioTab tab = f.studio.tab;
    // Each branch tests the permission together with the tab, because the selected tab can be one
    // whose button tab_bar does not show for the present role. Such a combination falls through to
    // the notice, and no page is built. A new tab needs a branch here as well as a label and a
    // rule in tab_shown.
    if (tab == StudioTab::Details && f.can_manage) details_page(f, scroll);
    else if (tab == StudioTab::Content && f.can_edit_content) content_page(f, scroll);
    else if (tab == StudioTab::Logo && f.can_manage) logo_page(f, scroll);
    else if (tab == StudioTab::Backgrounds && f.can_manage) backgrounds_page(f, scroll);
    else if (tab == StudioTab::Members && f.can_manage_members) members_page(f, scroll);
    else scroll.child(read_only_notice());
    return scroll;
}

// Stacks heading, tabs and page, with the save bar below the scrolling area so that it stays in
// view.
gui::Div studio_main(Frame& f) {
    auto main = gui::div().id("studio-main").flex_1().min_w(px(0)).min_h(px(0)).flex_col().gap(rem(1));
    // This return is what lets server_heading and the page functions dereference the form without
    // a check, so nothing that needs the form may move above it.
    if (!f.studio.form) return std::move(main).child(studio_empty_state());
    main.child(server_heading(f)).child(tab_bar(f)).child(page_area(f));
    // The save bar belongs to the two tabs whose pages edit the form. Logo, members and
    // backgrounds get none, even for a user who may edit content.
    const bool content_tab = f.studio.tab == StudioTab::Details || f.studio.tab == StudioTab::Content;
    if (f.can_edit_content && content_tab) main.child(save_bar(f));
    return main;
}

gui::Div studio_body(Frame& f) {
    return gui::div()
        .flex_1()
        .min_h(px(0))
        .flex_row()
        .gap(rem(1.25f))
        .p(rem(1.25f))
        .child(studio_sidebar(f))
        .child(studio_main(f));
}

// The fixed height keeps the bar in place when there is no status, so the page above does not jump
// when a message comes or goes.
gui::Div studio_status_bar(Frame& f) {
    auto bar = gui::div()
                   .id("studio-status")
                   .h(px(42))
                   .flex_none()
                   .p_x(rem(1.5f))
                   .border_t(1)
                   .border_color(rgb(ui::line_color))
                   .bg(rgb(ui::panel_color))
                   .flex_row()
                   .items_center()
                   .gap(rem(0.75f))
                   .child(ui::dot(px(5), ui::accent_color));
    // With an empty status only the dot is drawn. Otherwise the text is translated at each render,
    // and a long one is cut to a single line.
    if (f.studio.status.empty()) return bar;
    return std::move(bar).child(ui::muted_text(i18n::translate(f.studio.status)).id("status-text").flex_1().min_w(px(0)).truncate());
}

// Its button passes true for enabled instead of f.idle: the overlay is drawn while the Studio is
// not idle, so f.idle would dim the one control offered here.
gui::Div busy_overlay(Frame& f) {
    return ui::scrim(gui::rgba(busy_scrim_color))
        .id("busy-overlay")
        .flex_col()
        .gap(rem(1))
        .child(ui::dot(px(12), ui::accent_color))
        .child(gui::div().text_size(rem(1.125f)).font_weight(gui::FontWeight::medium()).child(i18n::tr("Working…")))
        .child(button("leave-pending", i18n::tr("Back to Launcher"), ButtonTone::Neutral, true)
                   .on_click(gui::bind<&Studio::close>(f.cx)));
}

}  // namespace

// Gathers what the view functions need for one render, so that they all see the same idle state
// and permissions. The order matters: the role is looked up in the user record, and the three
// permission flags are derived from the role.
Frame frame_of(Studio& studio, gui::Context<Studio>& cx) {
    Frame f{studio, cx};
    f.idle = studio.is_idle();
    f.user = UserRecord::read(studio.user);
    // Without an open form the role keeps its initial value, and the flags are computed from that.
    if (studio.form) f.role = f.user.role_for(studio.form->draft.id);
    f.can_manage = can_manage(f.role);
    f.can_edit_content = can_edit_content(f.role);
    f.can_manage_members = can_manage_members(f.role);
    return f;
}

}  // namespace view

// Builds the whole element tree from the current state. Later children lie over earlier ones, so
// the dialog is added after the page and the busy overlay last.
gui::AnyElement Studio::render(gui::Window& window, gui::Context<Studio>& cx) {
    using gui::rgb;
    view::refocus_dialog(*this, window);
    view::Frame f = view::frame_of(*this, cx);
    auto root = gui::div()
                    .id("studio-root")
                    .size_full()
                    .relative()
                    .flex_col()
                    .font_family(std::string(i18n::language_font()))
                    .bg(rgb(ui::window_color))
                    .text_color(rgb(ui::text_color))
                    .child(view::studio_header(f))
                    .child(view::studio_body(f))
                    .child(view::studio_status_bar(f));
    if (modal) root.child(view::modal_layer(f));
    // A dialog that is being submitted stays uncovered. Other work draws the overlay, over an open
    // dialog too.
    if (!f.idle && !modal_submitting) root.child(view::busy_overlay(f));
    return root;
}

}  // namespace studio
