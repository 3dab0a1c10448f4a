// Job threads. Everything that blocks runs on a detached job thread that owns copies of its inputs
// and a sender; fan-outs inside a job run on scoped threads that are all joined before they return.
// Since detached jobs are never joined, a process that starts them ends through `end_process`.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "core/error.h"

namespace core {

// Starts `job` on a detached thread. An exception escaping the job ends only that job: its captures,
// and so its sender, are dropped, and the receiver sees Disconnected. Fails when no thread can be made
// (the job is then dropped the same way).
Status spawn_job(std::move_only_function<void()> job);

// Flushes what was printed and ends the process with `code` without running static destructors or
// exit handlers: a job may still be inside a process-wide table (translations, legal documents) or
// the HTTP library, which those would pull from under it.
[[noreturn]] void end_process(int code);

// `spawn_job` for a job the program cannot do without: a thread that cannot be made stops the program
// with "failed to spawn thread".
void start_job(std::move_only_function<void()> job);

// Runs `work(i)` for every i in [0, count) on its own thread and joins them all before returning the
// answers in index order. A worker that throws, or that could not be started, answers
// `task_stopped_error()`.
template <typename T, typename Work>
std::vector<Result<T>> run_batch(std::size_t count, Work work) {
    std::vector<std::optional<Result<T>>> answers(count);
    {
        std::vector<std::jthread> workers;
        workers.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            try {
                workers.emplace_back([&answers, &work, i]() noexcept {
                    try {
                        answers[i].emplace(work(i));
                    } catch (...) {
                        answers[i].reset();
                    }
                });
            } catch (...) {
                // No thread for this item: it stays unanswered and counts as stopped.
            }
        }
    }  // jthreads join here
    std::vector<Result<T>> results;
    results.reserve(count);
    for (auto& answer : answers) {
        results.push_back(answer ? std::move(*answer) : Result<T>(std::unexpected(task_stopped_error())));
    }
    return results;
}

}  // namespace core
