// What every listener of the Studio's view calls: each handler checks its guard, changes a few
// fields or calls one Studio method, and asks for a redraw. The handlers, the poll and the prompts'
// answers are where a redraw is asked for; the methods they call only change the state.
#include <utility>

#include "gui/window.h"
#include "i18n/i18n.h"
#include "studio/roles.h"
#include "studio/studio.h"

namespace studio {

// Turns clicks and key presses into changes of the Studio's state. Handlers that start requests or
// edit the form directly return early while `job` is set, so a running request does not have its
// state changed under it; the ones that open or close a dialog leave such checks to the method
// they call. Conditions on `form`, `modal` or an index are tested before the value is used,
// because the view may have been drawn from older state. The redraw request follows the change.
void Studio::close(gui::Window&, Cx& cx) { cx.emit(StudioEvent::Closed); }

void Studio::on_reload(gui::Window&, Cx& cx) {
    if (job) return;
    reload(cx);
    cx.notify();
}

void Studio::on_server_row(const model::Server& server, gui::Window&, Cx& cx) {
    if (job) return;
    select_server(server, cx);
    cx.notify();
}

void Studio::on_create_server(gui::Window& window, Cx& cx) {
    if (job) return;
    open_create_server(window, cx);
    cx.notify();
}

void Studio::select_tab(std::uint64_t number, gui::Window&, Cx& cx) {
    // The tab arrives as a plain number, so it is checked against `Backgrounds`, the highest value
    // accepted, before the cast. The cast itself would accept any number.
    if (job || number > static_cast<std::uint64_t>(StudioTab::Backgrounds)) return;
    tab = static_cast<StudioTab>(number);
    // The tab is already switched when loading begins, so it shows while its data is on the way.
    // `load_backgrounds` may start nothing, for example when every image is already stored
    // locally.
    if (tab == StudioTab::Members) load_members(cx);
    if (tab == StudioTab::Backgrounds) load_backgrounds(cx);
    cx.notify();
}

void Studio::toggle_language_menu(bool was_open, gui::Window&, Cx& cx) {
    // Uses the state the menu had when it was drawn, not the current field. If the same click has
    // already closed the menu through `close_language_menu`, a `was_open` of true still gives
    // closed, where flipping the field would open it again.
    language_menu_open = !was_open;
    cx.notify();
}

void Studio::close_language_menu(gui::Window&, Cx& cx) {
    language_menu_open = false;
    cx.notify();
}

void Studio::select_language(std::string_view code, gui::Window&, Cx& cx) {
    i18n::detect_language(code);
    language_menu_open = false;
    cx.emit(StudioEvent::LanguageChanged);
    cx.notify();
}

void Studio::on_choose_color(FormKey key, gui::Window& window, Cx& cx) {
    choose_color(key, window, cx);
    cx.notify();
}

void Studio::choose_channel(model::UpdateChannel channel, gui::Window&, Cx& cx) {
    if (job || !form) return;
    form->channel = channel;
    cx.notify();
}

void Studio::choose_pure_level(std::uint8_t level, gui::Window&, Cx& cx) {
    // Levels 0, 1 and 2 are accepted; the type is unsigned, so no lower bound is needed.
    if (job || !form || level > 2) return;
    form->pure_level = level;
    cx.notify();
}

void Studio::on_add_category(gui::Window& window, Cx& cx) {
    open_category_editor(window, cx);
    cx.notify();
}

void Studio::on_remove_category(std::string_view name, gui::Window&, Cx& cx) {
    if (job) return;
    remove_category(std::string(name), cx);
    cx.notify();
}

void Studio::on_add_entry(bool is_update, gui::Window& window, Cx& cx) {
    // `std::nullopt` in place of an index asks for a new entry, while `on_edit_entry` passes the
    // position of an existing one.
    open_entry_editor(is_update, std::nullopt, window, cx);
    cx.notify();
}

void Studio::on_edit_entry(bool is_update, std::size_t index, gui::Window& window, Cx& cx) {
    open_entry_editor(is_update, index, window, cx);
    cx.notify();
}

void Studio::delete_entry(bool is_update, std::size_t index, gui::Window&, Cx& cx) {
    if (job || !form) return;
    auto& list = is_update ? form->updates : form->rules;
    // The index was taken when the frame was drawn; the list may have become shorter since.
    if (index >= list.size()) return;
    // Only the form's list changes and no request is made. The shorter list reaches the service
    // when `to_server` rebuilds the entries for a save.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    status = "Draft updated. Save changes to publish.";
    cx.notify();
}

void Studio::on_upload_logo(gui::Window&, Cx& cx) {
    if (job) return;
    pick_logo(cx);
    cx.notify();
}

void Studio::on_remove_logo(gui::Window&, Cx& cx) {
    if (job) return;
    // With no logo in the draft there is nothing to delete, so no request starts.
    if (form && form->draft.logo_url) remove_logo(cx);
    cx.notify();
}

void Studio::on_upload_backgrounds(gui::Window&, Cx& cx) {
    if (job) return;
    pick_backgrounds(cx);
    cx.notify();
}

void Studio::on_remove_background(std::string_view background_id, gui::Window&, Cx& cx) {
    if (job) return;
    remove_background(std::string(background_id), cx);
    cx.notify();
}

void Studio::on_add_member(gui::Window& window, Cx& cx) {
    // Adding opens the same editor as editing, with an empty user id and "admin" as the preset
    // role.
    open_member_editor(std::string(), "admin", window, cx);
    cx.notify();
}

void Studio::on_edit_member(std::string_view user_id, std::string_view role, gui::Window& window, Cx& cx) {
    open_member_editor(std::string(user_id), std::string(role), window, cx);
    cx.notify();
}

void Studio::ask_remove_member(std::string_view user_id, gui::Window&, Cx& cx) {
    if (job) return;
    // Removal takes two steps: this stores the id, then `confirm_remove_member` acts on it or
    // `cancel_remove_member` clears it.
    confirm_remove = std::string(user_id);
    cx.notify();
}

void Studio::confirm_remove_member(gui::Window&, Cx& cx) {
    if (job || !confirm_remove) return;
    // The missing role is what asks for removal: `member_change_job` sends DELETE without a role
    // and PUT with one.
    start_member_change(*confirm_remove, std::nullopt, cx);
    cx.notify();
}

void Studio::cancel_remove_member(gui::Window&, Cx& cx) {
    if (job) return;
    confirm_remove.reset();
    cx.notify();
}

void Studio::on_save(gui::Window&, Cx& cx) {
    if (job) return;
    save(cx);
    cx.notify();
}

void Studio::on_modal_cancel(gui::Window& window, Cx& cx) {
    close_modal(window, cx);
    cx.notify();
}

void Studio::on_modal_submit(gui::Window& window, Cx& cx) {
    submit_modal(window, cx);
    cx.notify();
}

void Studio::choose_entry_category(std::string_view category, gui::Window& window, Cx& cx) {
    if (!modal) return;
    // `get_if` gives null when another kind of dialog is open, so a late click cannot write into
    // the wrong one.
    auto* editor = std::get_if<StudioModal::EntryEditor>(&modal->modal.value);
    if (!editor) return;
    // The input is replaced as a whole, not edited. Focus then goes to the Studio's own handle, so
    // that it does not stay on an input the dialog has let go.
    editor->inputs.category = new_input(category, cx);
    window.focus(focus_handle);
    cx.notify();
}

void Studio::choose_member_role(std::string_view role, gui::Window& window, Cx& cx) {
    // The role comes in as text and is checked before it is stored, so the editor holds only known
    // member roles once one is chosen here.
    if (!modal || !is_member_role(role)) return;
    auto* editor = std::get_if<StudioModal::MemberEditor>(&modal->modal.value);
    if (!editor) return;
    editor->role = std::string(role);
    window.focus(focus_handle);
    cx.notify();
}

void Studio::on_dialog_key_down(const gui::KeyDownEvent& event, gui::Window& window, Cx& cx) {
    // Other keys return before `stop_propagation`, so typing still reaches the dialog's inputs;
    // only escape is kept from listeners further out.
    if (event.keystroke.key != "escape") return;
    close_modal(window, cx);
    window.stop_propagation();
    cx.notify();
}

}  // namespace studio
