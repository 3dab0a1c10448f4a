// The dialog layer: a scrim over the whole Studio with the open dialog's card (header, fields, error
// line, footer), and the focus step that hands the caret back to a dialog after a failed submit.
#include <string>
#include <string_view>
#include <variant>

#include "i18n/i18n.h"
#include "studio/views.h"
#include "ui/blocks.h"
#include "ui/palette.h"

namespace studio::view {

namespace {

using gui::px;
using gui::rem;
using gui::rgb;

// Turns the Studio's open dialog into one element: a scrim with a centred card of header,
// scrolling fields, optional error line and footer. The dialog's variant type decides twice what
// is shown, first its texts and height, then its fields. Input contents stay in the dialog's own
// input objects, and the buttons call back into the Studio. While `modal_submitting` is set, the
// fields are dimmed and covered and the footer buttons are disabled. `refocus_dialog` is separate
// from the building and acts only on a request flag in the Studio.
constexpr std::uint32_t scrim_color = 0x100B18DF;  // alpha 223/255
constexpr std::uint32_t error_background = 0x402331;
constexpr std::uint32_t error_border = 0x92516D;
constexpr std::uint32_t error_text = 0xFFBBD7;
constexpr std::string_view draft_note = "Changes stay in draft until you save the server.";
constexpr std::string_view member_note = "Member access changes when you confirm.";

// What differs between the dialogs outside their fields. The texts are untranslated keys that
// `modal_layer` passes through `i18n::tr`, and as views they must point at text that outlives the
// struct, which the string literals used here do. `height` is in pixels.
struct CardText {
    std::string_view title;
    std::string_view note;
    std::string_view submit;
    float height;
};

CardText card_text(const StudioModal& modal) {
    struct Visitor {
        CardText operator()(const StudioModal::EntryEditor& e) const {
            // One editor type serves four titles: `is_update` picks update or rule, and a set
            // `index` means an existing entry is being edited. An update without an index gives
            // "Add update".
            std::string_view title = e.is_update ? (e.index ? "Edit update" : "Add update") : (e.index ? "Edit rule" : "Add rule");
            return {title, draft_note, "Confirm", 470};
        }
        CardText operator()(const StudioModal::CategoryEditor&) const {
            return {"Add category", draft_note, "Add category", 300};
        }
        CardText operator()(const StudioModal::MemberEditor& m) const {
            return {m.editing ? "Edit member" : "Add member", member_note, "Confirm", 360};
        }
        CardText operator()(const StudioModal::CreateServer&) const {
            return {"Create server", "Create the server first, then customize its theme and content.", "Create server", 530};
        }
    };
    // `std::visit` needs an overload for every alternative, so a new kind of dialog won't compile
    // until it has its texts and height here.
    return std::visit(Visitor{}, modal.value);
}

// Two fields sharing a row, their inputs lined up at the bottom even when one label wraps.
gui::Div field_pair(gui::AnyElement left, gui::AnyElement right) {
    // A zero basis with equal growth gives both cells the same width whatever their labels say,
    // and the zero minimum width lets a cell become narrower than its content.
    auto cell = [](gui::AnyElement e) { return gui::div().flex_1().flex_shrink().flex_basis(gui::percent(0)).min_w(px(0)).child(std::move(e)); };
    return gui::div().flex_row().items_end().gap(rem(1)).child(cell(std::move(left))).child(cell(std::move(right)));
}

void entry_fields(Frame& f, gui::Div& fields, const StudioModal::EntryEditor& editor) {
    fields.child(field(i18n::tr("Title"), editor.inputs.title))
        .child(field(i18n::tr("Body"), editor.inputs.body))
        .child(field(i18n::tr("Category (optional)"), editor.inputs.category));
    // The suggestions come from the open server form, so without one the dialog offers just the
    // three inputs.
    if (!f.studio.form) return;
    // Read from the input at each build, so the highlighted choice follows typing as well as
    // clicks. The comparison is exact: a category that differs in a single letter's case
    // highlights nothing.
    const std::string current = input_text(editor.inputs.category, f.cx);
    auto choices = gui::div().id("modal-entry-categories").flex_row().flex_wrap().gap(rem(0.5f));
    const auto names = form_categories(*f.studio.form, f.cx);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last argument enables the button, so a category can't be picked while a submit is
        // running.
        choices.child(choice_button("modal-entry-category", i, names[i], current == names[i], !f.studio.modal_submitting)
                          .min_h(px(30))
                          .p_y(rem(0.25f))
                          .p_x(rem(0.75f))
                          .text_size(rem(0.75f))
                          .on_click(gui::bind<&Studio::choose_entry_category>(f.cx, names[i])));
    }
    fields.child(std::move(choices));
}

void member_fields(Frame& f, gui::Div& fields, const StudioModal::MemberEditor& editor) {
    // An existing member's id is shown as plain text, because it names the member being edited. It
    // is still read from `editor.user_id`, the same input that a new member's id is typed into, so
    // that input has to be filled in both modes.
    if (editor.editing) {
        const std::string user_id = input_text(editor.user_id, f.cx);
        fields.child(gui::div()
                         .id("member-user-id")
                         .flex_col()
                         .gap(rem(0.5f))
                         .child(ui::muted_text(i18n::tr("Member Discord User ID")))
                         .child(gui::div()
                                    .p(rem(0.75f))
                                    .rounded(rem(0.5f))
                                    .bg(rgb(ui::raised_color))
                                    .text_size(rem(0.875f))
                                    .child(user_id)));
    } else {
        fields.child(field(i18n::tr("Member Discord User ID"), editor.user_id));
    }
    auto roles = gui::div().flex_row().gap(rem(0.5f));
    // Just these two roles can be chosen here. If the editor holds another one, such as "viewer",
    // both buttons stay neutral until one is pressed.
    for (std::string_view role : {"admin", "editor"}) {
        roles.child(button(std::string(role), i18n::role_label(role),
                           editor.role == role ? ButtonTone::Accent : ButtonTone::Neutral, !f.studio.modal_submitting)
                        .on_click(gui::bind<&Studio::choose_member_role>(f.cx, std::string(role))));
    }
    fields.child(std::move(roles)).child(ui::muted_text(i18n::tr("Admin: settings and content · Editor: content")));
}

// Reads the dialog's own form, not the one open in the Studio, so typing here leaves the open
// server's inputs alone. The strings given to `input` are lookup keys and must match those of
// `ServerForm`.
void create_server_fields(gui::Div& fields, const ServerForm& form) {
    fields.child(field_pair(field(i18n::tr("Server ID (letters, numbers, - and _)"), form.input("id")),
                            field(i18n::tr("Owner Discord User ID"), form.input("owner"))))
        .child(field_pair(field(i18n::tr("Server name"), form.input("name")), field(i18n::tr("Server type"), form.input("category"))))
        .child(field(i18n::tr("FiveM address (host:port)"), form.input("address")))
        .child(field(i18n::tr("Description"), form.input("description")));
}

gui::Div fields_area(Frame& f, const StudioModal& modal) {
    // The area takes the height left between header and footer: a zero basis with growth fills it,
    // and the zero minimum height lets it become shorter than its fields and scroll. `relative`
    // makes it the box that the submit cover is stretched over.
    auto fields = gui::div()
                      .id("modal-fields")
                      .relative()
                      .flex_grow()
                      .flex_shrink()
                      .flex_basis(gui::percent(0))
                      .min_h(px(0))
                      .overflow_y_scroll()
                      .p(rem(1.25f))
                      .flex_col()
                      .gap(rem(1));
    // The last branch takes every type not named before it. A new dialog type therefore needs its
    // own branch above, or it is treated as a create-server dialog and must have a `form`.
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, StudioModal::EntryEditor>) entry_fields(f, fields, m);
            else if constexpr (std::is_same_v<M, StudioModal::CategoryEditor>) fields.child(field(i18n::tr("Category name"), m.name));
            else if constexpr (std::is_same_v<M, StudioModal::MemberEditor>) member_fields(f, fields, m);
            else create_server_fields(fields, m.form);
        },
        modal.value);
    // The cover is added after the fields so that it lies over them and takes their mouse events.
    if (!f.studio.modal_submitting) return fields;
    // Nothing in the dialog reacts until the job's answer arrives.
    return std::move(fields).opacity(0.55f).child(gui::div().id("modal-cover").absolute().inset(px(0)).block_mouse());
}

