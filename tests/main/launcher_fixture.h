// A Launcher in a window of the given app (headless or Qt), with its data folder in a temporary
// folder and no service, and the demo cities the view tests and the screenshots show.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/channel.h"
#include "gui/gui.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "language_scope.h"
#include "main/launcher.h"
#include "model/records.h"
#include "service/status.h"
#include "test_support.h"

namespace launcher::testing {

inline model::Server city(std::string id, std::string name, std::string category, std::string accent) {
    model::Server server;
    server.id = std::move(id);
    server.name = std::move(name);
    server.category = std::move(category);
    server.accent = std::move(accent);
    server.address = "127.0.0.1:30120";
    server.description = "A rain-soaked port city where every deal has a price.";
    server.discord_url = "https://discord.gg/orlo";
    server.rules = {{"Be respectful", "Treat every player with respect.", "General"},
                    {"No random violence", "Every fight needs a story.", "Crime"}};
    server.updates = {{"Welcome", server.name + " is open.", ""}};
    return server;
}

// Three cities: one with a logo and three cached backgrounds, one without a logo (initials), and
// one whose status probe fails. Image paths lie under `images` (the files are the caller's).
inline std::vector<model::Server> demo_cities(const std::filesystem::path& images = "/nonexistent") {
    auto neon = city("neon-harbour", "Neon Harbour", "Roleplay", "F58BC3");
    neon.theme.subtitle = "Welcome to Neon Harbour";
    neon.logo_path = images / "neon-logo.png";
    for (int b = 1; b <= 3; ++b)
        neon.backgrounds.push_back({"bg-" + std::to_string(b), "https://example.invalid/bg", images / ("neon-bg-" + std::to_string(b) + ".png")});
    auto sunset = city("sunset-valley", "Sunset Valley", "Roleplay", "F5B971");
    sunset.description = "Small-town life, long drives and desert sunsets.";
    sunset.theme.background = "3A2212";
    auto north = city("northwind", "Northwind", "Serious RP", "7FC8F5");
    north.description = "A quiet mountain town. Currently under maintenance.";
    north.theme.background = "0F2233";
    north.updates.clear();
    return {neon, sunset, north};
}

inline std::vector<service::ServerStatus> demo_statuses() {
    using service::ServerStatus;
    return {{ServerStatus::Online{37, 64, 42}}, {ServerStatus::Online{12, 128, 85}}, {ServerStatus::Unavailable{"HTTP 503"}}};
}

inline model::Session demo_session() { return {"token-1", {"100000000000000001", "Demo Player"}}; }

// A receiver standing for a job that is still running.
template <typename T>
std::optional<core::Receiver<T>> running() {
    auto [tx, rx] = core::channel<T>();
    static std::vector<core::Sender<T>> keep;  // the job never answers while the test runs
    keep.push_back(std::move(tx));
    return std::move(rx);
}

using test_support::LanguageScope;

// The Launcher as the window opens it, its data folder empty and without a service to talk to (the
// start-up update check fails at once and is not shown); `setup` then puts it into a state.
template <typename TestAppT>
struct LauncherWindow {
    test_support::TempDir data;
    test_support::ScopedEnv data_env{"LOCALAPPDATA", data.path().string()};
    test_support::ScopedEnv api_env{"ORLO_API_URL", ""};
    TestAppT t;
    std::optional<gui::Entity<Launcher>> launcher;
    gui::Window* window = nullptr;

    explicit LauncherWindow(const std::function<void(Launcher&)>& setup, gui::Size size = {1240, 780}) {
        std::filesystem::create_directories(data.path() / "OrloLauncher");
        launcher = t.app().template new_entity<Launcher>([&](Launcher::Cx& cx) {
            Launcher l(cx);
            setup(l);
            return l;
        });
        window = &t.open_view(size, *launcher);
    }
    // Changes the state as a poll would, and draws the next frame.
    void change(const std::function<void(Launcher&)>& fn) {
        launcher->update(t.app(), [&](Launcher& l, Launcher::Cx& cx) {
            fn(l);
            cx.notify();
        });
        window->draw();
    }
    // Changes the state without a new frame: what the window shows is the frame drawn before.
    void change_behind_the_frame(const std::function<void(Launcher&)>& fn) {
        launcher->update(t.app(), [&](Launcher& l, Launcher::Cx&) { fn(l); });
    }
    template <typename F>
    auto read(F fn) {
        return launcher->read(t.app(), [&](const Launcher& l, gui::App&) { return fn(l); });
    }
    std::filesystem::path preferences_file() const { return data.path() / "OrloLauncher" / "preferences.json"; }
};

// The Launcher's window on the headless platform, as the view suites open it.
using WindowFixture = LauncherWindow<gui::TestApp>;

// The Launcher's window after the poll took a sign-in answer for `user`, as the program takes it: the
// welcome in the status line and the catalogue it then asks for still loading.
inline void welcome(WindowFixture& f, const model::User& user) {
    f.change([&](Launcher& l) {
        auto [tx, rx] = core::channel<SignInResult>();
        (void)tx.send(model::Session{"token-1", user});
        l.sign_in_rx.emplace(std::move(rx));
    });
    f.launcher->update(f.t.app(), [](Launcher& l, Launcher::Cx& cx) { l.poll(cx); });
    f.change([](Launcher& l) { l.catalog_rx = running<CatalogResult>(); });
}

inline void sign_in_with_demo_cities(Launcher& l) {
    l.session = demo_session();
    l.servers = demo_cities();
    l.statuses = demo_statuses();
    l.status = "Server data synced";
}

}  // namespace launcher::testing
