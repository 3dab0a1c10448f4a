// A Studio in a headless 1240 × 780 window whose state each test sets directly: servers, the user
// record with its roles, an open form, a running job or colour dialog. No job of its own runs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel.h"
#include "core/json.h"
#include "event_log.h"
#include "gui/gui.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "input/actions.h"
#include "language_scope.h"
#include "model/records.h"
#include "studio/studio.h"

namespace studio::testing {

using Json = core::json::Value;

// A server record that passes the validator.
model::Server sample_server(std::string id, std::string name);

// The user record of "/api/me" for a user with these roles ({server id, role} pairs).
Json user_with_roles(std::vector<std::pair<std::string, Json>> roles, bool platform_admin = false);

class StudioView {
public:
    // On the headless platform.
    explicit StudioView(gui::Size size = {1240, 780});
    // Where a Studio that talks to a service finds it, and who is signed in.
    struct Service {
        std::string api_url;
        model::Session session;
    };
    // On an app of the caller's (the Qt platform, for pixels and Qt's own dialogs); with a service,
    // the Studio's own load job runs against it.
    StudioView(gui::App& app, gui::Size size, std::optional<Service> service = std::nullopt);
    ~StudioView();

    gui::App& app() { return *app_; }
    gui::TestApp& test_app() { return *test_; }
    void draw() { window->draw(); }

    // Runs `fn` on the Studio inside an update, then draws the new frame.
    void set(const std::function<void(Studio&, gui::Context<Studio>&)>& fn);
    // The same with the window, for the Studio's methods that take it.
    void act(const std::function<void(Studio&, gui::Window&, gui::Context<Studio>&)>& fn);
    template <typename R>
    R get(const std::function<R(const Studio&)>& fn) {
        return studio->read(*app_, [&](const Studio& s, gui::App&) { return fn(s); });
    }

    // The user, the servers and (when `open` names one) the form of that server, as after a load and
    // a click on its row.
    void load(Json user, std::vector<model::Server> servers, std::optional<std::string> open = std::nullopt);
    // A job that never answers while the test holds it; `finish_job` lets it go.
    void start_job();
    void finish_job();
    void start_colour_dialog();

    bool has(const gui::IdChain& chain) { return gui::has_element(*window, chain); }
    std::string text(const gui::IdChain& chain) { return gui::text_of(*window, chain); }
    // Scrolls the page area until the element is wholly in view, as a user would before clicking it.
    void reveal(const gui::IdChain& chain);
    void click(const gui::IdChain& chain) {
        reveal(chain);
        gui::click(*window, chain);
    }

    std::vector<StudioEvent> events() { return events_of(*log_, *app_); }
    std::optional<gui::Entity<Studio>> studio;
    gui::Window* window = nullptr;

private:
    void open(gui::Size size, std::optional<Service> service);

    std::unique_ptr<gui::TestApp> test_;
    gui::App* app_ = nullptr;
    std::optional<gui::Entity<EventLog>> log_;
    std::optional<core::Sender<JobMessage>> job_sender_;
    std::optional<core::Sender<ColorMessage>> colour_sender_;
};

// Scrolls the Studio's page area until the element is wholly in view, as a user would before
// clicking it; an element outside the page area is left as it is.
void reveal_in_page(gui::Window& window, const gui::IdChain& chain);

using test_support::LanguageScope;

}  // namespace studio::testing
