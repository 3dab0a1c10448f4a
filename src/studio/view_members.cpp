// The Member roles page, read leniently from the members answer, with its two-step revocation, and
// the save bar under the page area.
#include <string>

#include "gui/text_isolation.h"
#include "i18n/i18n.h"
#include "studio/roles.h"
#include "studio/views.h"
#include "ui/blocks.h"
#include "ui/palette.h"

namespace studio::view {

namespace {

using gui::px;
using gui::rem;
using gui::rgb;

// Builds the member list, with its owner line, add button and one row per member, and the bar that
// holds the save button. The rows come straight from the members JSON held by the Studio, so the
// page has no member state of its own. Revoking takes two presses: a row's button hands its user
// id to the Studio, and while `confirm_remove` holds an id, the page ends with a card that asks to
// confirm or cancel.
constexpr std::uint32_t revoke_card_color = 0x302326;
constexpr std::uint32_t revoke_border_color = 0x6D3E48;

gui::Div member_row(Frame& f, std::size_t index, const core::json::Value& member) {
    const std::string* user_id = text_at(member, "user_id");
    const std::string* role = text_at(member, "role");
    const std::string id = user_id ? *user_id : std::string();
    // The index only tells the rows' element ids apart; both buttons act on the user id. A member
    // without a role shows the label for an empty role, while its Edit button passes "viewer".
    return ui::card()
        .id("member", index)
        .p(rem(1))
        .rounded(rem(0.5f))
        .flex_none()
        .flex_row()
        .items_center()
        .gap(rem(1))
        .child(gui::div().flex_1().min_w(px(0)).text_size(rem(0.875f)).truncate().child(gui::isolate(id)))
        .child(ui::muted_text(i18n::role_label(role ? *role : std::string_view())))
        .child(indexed_button("edit-member", index, i18n::tr("Edit"), ButtonTone::Neutral, f.idle)
                   .min_h(px(34))
                   .text_size(rem(0.75f))
                   .on_click(gui::bind<&Studio::on_edit_member>(f.cx, id, role ? *role : std::string("viewer"))))
        .child(indexed_button("remove-member", index, i18n::tr("Revoke"), ButtonTone::Danger, f.idle)
                   .min_h(px(36))
                   .text_size(rem(0.75f))
                   .on_click(gui::bind<&Studio::ask_remove_member>(f.cx, id)));
}

gui::Div revoke_card(Frame& f, const std::string& user_id) {
    // Neither button is bound to `user_id`, which serves only the question, so their handlers have
    // to take the member from the Studio's state.
    return panel()
        .id("revoke-card")
        .bg(rgb(revoke_card_color))
        .border_color(rgb(revoke_border_color))
        .child(gui::div().child(i18n::tr_args("Revoke access for {0}?", {gui::isolate(user_id)})))
        .child(gui::div()
                   .flex_row()
                   .gap(rem(0.75f))
                   .child(button("confirm-remove", i18n::tr("Confirm"), ButtonTone::Danger, f.idle)
                              .on_click(gui::bind<&Studio::confirm_remove_member>(f.cx)))
                   .child(button("cancel-remove", i18n::tr("Cancel"), ButtonTone::Neutral, f.idle)
                              .on_click(gui::bind<&Studio::cancel_remove_member>(f.cx))));
}

}  // namespace

void members_page(Frame& f, gui::Div& scroll) {
    const core::json::Value& members = f.studio.members;
    // Null when the answer names no owner; the owner line then shows "…".
    const std::string* owner = text_at(members, "owner");
    scroll.child(panel()
                     .id("roles-card")
                     .child(ui::spread_row()
                                .gap(rem(0.75f))
                                .child(heading(i18n::tr("Member roles")))
                                .child(button("add-member", i18n::tr("Add member"), ButtonTone::Accent, f.idle)
                                           .on_click(gui::bind<&Studio::on_add_member>(f.cx))))
                     .child(ui::muted_text(i18n::tr_args("Owner: {0}", {owner ? gui::isolate(*owner) : std::string("…")}), rem(0.875f))
                                .id("owner-line"))
                     .child(ui::muted_text(i18n::tr("Admin: settings and content · Editor: content"))));
    // The type checks come before the lookup and the indexing, so an answer that isn't an object,
    // or has no "members" array, leaves just the heading card.
    if (members.is_object()) {
        auto list = members.find("members");
        if (list != members.end() && list->is_array())
            for (std::size_t i = 0; i < list->size(); ++i) scroll.child(member_row(f, i, (*list)[i]));
    }
    // There is one pending id, hence at most one card, placed after the rows and not beside the
    // member it concerns.
    if (f.studio.confirm_remove) scroll.child(revoke_card(f, *f.studio.confirm_remove));
}

gui::Div save_bar(Frame& f) {
    // `flex_none` keeps the bar at its full height when the column around it runs short of room.
    return gui::div()
        .id("save-bar")
        .flex_none()
        .pt(rem(0.75f))
        .border_t(1)
        .border_color(rgb(ui::line_color))
        .flex_row()
        .justify_end()
        .child(button("save-server", i18n::tr("Save changes"), ButtonTone::Accent, f.idle)
                   .p_x(rem(1.5f))
                   .on_click(gui::bind<&Studio::on_save>(f.cx)));
}

}  // namespace studio::view
