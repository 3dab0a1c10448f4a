// A test program built with the test main, for the main's own suite: each test ends in a way that
// the suite reads from outside, with a job still running and a static in use as the program ends.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/jobs.h"

namespace {

// Stands for the tables a job may still be reading: destroying it fails the process.
struct FailsWhenDestroyed {
    ~FailsWhenDestroyed() {
        std::fputs("a static destructor ran\n", stderr);
        std::_Exit(3);
    }
};

void start_a_job_that_outlives_the_test() {
    static FailsWhenDestroyed in_use;
    static std::atomic<unsigned> turns = 0;
    ASSERT_TRUE(core::spawn_job([] {
        for (;;) {
            ++turns;
            std::this_thread::yield();
        }
    }));
}

int* volatile last_allocation = nullptr;

TEST(Probe, Passes) { start_a_job_that_outlives_the_test(); }

TEST(Probe, Fails) {
    start_a_job_that_outlives_the_test();
    ADD_FAILURE() << "the failing probe";
}

TEST(Probe, Leaks) {
    last_allocation = new int[16]{};
    last_allocation = nullptr;
}

}  // namespace