// The card has the dialog's own height. An error line adds its height to that instead of taking it
// from the fields, so every field and both buttons stay in view (the smallest window leaves room for
// the tallest card with the tallest error line).
gui::Div card_height(gui::Div card, float height, bool with_error) {
    // With an error, the height is a lower bound: a 470 px dialog starts at 470 and may grow.
    // Without one, it is the wanted height, and the zero minimum lets the card shrink in a low
    // window.
    if (with_error) return std::move(card).min_h(px(height));
    return std::move(card).h(px(height)).min_h(px(0));
}

}  // namespace

gui::AnyElement modal_layer(Frame& f) {
    // Dereferenced unchecked, so call this only while `studio.modal` is set.
    const ModalState& state = *f.studio.modal;
    const CardText text = card_text(state.modal);
    const bool submitting = f.studio.modal_submitting;
    // The key handler is registered for the capture phase, so it sees a key before the focused
    // input inside the card does. The card tracks the same focus handle that `refocus_dialog`
    // passes on.
    auto card = card_height(ui::card(), text.height, !state.error.empty())
                    .id("modal-card")
                    .w(px(620))
                    .max_w(gui::percent(100))
                    .max_h(gui::percent(100))
                    .shadow(ui::large_shadow())
                    .flex_col()
                    .track_focus(f.studio.focus_handle)
                    .capture_key_down(gui::bind<&Studio::on_dialog_key_down>(f.cx))
                    .child(gui::div()
                               .id("modal-header")
                               .p_x(rem(1.25f))
                               .p_y(rem(1))
                               .flex_none()
                               .border_b(1)
                               .border_color(rgb(ui::line_color))
                               .flex_col()
                               .gap(rem(0.25f))
                               .child(gui::div().id("modal-title").text_size(rem(1.125f)).font_weight(gui::FontWeight::bold()).child(i18n::tr(text.title)))
                               .child(ui::muted_text(i18n::tr(text.note)).id("modal-note")))
                    .child(fields_area(f, state.modal));
    // Added between fields and footer, so the order of these `child` calls is the order on screen.
    // A long message scrolls within 80 px instead of pushing the footer away.
    if (!state.error.empty()) {
        card.child(gui::div()
                       .id("modal-error")
                       .flex_none()
                       .m_x(rem(1.25f))
                       .mb(rem(0.75f))
                       .p(rem(0.75f))
                       .max_h(px(80))
                       .overflow_y_scroll()
                       .rounded(rem(0.5f))
                       .bg(rgb(error_background))
                       .border(1, rgb(error_border))
                       .text_size(rem(0.875f))
                       .text_color(rgb(error_text))
                       .child(i18n::translate(state.error)));
    }
    // During a submit both buttons are disabled, Cancel included, and the submit label changes to
    // "Working…".
    card.child(gui::div()
                   .id("modal-footer")
                   .p_x(rem(1.25f))
                   .p_y(rem(1))
                   .flex_none()
                   .border_t(1)
                   .border_color(rgb(ui::line_color))
                   .flex_row()
                   .justify_end()
                   .gap(rem(0.75f))
                   .child(button("modal-cancel", i18n::tr("Cancel"), ButtonTone::Neutral, !submitting)
                              .on_click(gui::bind<&Studio::on_modal_cancel>(f.cx)))
                   .child(button("modal-submit", i18n::tr(submitting ? "Working…" : text.submit), ButtonTone::Accent, !submitting)
                              .on_click(gui::bind<&Studio::on_modal_submit>(f.cx))));
    // The scrim's padding keeps a margin around the card, since the card's 100% limits are
    // measured inside it.
    return ui::scrim(gui::rgba(scrim_color)).id("modal-scrim").p(rem(1.25f)).child(std::move(card));
}

void refocus_dialog(Studio& studio, gui::Window& window) {
    // Without a request the focus is left alone; moving it on each call would pull the caret out
    // of the field being typed in.
    if (!studio.refocus_modal) return;
    if (studio.modal) focus_first_field(studio.modal->modal, studio.focus_handle, window);
    // Cleared even when no dialog is open, so an old request can't move the focus in a dialog
    // opened later.
    studio.refocus_modal = false;
}

}  // namespace studio::view
