// The Launcher: the entity behind the whole main window. It holds the catalogue, the session, the
// preferences, the status line and the receivers of the background jobs; its actions start jobs and
// its 150 ms poll applies what they answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "gui/app.h"
#include "gui/element.h"
#include "input/text_input.h"
#include "legal/legal.h"
#include "model/records.h"
#include "service/status.h"

namespace gui {
class Window;
}

// The Studio is drawn inside the main window; the Launcher only holds its handle.
namespace studio {
class Studio;
enum class StudioEvent : std::uint8_t;
}

namespace launcher {

// Which list the content overlay shows.
enum class ContentPage : std::uint8_t { Rules = 0, Updates = 1 };

// Which document the legal dialog shows.
using legal::LegalKind;

// What the update jobs answer: the start-up check, or the install the user asked for.
struct UpdateMessage {
    // A newer release, none, or the check's error.
    struct Checked {
        core::Result<std::optional<model::Release>> release;
    };
    // Success once the installer has been started, or the error.
    struct Installed {
        core::Status outcome;
    };
    std::variant<Checked, Installed> message;
};

// The answers on the receivers below, one type per channel.
using CatalogResult = core::Result<std::vector<model::Server>>;
using SignInResult = core::Result<model::Session>;
// An action job answers the text for the status line, or none when it has nothing to say.
using ActionResult = core::Result<std::optional<std::string>>;

// The only id an open header dropdown can have.
inline constexpr std::string_view header_language_menu = "header-language";

class Launcher {
public:
    using Cx = gui::Context<Launcher>;

    // Builds the window's initial state: preferences, UI language, search box, API base URL, clocks,
    // the start-up update check and the poll task. Runs once, inside the opening of the main window.
    explicit Launcher(Cx& cx);

    // Actions. Each checks its guards, copies what its job needs, starts the job and returns at once;
    // a guard that does not hold makes it do nothing. None asks for a redraw: their callers do.
    void refresh_servers(Cx& cx);
    void refresh_statuses(Cx& cx);
    void sign_in(Cx& cx);
    void play(Cx& cx);
    void open_server_invite(Cx& cx);
    void install_update(Cx& cx);
    void sign_out(Cx& cx);
    // Back to the signed-out state: the Studio, the content overlay, the servers with their statuses
    // and the catalogue and status jobs dropped. Answers the session that ended, if there was one.
    std::optional<model::Session> end_session();

    // The 150 ms tick that applies the jobs' answers, the automatic refresh and the slideshow.
    void poll(Cx& cx);

    void on_search_changed(Cx& cx);

    // The Studio: opened in place of the signed-in layout, heard only through its events.
    void open_studio(Cx& cx);
    gui::Subscription subscribe_studio(const gui::Entity<studio::Studio>& opened, Cx& cx);
    void on_studio_event(studio::StudioEvent event, Cx& cx);

    // What the main window's clicks and presses do; each ends by asking for a redraw.
    void choose_language(std::string_view code, Cx& cx);
    void open_legal(LegalKind kind, Cx& cx);
    void close_legal(Cx& cx);
    void on_install_launcher_update(Cx& cx);
    void on_server_discord(Cx& cx);
    void on_discord_sign_in(Cx& cx);
    void on_empty_retry(Cx& cx);
    void on_manage_servers(Cx& cx);
    void on_sign_out(Cx& cx);
    // `id` is the id of the server at `position` when the card was drawn; a catalogue that arrived
    // since may have put another server there, and then the click is ignored.
    void select_server(std::uint64_t position, std::string_view id, Cx& cx);
    void toggle_favorites_filter(Cx& cx);
    // `shown` and `count` are the slide and the number of cached backgrounds the arrows were drawn with.
    void previous_background(std::uint64_t shown, std::uint64_t count, Cx& cx);
    void next_background(std::uint64_t shown, std::uint64_t count, Cx& cx);
    void on_play(Cx& cx);
    void toggle_favorite(Cx& cx);
    void show_rules(Cx& cx);
    void show_updates(Cx& cx);
    void close_content(Cx& cx);
    void toggle_menu(std::string_view menu, bool was_open, Cx& cx);
    void close_menu(Cx& cx);

    // The main window's element tree, rebuilt every frame from the fields below.
    gui::AnyElement render(gui::Window& window, Cx& cx);

    std::vector<model::Server> servers;
    model::Preferences preferences;
    // One entry per entry of `servers`, same positions.
    std::vector<service::ServerStatus> statuses;
    std::optional<core::Receiver<service::StatusMessage>> status_rx;
    // The status line, in English; translated when drawn.
    std::string status;
    // The service API base URL, without trailing "/".
    std::string api_base;
    std::optional<core::Receiver<CatalogResult>> catalog_rx;
    std::optional<core::Receiver<SignInResult>> sign_in_rx;
    // Shared by the play, invite and sign-out jobs.
    std::optional<core::Receiver<ActionResult>> action_rx;
    // Memory only: every start begins signed out.
    std::optional<model::Session> session;
    std::optional<gui::Entity<studio::Studio>> studio;
    gui::Entity<input::TextInput> search_input;
    // The server whose background slideshow `slide` belongs to.
    std::optional<std::string> slideshow_server;
    std::optional<core::Receiver<UpdateMessage>> update_rx;
    // A newer version of the launcher, when the check found one.
    std::optional<model::Release> update;
    // May lie outside `servers`: every reader checks it first.
    std::uint64_t selected = 0;
    // When the last catalogue job was started.
    gui::Clock::time_point last_refresh;
    gui::Clock::time_point slide_started;
    std::optional<std::string_view> open_menu;
    std::uint64_t slide = 0;
    bool favorites_only = false;
    bool installing_update = false;
    std::optional<ContentPage> content;
    std::optional<LegalKind> legal;

private:
    // Saves the preferences; a failed save keeps the change in memory and says so in the status line.
    void save_preferences();
};

// The program's fixed default service origin, used when ORLO_API_URL is unset.
extern const std::string_view default_api_url;

// The API base URL from the value of ORLO_API_URL (none when unset or not valid Unicode): that value
// or the built-in default, with every trailing "/" removed and nothing else changed.
std::string api_base_from(std::optional<std::string> value);

}  // namespace launcher
