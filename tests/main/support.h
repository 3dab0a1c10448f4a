// What the Launcher suites share: a Launcher on the headless platform with its manual clock, a data
// folder of its own, the test service as its API, and a browser stand-in.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/channel.h"
#include "gui/testing.h"
#include "main/launcher.h"
#include "service/fixture.h"
#include "test-service/test_service.h"
#include "test_support.h"

namespace launcher::testing {

using launcher::Launcher;
using namespace std::chrono_literals;

inline constexpr auto tick = std::chrono::milliseconds(150);

// A real Studio for the rules that only ask whether one is open. It talks to an address where nothing
// listens, and its first load has already failed, so no job of it outlives the test.
gui::Entity<studio::Studio> real_studio(gui::App& app);

// A Server record as the catalogue gives it, with `cached` of its backgrounds already in the cache.
model::Server server(std::string id, std::size_t backgrounds = 0, std::size_t cached = 0);

class LauncherTest : public ::testing::Test {
protected:
    LauncherTest();
    ~LauncherTest() override;

    // Builds the Launcher (as the window opening does) with the environment set up so far.
    void start();
    gui::App& app() { return test_app.app(); }
    gui::TestPlatform& platform() { return test_app.platform(); }

    // Runs `fn(Launcher&, Cx&)` as an update of the Launcher.
    template <typename F>
    decltype(auto) with(F&& fn) {
        return launcher->update(app(), std::forward<F>(fn));
    }
    // A copy of something read from the Launcher.
    template <typename F>
    auto read(F&& fn) {
        return launcher->read(app(), [&](const Launcher& l, gui::App&) { return fn(l); });
    }

    // One 150 ms step of the manual clock: the poll runs once.
    void next_tick() { test_app.advance(tick); }
    // Polls until `done` holds, giving the job threads the real time their requests need; the manual
    // clock stands still meanwhile, so no timed rule fires. False when it never holds.
    bool poll_until(const std::function<bool(const Launcher&)>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Polls until no single-answer job of the Launcher is running.
    bool settle();

    // Signs in without the browser: a user of the service and its token as the session.
    model::Session sign_in_directly(std::string user_id = "100000000000000001", std::string name = "Ada");

    test_support::TempDir local{"orlo-launcher"};
    test_support::ScopedEnv local_env{"LOCALAPPDATA", local.path().string()};
    test_service::TestService service;
    test_support::ScopedEnv api_env{"ORLO_API_URL", service.base_url()};
    service_test::BrowserStandIn browser;
    gui::TestApp test_app;
    std::optional<gui::Entity<Launcher>> launcher;
};

// Puts a receiver of a channel the test holds the sender of into one of the Launcher's fields.
template <typename T>
core::Sender<T> fake_job(std::optional<core::Receiver<T>>& field) {
    auto [tx, rx] = core::channel<T>();
    field.emplace(std::move(rx));
    return std::move(tx);
}

// The same for a job that already ended without sending anything.
template <typename T>
void dead_job(std::optional<core::Receiver<T>>& field) {
    auto [tx, rx] = core::channel<T>();
    field.emplace(std::move(rx));
}

}  // namespace launcher::testing
