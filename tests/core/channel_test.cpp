/*
 * Exercises the channel through its two ends: what a sender puts in comes out of try_recv in
 * order, and each try_recv gives either a value or a RecvError. The tests turn on lifetime: while
 * a sender exists a drained channel reads Empty, and once the last one is destroyed it reads
 * Disconnected. Moving an end into a short-lived local is how a test destroys it at a chosen
 * moment.
 */
#include "core/channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

template <typename T>
bool is_error(const std::variant<T, core::RecvError>& got, core::RecvError expected) {
    return std::holds_alternative<core::RecvError>(got) && std::get<core::RecvError>(got) == expected;
}

TEST(Channel, DeliversInOrderThenEmptyWhileASenderLives) {
    auto [tx, rx] = core::channel<int>();
    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(tx.send(2));
    EXPECT_EQ(std::get<int>(rx.try_recv()), 1);
    EXPECT_EQ(std::get<int>(rx.try_recv()), 2);
    EXPECT_TRUE(is_error(rx.try_recv(), core::RecvError::Empty));
}

TEST(Channel, DisconnectedOnlyAfterTheLastOfSeveralSendersIsGone) {
    auto [tx, rx] = core::channel<std::string>();
    auto second = std::make_unique<core::Sender<std::string>>(tx);
    auto third = std::make_unique<core::Sender<std::string>>(*second);
    { auto consumed = std::move(tx); }
    EXPECT_TRUE(is_error(rx.try_recv(), core::RecvError::Empty));
    third.reset();
    // The sender held by second keeps the channel open, so dropping third changes nothing.
    EXPECT_TRUE(is_error(rx.try_recv(), core::RecvError::Empty));
    second->send("last words");
    second.reset();
    // A message sent before the disconnection is still delivered first.
    EXPECT_EQ(std::get<std::string>(rx.try_recv()), "last words");
    EXPECT_TRUE(is_error(rx.try_recv(), core::RecvError::Disconnected));
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
    auto [tx, rx] = core::channel<std::shared_ptr<int>>();
    auto payload = std::make_shared<int>(7);
    { auto dropped = std::move(rx); }
    EXPECT_FALSE(tx.send(payload));
    // The refused value is not kept alive by the channel.
    EXPECT_EQ(payload.use_count(), 1);
}

TEST(Channel, ManyProducersOnThreadsLoseNothing) {
    auto [tx, rx] = core::channel<int>();
    constexpr int producers = 8, each = 500;
    {
        // jthread joins in its destructor, so leaving this block waits for the producers to end.
        std::vector<std::jthread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([sender = tx, p] {
                // Gives each producer its own range, so all 4000 values differ: p = 3 and i = 7
                // sends 1507.
                for (int i = 0; i < each; ++i) sender.send(p * each + i);
            });
        }
    }
    { auto consumed = std::move(tx); }
    std::vector<bool> seen(producers * each, false);
    int count = 0;
    for (;;) {
        auto got = rx.try_recv();
        if (is_error(got, core::RecvError::Disconnected)) break;
        // The senders are gone by now, so only a value or Disconnected may come. ASSERT also stops
        // the test before std::get<int> would throw on an error.
        ASSERT_FALSE(is_error(got, core::RecvError::Empty));
        const int value = std::get<int>(got);
        EXPECT_FALSE(seen[value]);
        seen[value] = true;
        ++count;
    }
    EXPECT_EQ(count, producers * each);
}

}  // namespace
