// Selecting, saving and creating servers, and the four dialogs: how each opens, checks its fields
// and changes the form or starts its job.
#include <algorithm>
#include <utility>

#include "core/unicode.h"
#include "gui/window.h"
#include "model/validate.h"
#include "service/api.h"
#include "studio/jobs.h"
#include "studio/roles.h"
#include "studio/studio.h"

namespace studio {

namespace {

// Shown after a change that lives only in the form's inputs; nothing reaches the service until
// `save` runs.
constexpr std::string_view draft_updated = "Draft updated. Save changes to publish.";

// {"Rules", "Events"} becomes "Rules, Events", and an empty list gives an empty text.
// `validate_category` refuses a name with a comma, so a new name cannot be mistaken for two in the
// joined text.
std::string join(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

std::string trimmed_text(const InputHandle& input, gui::App& app) { return std::string(core::trim(input_text(input, app))); }

// The form keeps its categories as one text in the "categories" input, so adding or removing a
// single name rewrites the whole text from the new list.
void replace_categories(ServerForm& form, std::vector<std::string> names, gui::App& app) {
    const FormText categories[] = {{"categories", join(names)}};
    create_form_inputs(categories, form.inputs, app);
}

// The four dialogs' submits. Each answers true when it has changed the form and the dialog is done;
// the dialogs that start a job stay open until its answer.

bool submit_dialog(Studio& studio, StudioModal::EntryEditor& editor, gui::Window& window, Studio::Cx& cx) {
    auto& form = studio.form;
    // The form may have changed since the dialog opened, so the id recorded at opening must still
    // match; otherwise the entry would land in another server's draft. The role is checked again
    // for the same reason.
    if (!form || form->draft.id != editor.server_id || !can_edit_content(studio.role_for(editor.server_id))) return false;
    model::Entry entry = editor.inputs.to_entry(cx);
    // Trimming comes before the checks so that the text checked is the text stored. A category of
    // spaces alone becomes empty, which `validate_entry` accepts as no category.
    entry.title = std::string(core::trim(entry.title));
    entry.category = std::string(core::trim(entry.category));
    if (auto message = validate_entry(entry, form_categories(*form, cx))) {
        studio.set_modal_error_text(*message, window, cx);
        return false;
    }
    auto& list = editor.is_update ? form->updates : form->rules;
    // Only a new entry counts against the limit. Replacing one leaves the length as it is, so a
    // full section can still be edited.
    if (!editor.index && list.size() >= max_entries) {
        studio.set_modal_error_text("Maximum 100 entries per section", window, cx);
        return false;
    }
    // Fresh inputs are built from the trimmed entry; storing the dialog's own would bring the
    // untrimmed text back into the form.
    auto inputs = EntryInputs::from_entry(entry, cx);
    if (!editor.index) {
        list.push_back(std::move(inputs));
    } else if (*editor.index < list.size()) {
        list[*editor.index] = std::move(inputs);
    }
    return true;
}

bool submit_dialog(Studio& studio, StudioModal::CategoryEditor& editor, gui::Window& window, Studio::Cx& cx) {
    auto& form = studio.form;
    if (!form || form->draft.id != editor.server_id || !can_edit_content(studio.role_for(editor.server_id))) return false;
    // `validate_category` does not trim, so the name must arrive trimmed: "  " has to become "" to
    // be refused as empty, and " Rules" has to become "Rules" to be found as a duplicate.
    const std::string name = trimmed_text(editor.name, cx);
    auto names = form_categories(*form, cx);
    if (auto message = validate_category(name, names)) {
        studio.set_modal_error_text(*message, window, cx);
        return false;
    }
    names.push_back(name);
    replace_categories(*form, std::move(names), cx);
    return true;
}

bool submit_dialog(Studio& studio, StudioModal::MemberEditor& editor, gui::Window& window, Studio::Cx& cx) {
    const auto& form = studio.form;
    if (!form || form->draft.id != editor.server_id || !can_manage_members(studio.role_for(editor.server_id))) return false;
    std::string user_id = trimmed_text(editor.user_id, cx);
    if (!is_member_id(user_id)) {
        studio.set_modal_error_text("Discord ID must contain 17–20 digits", window, cx);
        return false;
    }
    if (!is_member_role(editor.role)) {
        studio.set_modal_error_text("Choose Admin or Editor", window, cx);
        return false;
    }
    // Set before the job starts: while it holds, `submit_modal` ignores a second submit and
    // `close_modal` leaves the dialog open.
    studio.modal_submitting = true;
    studio.start_member_change(std::move(user_id), editor.role, cx);
    // A change that could not start leaves nothing to close the dialog: keep it usable.
    if (!studio.job) studio.modal_submitting = false;
    window.focus(studio.focus_handle);
    return false;
}

bool submit_dialog(Studio& studio, StudioModal::CreateServer& create, gui::Window& window, Studio::Cx& cx) {
    // The new server does not depend on the form being edited, so there is no draft id to compare
    // and the platform role alone decides.
    if (!studio.is_platform_admin()) return false;
    model::Server server = create.form.to_server(cx);
    if (auto valid = model::validate_server(server); !valid) {
        studio.set_modal_error(valid.error().message(), window, cx);
        return false;
    }
    // The owner is passed to `start_create_server` beside the server, not inside it, so
    // `validate_server` does not cover it and it needs its own check.
    std::string owner = trimmed_text(create.form.input("owner"), cx);
    if (!is_member_id(owner)) {
        studio.set_modal_error_text("Owner Discord ID must contain 17–20 digits", window, cx);
        return false;
    }
    studio.modal_submitting = true;
    studio.start_create_server(std::move(owner), std::move(server), cx);
    window.focus(studio.focus_handle);
    return false;
}

}  // namespace

// ---- Selecting, saving, creating ----

void Studio::select_server(model::Server server, Cx& cx) {
    // Building a new form drops the old inputs along with any unsaved edits. The member list and
    // the pending removal are cleared below because they belonged to the server selected before.
    form = ServerForm::from_server(std::move(server), false, session.user.id, cx);
    tab = StudioTab::Details;
    members = nullptr;
    confirm_remove.reset();
    status = "Edit and save. Switching servers discards unsaved changes.";
}

// Builds the server from the form's current inputs, checks role and content, then lets the role
// choose between two PUT requests. Every early refusal puts its reason in `status` and starts no
// job, except when there is no form at all.
void Studio::save(Cx& cx) {
    if (!form) return;
    model::Server server = form->to_server(cx);
    const std::string role = role_for(server.id);
    if (!can_edit_content(role)) {
        status = "You do not have permission to edit";
        return;
    }
    if (auto valid = model::validate_server(server); !valid) {
        status = valid.error().message();
        return;
    }
    core::Result<std::string> path;
    core::json::Value body = core::json::Value::object();
    // A role that can manage sends the whole server to its own path. Any other role that passed
    // the check above sends to "/content", so its edits to details such as the name or address are
    // not part of the request.
    if (can_manage(role)) {
        path = service::server_path(server.id);
        body = server.to_json_value();
    } else {
        // An editor sends the content alone.
        path = service::server_path(server.id, "/content");
        body["revision"] = server.revision;
        body["categories"] = server.categories;
        auto entries = [](const std::vector<model::Entry>& list) {
            core::json::Value array = core::json::Value::array();
            for (const auto& entry : list) array.push_back(entry.to_json_value());
            return array;
        };
        body["rules"] = entries(server.rules);
        body["updates"] = entries(server.updates);
    }
    // Either branch may have left an error in `path`, so it is tested once here, before the job's
    // capture dereferences it.
    if (!path) {
        status = path.error().message();
        return;
    }
    // The id is moved out only now that the path and body have been built from it. The lambda is
    // mutable because it moves its captures on into `save_job`.
    start_job(short_job_timeout,
              [id = std::move(server.id), path = std::move(*path), body = std::move(body)](JobContext context) mutable {
                  save_job(std::move(context), std::move(id), "PUT", std::move(path), std::move(body));
              },
              cx);
}

void Studio::open_create_server(gui::Window& window, Cx& cx) {
    if (!is_platform_admin()) return;
    core::json::Value fields = core::json::Value::object();
    fields["id"] = "";
    fields["name"] = "";
    fields["category"] = "Roleplay";
    fields["description"] = "";
    fields["address"] = "127.0.0.1:30120";
    fields["accent"] = "F58BC3";
    // The starting values pass through the ordinary JSON reader. They are fixed in the code, so a
    // failure here is a programming error and not something the user could correct.
    auto server = model::Server::from_json_value(fields);
    if (!server) core::fatal("the default server must read as a server");
    open_modal(StudioModal{StudioModal::CreateServer{ServerForm::from_server(std::move(*server), true, session.user.id, cx)}},
               window, cx);
}

// ---- Dialogs ----

void Studio::open_modal(StudioModal dialog, gui::Window& window, Cx&) {
    if (job) return;
    // The focus is taken from `dialog` before the next line moves it into `modal`; in the other
    // order this would read a moved-from value.
    focus_first_field(dialog, focus_handle, window);
    modal = ModalState{std::string(), std::move(dialog)};
    modal_submitting = false;
    language_menu_open = false;
}

void Studio::close_modal(gui::Window& window, Cx&) {
    // A submitted dialog stays until `modal_submitting` is cleared, so an error in the answer
    // still has a dialog to appear in.
    if (modal_submitting) return;
    modal.reset();
    refocus_modal = false;
    window.blur();
}

// No index means a new entry, which starts blank. An existing one is copied into inputs of the
// dialog's own, so closing without submitting leaves the form untouched.
void Studio::open_entry_editor(bool is_update, std::optional<std::size_t> index, gui::Window& window, Cx& cx) {
    if (!form || !can_edit_content(form_role())) return;
    const auto& list = is_update ? form->updates : form->rules;
    model::Entry start;
    if (index && *index < list.size()) start = list[*index].to_entry(cx);
    open_modal(StudioModal{StudioModal::EntryEditor{form->draft.id, is_update, index, EntryInputs::from_entry(start, cx)}},
               window, cx);
}

void Studio::open_category_editor(gui::Window& window, Cx& cx) {
    if (!form || !can_edit_content(form_role())) return;
    open_modal(StudioModal{StudioModal::CategoryEditor{form->draft.id, new_input("", cx)}}, window, cx);
}

void Studio::open_member_editor(std::string user_id, std::string role, gui::Window& window, Cx& cx) {
    if (!form || !can_manage_members(form_role())) return;
    // An empty id opens the dialog for a new member; a filled one marks it as editing that member.
    const bool editing = !user_id.empty();
    open_modal(StudioModal{StudioModal::MemberEditor{form->draft.id, new_input(user_id, cx), std::move(role), editing}},
               window, cx);
}

void Studio::set_modal_error(std::string message, gui::Window& window, Cx&) {
    // Without an open dialog the message is dropped. Otherwise the typed fields are kept and the
    // focus returns to the first of them for correction.
    if (modal) {
        modal->error = std::move(message);
        focus_first_field(modal->modal, focus_handle, window);
    }
}

void Studio::set_modal_error_text(std::string_view message, gui::Window& window, Cx& cx) {
    set_modal_error(std::string(message), window, cx);
}

void Studio::submit_modal(gui::Window& window, Cx& cx) {
    if (modal_submitting || job || !modal) return;
    // The dialog's type picks the `submit_dialog` overload. The entry and category ones can answer
    // true; the member and server ones answer false even after starting their job, so the lines
    // below do not run for them.
    const bool applied =
        std::visit([&](auto& dialog) { return submit_dialog(*this, dialog, window, cx); }, modal->modal.value);
    if (!applied) return;
    // The guard in `close_modal` lets this through, because the overloads that answer true do not
    // set `modal_submitting`.
    close_modal(window, cx);
    status = draft_updated;
}

void Studio::remove_category(std::string name, Cx& cx) {
    if (!form || !can_edit_content(form_role())) return;
    // Removing a name still in use would leave entries with a category that `validate_entry`
    // refuses the next time they are submitted.
    if (category_in_use(form->rules, form->updates, name, cx)) {
        status = "This category is used by an entry";
        return;
    }
    replace_categories(*form, without_category(form_categories(*form, cx), name), cx);
    status = draft_updated;
}

// ---- The dialogs' rules ----

void focus_first_field(const StudioModal& modal, const gui::FocusHandle& fallback, gui::Window& window) {
    // A dialog with no first field gives the focus to the fallback handle.
    const auto first = modal.first_field();
    window.focus(first ? first->read(window.app(), [](const input::TextInput& t, gui::App&) { return t.focus_handle; })
                       : fallback);
}

// Seventeen digits pass and sixteen do not; a sign, a space or a letter anywhere fails. Nothing is
// trimmed here, so callers do that first.
bool is_member_id(std::string_view text) {
    return text.size() >= 17 && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Answers the first rule broken, or nothing when the entry is fine. Lengths count Unicode scalars,
// not bytes, so "é" as a single code point counts once although UTF-8 stores it in two bytes. The
// category must match a listed name exactly, including case.
std::optional<std::string_view> validate_entry(const model::Entry& entry, const std::vector<std::string>& names) {
    if (core::trim(entry.title).empty() || core::count_scalars(entry.title) > 120) {
        return "Title must contain 1–120 characters";
    }
    if (core::count_scalars(entry.body) > 10'000) return "Body must contain at most 10,000 characters";
    if (!entry.category.empty() && std::find(names.begin(), names.end(), entry.category) == names.end()) {
        return "Choose an existing category or leave it empty";
    }
    return std::nullopt;
}

// The order decides the message: with a full list, a name already in it is reported as a duplicate
// and not as one too many.
std::optional<std::string_view> validate_category(std::string_view name, const std::vector<std::string>& names) {
    if (name.empty() || core::count_scalars(name) > 60 || name.find(',') != std::string_view::npos) {
        return "Category must contain 1–60 characters and no commas";
    }
    if (std::find(names.begin(), names.end(), name) != names.end()) return "Duplicate categories";
    if (names.size() >= max_categories) return "Maximum 30 categories";
    return std::nullopt;
}

bool category_in_use(const std::vector<EntryInputs>& rules, const std::vector<EntryInputs>& updates,
                     std::string_view name, gui::App& app) {
    // Compares the live input text exactly, with no trimming or case folding, so "rules" does not
    // count as a use of "Rules".
    auto uses = [&](const EntryInputs& entry) {
        return entry.category.read(app, [&](const input::TextInput& t, gui::App&) { return t.content.view() == name; });
    };
    return std::any_of(rules.begin(), rules.end(), uses) || std::any_of(updates.begin(), updates.end(), uses);
}

// Drops every copy of the name and keeps the order of the rest; a name that is not listed leaves
// the result equal to the input.
std::vector<std::string> without_category(const std::vector<std::string>& names, std::string_view name) {
    std::vector<std::string> kept;
    for (const auto& n : names) {
        if (n != name) kept.push_back(n);
    }
    return kept;
}

}  // namespace studio
