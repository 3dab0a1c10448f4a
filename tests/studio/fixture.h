// What the Studio suites share: a headless app on the test platform with one window, the test
// service in-process with an owner signed in, the Studio under test, and ways to let its jobs finish
// or to move its clock on.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "event_log.h"
#include "gui/testing.h"
#include "studio/studio.h"
#include "test-service/test_service.h"
#include "test_support.h"

namespace studio::testing {

using Json = core::json::Value;

inline constexpr const char* owner_id = "100000000000000001";
inline constexpr const char* member_id = "200000000000000002";
inline constexpr const char* admin_id = "300000000000000003";

class StudioTest : public ::testing::Test {
public:
    StudioTest() : data_("LOCALAPPDATA", cache_.path().string()) {
        token_ = svc.add_user(owner_id, "Owner");
        member_token_ = svc.add_user(member_id, "Member");
        admin_token_ = svc.add_user(admin_id, "Admin", true);
        window_ = &app.open_window({1240, 780}, [](gui::Window&, gui::App&) { return gui::AnyView{}; });
    }

    // A server stored on the service, owned by `owner_id`.
    Json put_server(const std::string& id, const std::string& name = "City") {
        auto server = test_service::make_server(id, name, "127.0.0.1:30120");
        server["revision"] = 1;
        svc.put_server(server);
        svc.set_owner(id, owner_id);
        return server;
    }

    // Opens the Studio for the user behind `token`; its load job starts at once.
    gui::Entity<Studio> open(const std::string& token, const std::string& user_id, const std::string& name) {
        studio_.emplace(studio::new_studio_entity(app, svc.base_url(), model::Session{token, {user_id, name}}));
        log_.emplace(record_events(app.app(), *studio_));
        return *studio_;
    }
    gui::Entity<Studio> open_as_owner() { return open(token_, owner_id, "Owner"); }

    // Runs `fn(Studio&, Window&, Context&)` as a handler would.
    template <typename F>
    decltype(auto) act(F fn) {
        return studio_->update(app.app(), [&](Studio& s, Studio::Cx& cx) { return fn(s, *window_, cx); });
    }
    template <typename F>
    decltype(auto) read(F fn) {
        return studio_->read(app.app(), [&](const Studio& s, gui::App&) { return fn(s); });
    }

    bool busy() { return read([](const Studio& s) { return s.job.has_value(); }); }
    std::string status() { return read([](const Studio& s) { return s.status; }); }

    // Polls, without moving the clock, until the running job's thread has answered (a real thread
    // against a real service: this waits for work, not for a timer).
    void finish_job() {
        const bool answered = test_support::wait_until(
            [&] {
                act([](Studio& s, gui::Window&, Studio::Cx& cx) { s.poll_jobs(cx); });
                return !busy();
            },
            std::chrono::seconds(30), std::chrono::milliseconds(1));
        if (!answered) ADD_FAILURE() << "the job did not answer";
    }

    // Opens the Studio as the owner, lets it load and selects the server `id`.
    void open_server(const std::string& id, const std::string& token = {}, const std::string& user = owner_id) {
        open(token.empty() ? token_ : token, user, "User");
        finish_job();
        act([&](Studio& s, gui::Window& w, Studio::Cx& cx) {
            for (const auto& server : s.servers) {
                if (server.id == id) return s.on_server_row(server, w, cx);
            }
            ADD_FAILURE() << "no server " << id;
        });
    }

    std::string text(studio::FormKey key) {
        return act([&](Studio& s, gui::Window&, Studio::Cx& cx) { return studio::form_text(*s.form, key, cx); });
    }
    void type(studio::FormKey key, std::string_view value) {
        act([&](Studio& s, gui::Window&, Studio::Cx& cx) {
            const studio::FormText typed[] = {{key, std::string(value)}};
            studio::create_form_inputs(typed, s.form->inputs, cx);
        });
    }
    // Answers the oldest open file prompt with these paths and lets the waiting task hand them over.
    void answer_prompt(std::vector<std::filesystem::path> paths) {
        auto& prompts = app.platform().prompts;
        ASSERT_FALSE(prompts.empty());
        ASSERT_TRUE(prompts.back().answer);
        prompts.back().answer->send(gui::PathPromptAnswer(std::optional(std::move(paths))));
        prompts.back().answer.reset();
        app.advance(std::chrono::milliseconds(100));
    }
    std::filesystem::path image_file(const std::string& name, std::string bytes) {
        const auto path = cache_.path() / name;
        test_support::write_file(path, bytes);
        return path;
    }
    std::vector<studio::StudioEvent> events() { return events_of(*log_, app.app()); }

    test_support::TempDir cache_{"orlo-studio"};
    test_support::ScopedEnv data_;
    test_service::TestService svc;
    gui::TestApp app;
    std::string token_, member_token_, admin_token_;
    gui::Window* window_ = nullptr;
    std::optional<gui::Entity<Studio>> studio_;
    std::optional<gui::Entity<EventLog>> log_;
};

}  // namespace studio::testing
