// The Studio: the server-management entity shown inside the launcher window. It holds the user's
// servers and roles, the form of the server being edited, the open dialog, one background job at a
// time with its time-out, and a pending colour dialog; its 150 ms poll applies what they answer. It
// talks to the launcher only through `StudioEvent`s. Views read these fields and bind the handlers
// below; every change of state happens in a handler or in the poll.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/json.h"
#include "gui/app.h"
#include "gui/element.h"
#include "gui/input.h"
#include "model/records.h"
#include "studio/form.h"
#include "studio/records.h"

namespace gui {
class Window;
}

namespace studio {

struct JobContext;

// The selected page. The tab bar shows them in the order of `tab_order`.
enum class StudioTab : std::uint8_t { Details = 0, Content = 1, Logo = 2, Members = 3, Backgrounds = 4 };
inline constexpr std::array<StudioTab, 5> tab_order = {StudioTab::Details, StudioTab::Content, StudioTab::Logo,
                                                       StudioTab::Backgrounds, StudioTab::Members};

// What the Studio tells the launcher.
enum class StudioEvent : std::uint8_t {
    Closed = 0,          // the user left the Studio
    SessionExpired = 1,  // a Studio request was answered 401
    LanguageChanged = 2, // the user chose another UI language in the Studio
};

// Job time-outs by kind.
inline constexpr std::chrono::seconds short_job_timeout{35};
inline constexpr std::chrono::seconds long_job_timeout{180};
inline constexpr std::chrono::milliseconds poll_period{150};
// Backgrounds a server may have, categories it may name, and rules or updates per section.
inline constexpr std::size_t max_backgrounds = 8;
inline constexpr std::size_t max_categories = 30;
inline constexpr std::size_t max_entries = 100;

class Studio {
public:
    using Cx = gui::Context<Studio>;

    // Builds the state, starts the load job and the poll task.
    Studio(std::string api_url, model::Session session, Cx& cx);

    // ---- State, in declared order ----
    std::string api_url;
    model::Session session;
    core::json::Value user;  // the answer of "/api/me"; null before the first load
    std::vector<model::Server> servers;
    std::optional<ServerForm> form;
    core::json::Value members;  // the members answer of the edited server; null until loaded
    std::optional<std::string> confirm_remove;  // a member whose revocation waits for confirmation
    std::optional<ModalState> modal;
    gui::FocusHandle focus_handle;
    std::optional<ColorPick> color_pick;
    std::optional<core::Receiver<JobMessage>> job;  // present exactly while a job runs
    std::string status;  // English; translated when drawn
    gui::Duration job_timeout = short_job_timeout;
    std::optional<gui::Clock::time_point> job_started;
    StudioTab tab = StudioTab::Details;
    bool modal_submitting = false;  // the open dialog's submit started the running job
    bool refocus_modal = false;     // the next frame focuses the open dialog's first field
    bool language_menu_open = false;

    // Neither a job nor a colour dialog is running.
    bool is_idle() const { return !job && !color_pick; }
    // The user record marks the signed-in user as a platform administrator.
    bool is_platform_admin() const;
    // The signed-in user's role for a server: "owner", "admin", "editor", another text, or empty.
    // A platform administrator is "owner" everywhere.
    std::string role_for(std::string_view server_id) const;

    // ---- Jobs and the poll ----
    void reload(Cx& cx);
    void start_create_server(std::string owner_id, model::Server server, Cx& cx);
    void start_logo_upload(gui::Duration timeout, std::string server_id, std::filesystem::path path, Cx& cx);
    void start_backgrounds_upload(gui::Duration timeout, std::string server_id,
                                  std::vector<std::filesystem::path> paths, Cx& cx);
    // Applies the colour dialog's answer and the job's result.
    void poll_jobs(Cx& cx);
    // Merges a server fetched again after a media change; true when the form's draft differs from it
    // in more than media and revision.
    bool apply_media_result(model::Server server, bool from_backgrounds);

    // ---- Selecting, saving, creating ----
    void select_server(model::Server server, Cx& cx);
    void save(Cx& cx);
    void open_create_server(gui::Window& window, Cx& cx);

    // ---- Dialogs ----
    void open_modal(StudioModal modal, gui::Window& window, Cx& cx);
    void close_modal(gui::Window& window, Cx& cx);
    void open_entry_editor(bool is_update, std::optional<std::size_t> index, gui::Window& window, Cx& cx);
    void open_category_editor(gui::Window& window, Cx& cx);
    void open_member_editor(std::string user_id, std::string role, gui::Window& window, Cx& cx);
    void submit_modal(gui::Window& window, Cx& cx);
    void set_modal_error(std::string message, gui::Window& window, Cx& cx);
    void set_modal_error_text(std::string_view message, gui::Window& window, Cx& cx);
    void remove_category(std::string name, Cx& cx);

    // ---- Logo and backgrounds ----
    void pick_logo(Cx& cx);
    void pick_backgrounds(Cx& cx);
    void on_logo_picked(std::string server_id, gui::PathPromptAnswer answer, Cx& cx);
    void on_backgrounds_picked(std::string server_id, gui::PathPromptAnswer answer, std::size_t free_places, Cx& cx);
    void remove_logo(Cx& cx);
    void load_backgrounds(Cx& cx);
    void remove_background(std::string background_id, Cx& cx);

