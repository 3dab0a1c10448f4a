// The Launcher's 150 ms tick: the one place where the jobs' answers reach the window's state. Each
// step below takes what one receiver or timer has for the Launcher and answers whether anything that
// is drawn changed.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <variant>

#include "core/answer.h"
#include "main/launcher.h"
#include "main/window.h"
#include "ui/names.h"

namespace launcher {

namespace {

constexpr auto refresh_interval = std::chrono::seconds(60);
constexpr auto slide_interval = std::chrono::seconds(6);

bool whole_seconds_passed(gui::Clock::time_point since, gui::Clock::time_point now, std::chrono::seconds interval) {
    return std::chrono::duration_cast<std::chrono::seconds>(now - since) >= interval;
}

std::size_t cached_backgrounds(const model::Server& server) {
    return static_cast<std::size_t>(std::ranges::count_if(
        server.backgrounds, [](const model::BackgroundImage& b) { return b.image_path.has_value(); }));
}

bool poll_update(Launcher& l, Launcher::Cx& cx) {
    auto message = core::take_answer(l.update_rx, [] {
        return UpdateMessage{UpdateMessage::Installed{core::fail("The update task stopped")}};
    });
    if (!message) return false;
    l.installing_update = false;
    if (auto* checked = std::get_if<UpdateMessage::Checked>(&message->message)) {
        if (checked->release) l.update = std::move(*checked->release);
    } else if (auto& installed = std::get<UpdateMessage::Installed>(message->message); installed.outcome) {
        cx.defer(quit_app);
    } else {
        l.status = "Failed: " + installed.outcome.error().message();
    }
    return true;
}

// Starting the fetch changes nothing that is drawn.
void refresh_when_due(Launcher& l, gui::Clock::time_point now, Launcher::Cx& cx) {
    if (l.session && !l.studio && !l.catalog_rx && whole_seconds_passed(l.last_refresh, now, refresh_interval)) {
        l.refresh_servers(cx);
    }
}

bool advance_slideshow(Launcher& l, gui::Clock::time_point now) {
    if (!l.session || l.studio || l.legal || l.selected >= l.servers.size()) return false;
    const model::Server& shown = l.servers[l.selected];
    if (l.slideshow_server != shown.id) {
        l.slideshow_server = shown.id;
        l.slide = 0;
        l.slide_started = now;
        return true;
    }
    const std::size_t count = cached_backgrounds(shown);
    if (count < 2 || !whole_seconds_passed(l.slide_started, now, slide_interval)) return false;
    l.slide = (l.slide + 1) % count;
    l.slide_started = now;
    return true;
}

bool poll_catalog(Launcher& l, Launcher::Cx& cx) {
    auto answer = core::take_answer(l.catalog_rx);
    if (!answer) return false;
    if (!*answer) {
        l.status = "Could not connect to API: " + answer->error().message();
        return true;
    }
    std::vector<model::Server>& servers = **answer;
    auto found = std::ranges::find_if(
        servers, [&](const model::Server& s) { return l.preferences.selected && s.id == *l.preferences.selected; });
    l.selected = found == servers.end() ? 0 : static_cast<std::uint64_t>(found - servers.begin());
    l.servers = std::move(servers);
    l.refresh_statuses(cx);
    l.status = "Server data synced";
    return true;
}

bool poll_sign_in(Launcher& l, Launcher::Cx& cx) {
    auto answer = core::take_answer(l.sign_in_rx);
    if (!answer) return false;
    if (!*answer) {
        l.status = "Sign-in failed: " + answer->error().message();
        return true;
    }
    // The user name is the service's text: it shows as one isolated run inside the sentence.
    l.status = "Welcome " + ui::display_name((*answer)->user.username, (*answer)->user.id);
    l.session = std::move(**answer);
    l.refresh_servers(cx);
    cx.defer(activate_all_windows);
    return true;
}

bool poll_action(Launcher& l) {
    auto answer = core::take_answer(l.action_rx);
    if (!answer) return false;
    if (answer->has_value()) {
        if (std::optional<std::string>& text = **answer) l.status = std::move(*text);
        return true;
    }
    // An open Studio holds the expired token too; after the next sign-in, maybe as someone else, it
    // must not come back.
    if (answer->error().is_session_expired()) l.end_session();
    l.status = "Failed: " + answer->error().message();
    return true;
}

// Answers many times and stays after its job has ended: only a newer run or a sign-out drops it.
bool poll_statuses(Launcher& l) {
    bool changed = false;
    while (l.status_rx) {
        auto got = l.status_rx->try_recv();
        auto* pair = std::get_if<service::StatusMessage>(&got);
        if (!pair) break;
        if (pair->first < l.statuses.size()) {
            l.statuses[pair->first] = std::move(pair->second);
            changed = true;
        }
    }
    return changed;
}

}  // namespace

void Launcher::poll(Cx& cx) {
    const auto now = cx.app().now();
    bool changed = poll_update(*this, cx);
    refresh_when_due(*this, now, cx);
    changed = advance_slideshow(*this, now) || changed;
    changed = poll_catalog(*this, cx) || changed;
    changed = poll_sign_in(*this, cx) || changed;
    changed = poll_action(*this) || changed;
    changed = poll_statuses(*this) || changed;
    if (changed) cx.notify();
}

}  // namespace launcher
