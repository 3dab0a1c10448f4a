// Waiting on the UI thread for the one answer of a prompt: a foreground task that looks for it every
// 50 ms, so that the window goes on meanwhile, and hands it on when it comes.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "core/channel.h"
#include "gui/app.h"

namespace gui {

inline constexpr std::chrono::milliseconds answer_check_period{50};

// Runs `answered(app, answer)` once the answer on `rx` has come, or with none when every sender went
// away without answering. Until then `keep_waiting(app)` is asked at every look; false ends the wait,
// and an answer that comes later is dropped.
template <typename T, typename Answered, typename KeepWaiting>
void await_answer(App& app, core::Receiver<T> rx, Answered answered, KeepWaiting keep_waiting) {
    auto receiver = std::make_shared<core::Receiver<T>>(std::move(rx));
    app.spawn_loop(answer_check_period, [receiver, answered = std::move(answered),
                                         keep_waiting = std::move(keep_waiting)](App& app) mutable {
           auto got = receiver->try_recv();
           if (auto* answer = std::get_if<T>(&got)) {
               answered(app, std::optional<T>(std::move(*answer)));
           } else if (std::get<core::RecvError>(got) == core::RecvError::Empty) {
               return keep_waiting(app);
           } else {
               answered(app, std::optional<T>());
           }
           return false;
       })
        .detach();
}

}  // namespace gui
