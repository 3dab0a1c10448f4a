// core::spawn_job: detached job threads that never take the process down, and the end of a process
// that may still be running some.
#include "core/jobs.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <system_error>

namespace core {

Status spawn_job(std::move_only_function<void()> job) {
    auto owned = std::make_unique<std::move_only_function<void()>>(std::move(job));
    try {
        std::thread([owned = std::move(owned)]() mutable noexcept {
            try {
                (*owned)();
            } catch (...) {
                // The job's captures go with it below; its receiver then reads Disconnected.
            }
            owned.reset();
        }).detach();
    } catch (const std::system_error&) {
        return fail("Could not start a background task");
    }
    return {};
}

void end_process(int code) {
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // Not quick_exit: the C runtime of the Windows build has none, and no at_quick_exit handler is
    // registered here to make a difference.
    std::_Exit(code);
}

void start_job(std::move_only_function<void()> job) {
    if (!spawn_job(std::move(job))) fatal("failed to spawn thread");
}

}  // namespace core