    // ---- Colours and members ----
    void choose_color(FormKey key, gui::Window& window, Cx& cx);
    void load_members(Cx& cx);
    void start_member_change(std::string user_id, std::optional<std::string> role, Cx& cx);

    // ---- Handlers: what the view's listeners call ----
    void close(gui::Window& window, Cx& cx);
    void on_reload(gui::Window& window, Cx& cx);
    void on_server_row(const model::Server& server, gui::Window& window, Cx& cx);
    void on_create_server(gui::Window& window, Cx& cx);
    void select_tab(std::uint64_t number, gui::Window& window, Cx& cx);
    void toggle_language_menu(bool was_open, gui::Window& window, Cx& cx);
    void close_language_menu(gui::Window& window, Cx& cx);
    void select_language(std::string_view code, gui::Window& window, Cx& cx);
    void on_choose_color(FormKey key, gui::Window& window, Cx& cx);
    void choose_channel(model::UpdateChannel channel, gui::Window& window, Cx& cx);
    void choose_pure_level(std::uint8_t level, gui::Window& window, Cx& cx);
    void on_add_category(gui::Window& window, Cx& cx);
    void on_remove_category(std::string_view name, gui::Window& window, Cx& cx);
    void on_add_entry(bool is_update, gui::Window& window, Cx& cx);
    void on_edit_entry(bool is_update, std::size_t index, gui::Window& window, Cx& cx);
    void delete_entry(bool is_update, std::size_t index, gui::Window& window, Cx& cx);
    void on_upload_logo(gui::Window& window, Cx& cx);
    void on_remove_logo(gui::Window& window, Cx& cx);
    void on_upload_backgrounds(gui::Window& window, Cx& cx);
    void on_remove_background(std::string_view background_id, gui::Window& window, Cx& cx);
    void on_add_member(gui::Window& window, Cx& cx);
    void on_edit_member(std::string_view user_id, std::string_view role, gui::Window& window, Cx& cx);
    void ask_remove_member(std::string_view user_id, gui::Window& window, Cx& cx);
    void confirm_remove_member(gui::Window& window, Cx& cx);
    void cancel_remove_member(gui::Window& window, Cx& cx);
    void on_save(gui::Window& window, Cx& cx);
    void on_modal_cancel(gui::Window& window, Cx& cx);
    void on_modal_submit(gui::Window& window, Cx& cx);
    void choose_entry_category(std::string_view category, gui::Window& window, Cx& cx);
    void choose_member_role(std::string_view role, gui::Window& window, Cx& cx);
    void on_dialog_key_down(const gui::KeyDownEvent& event, gui::Window& window, Cx& cx);

    // The whole Studio screen, rebuilt every frame from the state above.
    gui::AnyElement render(gui::Window& window, Cx& cx);

private:
    // The job start every starter follows: refused while a job runs, else a new channel, the clock,
    // "Working…" and the body on a detached thread with its sender.
    void start_job(gui::Duration timeout, std::move_only_function<void(JobContext)> body, Cx& cx);
    // The two receivers of the poll; each answers whether it changed anything.
    bool poll_color_pick(Cx& cx);
    bool poll_job(Cx& cx);
    bool timed_out(gui::Clock::time_point now) const;
    void apply_job_message(JobMessage message, Cx& cx);
    void apply_color_message(ColorMessage message, Cx& cx);
    // The role of the open form's server, or empty without a form.
    std::string form_role() const;
};

// Creates the Studio entity for the launcher.
gui::Entity<Studio> new_studio_entity(gui::App& app, std::string api_url, model::Session session);

// The status after a background job: changed, updated, or only loaded.
std::string_view background_status_text(bool changed, bool updated);

// The mark shown for a server without a logo: the first character a reader sees in its name
// (ui::first_cluster) in Unicode upper case (which may be longer, "ß" gives "SS"), or "O" for a name
// that shows nothing (empty, blank or zero-width only), as for a server without a name.
std::string name_initial(std::string_view name);

// Two JSON values equal with the keys of every object compared as a map (key order ignored).
bool json_equal_unordered(const core::json::Value& a, const core::json::Value& b);

// A Discord user id: 17 to 20 ASCII digits (the caller trims).
bool is_member_id(std::string_view text);

// Gives the keyboard focus to the dialog's first field, or to `fallback` when it has none.
void focus_first_field(const StudioModal& modal, const gui::FocusHandle& fallback, gui::Window& window);

// The dialogs' checks: the message of the first rule that fails, or none.
std::optional<std::string_view> validate_entry(const model::Entry& entry, const std::vector<std::string>& names);
std::optional<std::string_view> validate_category(std::string_view name, const std::vector<std::string>& names);
// Some rule's or update's category input holds exactly `name` (rules first).
bool category_in_use(const std::vector<EntryInputs>& rules, const std::vector<EntryInputs>& updates,
                     std::string_view name, gui::App& app);
std::vector<std::string> without_category(const std::vector<std::string>& names, std::string_view name);

}  // namespace studio
