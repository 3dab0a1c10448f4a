/*
 * Runs work on background threads and checks how its outcome reaches the caller. A spawned job
 * reports through a channel whose only sender it owns, so a result arrives as a message and a job
 * that dies shows up as a disconnection. run_batch instead waits for its workers and returns one
 * Result per index. The last test ends a child process while a job is still reading static data.
 */
#include "core/jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/channel.h"

namespace {

using namespace std::chrono_literals;

// Waits (bounded) for the job's single message or the disconnection.
template <typename T>
std::variant<T, core::RecvError> wait_for_answer(core::Receiver<T>& rx) {
    // 500 polls 10 ms apart give a job about 5 seconds before Empty is returned as a timeout.
    for (int i = 0; i < 500; ++i) {
        auto got = rx.try_recv();
        if (!std::holds_alternative<core::RecvError>(got) || std::get<core::RecvError>(got) != core::RecvError::Empty)
            return got;
        std::this_thread::sleep_for(10ms);
    }
    return core::RecvError::Empty;
}

TEST(SpawnJob, DeliversTheJobsResult) {
    auto [tx, rx] = core::channel<int>();
    ASSERT_TRUE(core::spawn_job([tx = std::move(tx)] { tx.send(42); }));
    auto got = wait_for_answer(rx);
    ASSERT_TRUE(std::holds_alternative<int>(got));
    EXPECT_EQ(std::get<int>(got), 42);
}

TEST(SpawnJob, AThrowingJobIsSeenAsDisconnectedAndTheProcessSurvives) {
    auto [tx, rx] = core::channel<int>();
    // The sender is moved, not copied: one left behind in the test would keep the channel open and
    // hide the dead job behind Empty.
    ASSERT_TRUE(core::spawn_job([tx = std::move(tx)] {
        throw std::runtime_error("job failed");
        tx.send(1);
    }));
    auto got = wait_for_answer(rx);
    ASSERT_TRUE(std::holds_alternative<core::RecvError>(got));
    EXPECT_EQ(std::get<core::RecvError>(got), core::RecvError::Disconnected);
}

TEST(RunBatch, AnswersInIndexOrderAfterJoiningEveryWorker) {
    std::atomic<int> finished = 0;
    auto results = core::run_batch<int>(8, [&](std::size_t i) -> core::Result<int> {
        // Item 0 sleeps 8 ms and item 7 only 1 ms, so the finishing order tends to run against the
        // index order.
        std::this_thread::sleep_for(std::chrono::milliseconds(8 - i));
        ++finished;
        if (i == 3) return core::fail("item 3 failed");
        return static_cast<int>(i * 10);
    });
    EXPECT_EQ(finished.load(), 8);  // every worker ended before run_batch returned
    ASSERT_EQ(results.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        if (i == 3) {
            ASSERT_FALSE(results[i]);
            EXPECT_EQ(results[i].error().message(), "item 3 failed");
        } else {
            ASSERT_TRUE(results[i]);
            EXPECT_EQ(*results[i], static_cast<int>(i * 10));
        }
    }
}

TEST(RunBatch, AWorkerThatThrowsBecomesTaskStopped) {
    auto results = core::run_batch<int>(3, [](std::size_t i) -> core::Result<int> {
        // The exception stays with its own index; items 0 and 2 keep their results.
        if (i == 1) throw std::bad_alloc();
        return 1;
    });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0]);
    ASSERT_FALSE(results[1]);
    EXPECT_EQ(results[1].error().message(), "The background task stopped. Reload to check the result.");
    EXPECT_TRUE(results[2]);
}

TEST(RunBatch, NoItemsNoThreads) { EXPECT_TRUE((core::run_batch<int>(0, [](std::size_t) { return core::Result<int>(1); }).empty())); }

// A static whose destructor would make the process fail, standing for the tables a job may be using.
struct StaticInUse {
    ~StaticInUse() { std::abort(); }
};

[[noreturn]] void end_while_a_job_reads_a_table() {
    // Function-local statics are built on the first call, which happens in the death test's child,
    // so the aborting destructor is not registered in the test process itself.
    static StaticInUse in_use;
    static const std::map<std::string, std::string> table = {{"Play", "Play"}};
    static std::atomic<std::size_t> reads = 0;
    (void)core::spawn_job([] {
        // Never finishes, so the job is still using the table when the process ends.
        for (;;) reads += table.count("Play");
    });
    // No flush follows here; that is left to end_process.
    std::clog << "printed before the end";
    core::end_process(0);
}

TEST(EndProcessDeathTest, EndsWithoutStaticDestructorsAfterFlushing) {
    // Exit code 0 rules out the abort, and the pattern is matched against the child's stderr,
    // where clog writes.
    EXPECT_EXIT(end_while_a_job_reads_a_table(), ::testing::ExitedWithCode(0), "printed before the end");
}

}  // namespace
