// The Launcher's 150 ms tick: the one place where the jobs' answers reach the window's state.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <variant>

#include "main/launcher.h"
#include "main/window.h"

namespace launcher {

namespace {

constexpr auto refresh_interval = std::chrono::seconds(60);
constexpr auto slide_interval = std::chrono::seconds(6);

bool whole_seconds_passed(gui::Clock::time_point since, gui::Clock::time_point now, std::chrono::seconds interval) {
    return std::chrono::duration_cast<std::chrono::seconds>(now - since) >= interval;
}

// The single answer waiting on a one-answer receiver. The jobs send on every path, so a channel
// that went quiet without an answer means the job thread died: that ends the job as an error,
// instead of leaving its action blocked for good.
template <typename T>
std::optional<T> take_answer(std::optional<core::Receiver<T>>& rx) {
    if (!rx) return std::nullopt;
    auto got = rx->try_recv();
    if (auto* error = std::get_if<core::RecvError>(&got); error && *error == core::RecvError::Empty) {
        return std::nullopt;
    }
    rx.reset();
    if (auto* value = std::get_if<T>(&got)) return std::move(*value);
    return T(std::unexpected(core::task_stopped_error()));
}

std::optional<UpdateMessage> take_update(std::optional<core::Receiver<UpdateMessage>>& rx) {
    if (!rx) return std::nullopt;
    auto got = rx->try_recv();
    if (auto* value = std::get_if<UpdateMessage>(&got)) {
        rx.reset();
        return std::move(*value);
    }
    if (std::get<core::RecvError>(got) == core::RecvError::Empty) return std::nullopt;
    rx.reset();
    return UpdateMessage{UpdateMessage::Installed{core::fail("The update task stopped")}};
}

std::size_t cached_backgrounds(const model::Server& server) {
    return static_cast<std::size_t>(std::ranges::count_if(
        server.backgrounds, [](const model::BackgroundImage& b) { return b.image_path.has_value(); }));
}

}  // namespace

void Launcher::poll(Cx& cx) {
    const auto now = cx.app().now();
    bool changed = false;

    if (auto message = take_update(update_rx)) {
        installing_update = false;
        changed = true;
        if (auto* checked = std::get_if<UpdateMessage::Checked>(&message->message)) {
            if (checked->release) update = std::move(*checked->release);
        } else {
            auto& installed = std::get<UpdateMessage::Installed>(message->message);
            if (installed.outcome) cx.defer(quit_app);
            else status = "Failed: " + installed.outcome.error().message();
        }
    }

    if (session && !studio && !catalog_rx && whole_seconds_passed(last_refresh, now, refresh_interval)) {
        refresh_servers(cx);
    }

    if (session && !studio && !legal && selected < servers.size()) {
        const model::Server& shown = servers[selected];
        const std::size_t count = cached_backgrounds(shown);
        if (slideshow_server != shown.id) {
            slideshow_server = shown.id;
            slide = 0;
            slide_started = now;
            changed = true;
        } else if (count >= 2 && whole_seconds_passed(slide_started, now, slide_interval)) {
            slide = (slide + 1) % count;
            slide_started = now;
            changed = true;
        }
    }

    if (auto answer = take_answer(catalog_rx)) {
        changed = true;
        if (!*answer) {
            status = "Could not connect to API: " + answer->error().message();
        } else {
            auto found = std::ranges::find_if(
                **answer, [&](const model::Server& s) { return preferences.selected && s.id == *preferences.selected; });
            selected = found == (*answer)->end() ? 0 : static_cast<std::uint64_t>(found - (*answer)->begin());
            servers = std::move(**answer);
            refresh_statuses(cx);
            status = "Server data synced";
        }
    }

    if (auto answer = take_answer(sign_in_rx)) {
        changed = true;
        if (!*answer) {
            status = "Sign-in failed: " + answer->error().message();
        } else {
            status = "Welcome " + (*answer)->user.username;
            session = std::move(**answer);
            refresh_servers(cx);
            cx.defer(activate_all_windows);
        }
    }

    if (auto answer = take_answer(action_rx)) {
        changed = true;
        if (*answer) {
            status = std::move(**answer);
        } else {
            if (answer->error().is_session_expired()) {
                session.reset();
                content.reset();
                servers.clear();
                statuses.clear();
                catalog_rx.reset();
                status_rx.reset();
            }
            status = "Failed: " + answer->error().message();
        }
    }

    // Answers many times and stays after its job has ended: only a newer run or a sign-out drops it.
    while (status_rx) {
        auto got = status_rx->try_recv();
        auto* pair = std::get_if<service::StatusMessage>(&got);
        if (!pair) break;
        if (pair->first < statuses.size()) {
            statuses[pair->first] = std::move(pair->second);
            changed = true;
        }
    }

    if (changed) cx.notify();
}

}  // namespace launcher
