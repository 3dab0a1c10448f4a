// Building the Launcher: preferences and language, the search box, the API base URL read once, the
// start-up update check and the poll task.
#include "main/launcher.h"

#include <chrono>
#include <utility>

#include "core/answer.h"
#include "core/jobs.h"
#include "i18n/i18n.h"
#include "main/jobs.h"
#include "model/preferences.h"
#include "platform/env.h"

namespace launcher {

const std::string_view default_api_url = ORLO_DEFAULT_API_URL;

namespace {

// An answer can wait in its channel for about this long before the Launcher sees it.
constexpr auto poll_period = std::chrono::milliseconds(150);

}  // namespace

// Only an absent value selects the default; one that is set but empty stays empty. "a//" becomes
// "a", and "/" becomes an empty base.
std::string api_base_from(std::optional<std::string> value) {
    std::string base = value ? std::move(*value) : std::string(default_api_url);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

Launcher::Launcher(Cx& cx) : search_input(input::new_search_input(cx)) {
    // A failed load does not stop the start: the default preferences stay in place and the status
    // line carries the error.
    if (auto loaded = model::load_preferences()) {
        preferences = std::move(*loaded);
        status = "Sign in with Discord to choose a server";
    } else {
        status = "Could not read settings: " + loaded.error().message();
    }
    i18n::detect_language(preferences.language);

    cx.observe(search_input, [](Launcher& self, const gui::Entity<input::TextInput>&, Cx& cx) {
          self.on_search_changed(cx);
      }).detach();

    // This must precede the update check below, which copies api_base into its job.
    api_base = api_base_from(platform::env_var("ORLO_API_URL"));

    // No catalogue job has run yet; starting from now makes the first automatic refresh count from
    // the launch.
    last_refresh = cx.app().now();
    slide_started = last_refresh;

    core::start_job([tx = core::fresh_channel(update_rx), base = api_base]() mutable {
        run_update_check(std::move(tx), std::move(base));
    });

    cx.spawn_timer_loop(poll_period, [](Launcher& self, Cx& cx) { self.poll(cx); }).detach();
}

void Launcher::on_search_changed(Cx& cx) { cx.notify(); }

}  // namespace launcher
