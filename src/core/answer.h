// How an entity keeps a job that answers once: a receiver field that holds a receiver exactly while the
// job runs, filled with a fresh channel when the job starts and emptied when its answer is taken.
#pragma once

#include <concepts>
#include <optional>
#include <utility>
#include <variant>

#include "core/channel.h"
#include "core/error.h"

namespace core {

// A new channel whose receiver goes into `field` (dropping one that was there, whose job's answer is
// then lost) and whose sender is handed back for the job.
template <typename T>
Sender<T> fresh_channel(std::optional<Receiver<T>>& field) {
    auto [tx, rx] = channel<T>();
    field.emplace(std::move(rx));
    return std::move(tx);
}

// The answer waiting on `rx`, or none while the job is still at work. Jobs answer on every path, so a
// channel whose senders are all gone without an answer means the job's thread died: that counts as
// the answer `stopped()`, instead of a job that never ends.
template <typename T, std::invocable Stopped>
std::optional<T> try_answer(Receiver<T>& rx, Stopped stopped) {
    auto got = rx.try_recv();
    if (auto* answer = std::get_if<T>(&got)) return std::move(*answer);
    if (std::get<RecvError>(got) == RecvError::Empty) return std::nullopt;
    return stopped();
}

// For a job that answers a result: a died thread answers "The background task stopped. Reload to
// check the result.".
template <typename T>
std::optional<T> try_answer(Receiver<T>& rx) {
    return try_answer(rx, [] { return T(std::unexpected(task_stopped_error())); });
}

// The same for the receiver in `field`, which is emptied once it has answered.
template <typename T, typename... Stopped>
std::optional<T> take_answer(std::optional<Receiver<T>>& field, Stopped... stopped) {
    if (!field) return std::nullopt;
    auto answer = try_answer(*field, std::move(stopped)...);
    if (answer) field.reset();
    return answer;
}

}  // namespace core
