// The entity rules: counted and weak handles, the exclusive update lease, effects delivered after the
// outermost update, subscriptions and timer tasks that end with their entities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/testing.h"

namespace {

using namespace std::chrono_literals;

// Declaring the move constructor removes the implicit copies, so a Counter can only be moved and
// the `freed` pointer is never duplicated on the way into its entity.
struct Counter {
    int value = 0;
    std::vector<std::string>* log = nullptr;
    // Points at a flag in the test, which has to outlive the value; null means that nothing is
    // reported.
    bool* freed = nullptr;

    Counter() = default;
    Counter(int v, std::vector<std::string>* l, bool* f) : value(v), log(l), freed(f) {}
    // Only the entity's own value reports being freed, not the temporaries it was moved from.
    Counter(Counter&& o) noexcept : value(o.value), log(o.log), freed(std::exchange(o.freed, nullptr)) {}
    ~Counter() {
        if (freed) *freed = true;
    }
};

// The handle is optional so that a holder can let go of it while the holder itself lives on.
struct Holder {
    std::optional<gui::Entity<Counter>> held;
};

// Subscribers choose events by type, so this struct is both the key given to subscribe and the
// payload.
struct Changed {
    int value;
};

TEST(Entities, WeakHandleAnswersEntityReleasedOnceTheLastCountedHandleIsGone) {
    gui::TestApp t;
    bool freed = false;
    std::optional<gui::Entity<Counter>> strong =
        t.app().new_entity<Counter>([&](gui::Context<Counter>&) { return Counter{1, nullptr, &freed}; });
    gui::WeakEntity<Counter> weak = strong->downgrade();
    // Now two handles count. The reset below leaves one, and moving `copy` into a local whose
    // block ends at once gives up the last.
    auto copy = *strong;
    strong.reset();
    EXPECT_FALSE(freed) << "a copy still counts";
    ASSERT_TRUE(weak.update(t, [](Counter& c, gui::Context<Counter>&) { return c.value; }).has_value());
    { auto drop = std::move(copy); }
    EXPECT_TRUE(freed);
    // With the value gone the callback must not run; the caller gets an error instead.
    auto result = weak.update(t, [](Counter& c, gui::Context<Counter>&) { return c.value; });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "entity released");
    EXPECT_FALSE(weak.upgrade().has_value());
}

TEST(Entities, AnEntityHeldOnlyByAnotherIsFreedWithIt) {
    gui::TestApp t;
    bool inner_freed = false;
    auto inner = t.app().new_entity<Counter>([&](auto&) { return Counter{0, nullptr, &inner_freed}; });
    auto weak_inner = inner.downgrade();
    // The lambda copies `inner`, so the test and the holder each have a counted handle until the
    // test gives up its own.
    std::optional<gui::Entity<Holder>> outer = t.app().new_entity<Holder>([&](auto&) { return Holder{inner}; });
    { auto drop = std::move(inner); }
    // The handle from upgrade() is a temporary that goes at the end of the statement, so this
    // check does not itself keep the entity alive.
    EXPECT_TRUE(weak_inner.upgrade().has_value());
    outer.reset();
    EXPECT_TRUE(inner_freed);
    EXPECT_FALSE(weak_inner.upgrade().has_value());
}

TEST(Entities, DroppingTheLastHandleDuringItsOwnUpdateFreesItAfterTheUpdate) {
    gui::TestApp t;
    bool freed = false;
    auto inner = t.app().new_entity<Counter>([&](auto&) { return Counter{0, nullptr, &freed}; });
    // Moved, not copied: the holder must own the only counted handle, or the reset below would
    // free nothing.
    auto holder = t.app().new_entity<Holder>([&](auto&) { return Holder{std::move(inner)}; });
    auto weak = holder.read(t, [](const Holder& h, gui::App&) { return h.held->downgrade(); });
    weak.update(t, [&](Counter&, gui::Context<Counter>& cx) {
        // Updating the holder is allowed here because it is another entity than the one being
        // updated. The reset drops the last handle while the outer callback still has a reference
        // to the value, so freeing it at once would leave that reference dangling.
        holder.update(cx, [](Holder& h, auto&) { h.held.reset(); });
        EXPECT_FALSE(freed) << "still being updated";
    });
    EXPECT_TRUE(freed);
}

TEST(EntitiesDeathTest, UpdatingAnEntityThatIsBeingUpdatedStopsTheProgram) {
    // In this style the child process starts the test program afresh instead of carrying on from a
    // fork, which is more dependable when threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            gui::TestApp t;
            auto e = t.app().new_entity<Counter>([](auto&) { return Counter{}; });
            e.update(t, [&](Counter&, gui::Context<Counter>& cx) {
                // A second update of the same entity would give out two mutable references to one
                // value, so the program stops rather than go on.
                e.update(cx, [](Counter& c, auto&) { c.value = 2; });
            });
        },
        "already being updated");
}

TEST(Entities, EffectsArriveAfterTheOutermostUpdateInTheOrderTheyWereQueued) {
    gui::TestApp t;
    std::vector<std::string> log;
    auto source = t.app().new_entity<Counter>([](auto&) { return Counter{}; });
    auto other = t.app().new_entity<Counter>([](auto&) { return Counter{}; });
    // The watcher is not used again but has to stay in scope: its callbacks end with it, even
    // though the subscriptions were detached.
    auto watcher = t.app().new_entity<Counter>([&](gui::Context<Counter>& cx) {
        cx.observe(source, [&](Counter&, const gui::Entity<Counter>&, auto&) { log.push_back("observed"); }).detach();
        cx.subscribe<Changed>(source, [&](Counter&, const gui::Entity<Counter>&, const Changed& e, auto&) {
              log.push_back("event " + std::to_string(e.value));
          }).detach();
        return Counter{};
    });
    source.update(t, [&](Counter& c, gui::Context<Counter>& cx) {
        c.value = 1;
        cx.notify();
        cx.emit(Changed{7});
        cx.defer([&](gui::App&) { log.push_back("deferred"); });
        // A nested update of another entity does not deliver anything either.
        other.update(cx, [&](Counter&, gui::Context<Counter>& ocx) {
            ocx.defer([&](gui::App&) { log.push_back("inner deferred"); });
        });
        log.push_back("update ends");
    });
    EXPECT_EQ(log, (std::vector<std::string>{"update ends", "observed", "event 7", "deferred", "inner deferred"}));
}

TEST(Entities, EffectsQueuedWhileEffectsRunAreDeliveredInTheSameFlush) {
    gui::TestApp t;
    std::vector<std::string> log;
    auto a = t.app().new_entity<Counter>([](auto&) { return Counter{}; });
    a.update(t, [&](Counter&, gui::Context<Counter>& cx) {
        cx.defer([&](gui::App& app) {
            log.push_back("first");
            // This update runs while effects are being delivered. Its end starts no delivery of
            // its own, so what it queues goes behind "second", which was already waiting.
            a.update(app, [&](Counter&, gui::Context<Counter>& inner) {
                inner.defer([&](gui::App&) { log.push_back("queued by first"); });
                log.push_back("first's update");
            });
        });
        cx.defer([&](gui::App&) { log.push_back("second"); });
    });
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first's update", "second", "queued by first"}));
}

TEST(Entities, SubscriptionsDieWithEitherEntityOrWhenDropped) {
    struct Case {
        const char* name;
        int drop;  // 0: subscriber entity, 1: emitter entity, 2: the subscription object
    };
    for (Case c : {Case{"subscriber gone", 0}, Case{"emitter gone", 1}, Case{"subscription dropped", 2}}) {
        SCOPED_TRACE(c.name);
        gui::TestApp t;
        int calls = 0;
        std::optional<gui::Entity<Counter>> emitter = t.app().new_entity<Counter>([](auto&) { return Counter{}; });
        // Emitting through a weak handle keeps the emitter from being held alive by the test, and
        // lets the same code run after it is gone, when the update only returns an error.
        auto weak_emitter = emitter->downgrade();
        std::optional<gui::Subscription> sub;
        std::optional<gui::Entity<Counter>> subscriber = t.app().new_entity<Counter>([&](gui::Context<Counter>& cx) {
            sub = cx.subscribe<Changed>(*emitter, [&](Counter&, const gui::Entity<Counter>&, const Changed&, auto&) { ++calls; });
            return Counter{};
        });
        auto emit = [&] {
            (void)weak_emitter.update(t, [](Counter&, gui::Context<Counter>& cx) { cx.emit(Changed{1}); });
        };
        // The first emit proves that the subscription works; otherwise a count that stays the same
        // would mean nothing.
        emit();
        EXPECT_EQ(calls, 1);
        if (c.drop == 0) subscriber.reset();
        if (c.drop == 1) emitter.reset();
        if (c.drop == 2) sub.reset();
        emit();
        EXPECT_EQ(calls, 1);
    }
}

TEST(Entities, ACallbackDroppedByAnEarlierCallbackOfTheSameEffectDoesNotRun) {
    struct Case {
        const char* name;
        bool observe;  // an observer of notify, or a subscriber of an event
    };
    for (Case c : {Case{"observer", true}, Case{"subscriber", false}}) {
        SCOPED_TRACE(c.name);
        gui::TestApp t;
        std::vector<std::string> log;
        auto source = t.app().new_entity<Counter>([](auto&) { return Counter{}; });
        std::optional<gui::Subscription> second;
        // Registers the same callback either way and returns its subscription, so both kinds of
        // listener go through one scenario.
        auto listen = [&](gui::Context<Counter>& cx, std::string name, std::function<void()> then) {
            auto run = [&log, name, then] {
                log.push_back(name);
                if (then) then();
            };
            if (c.observe) return cx.observe(source, [run](Counter&, const gui::Entity<Counter>&, auto&) { run(); });
            return cx.subscribe<Changed>(source, [run](Counter&, const gui::Entity<Counter>&, const Changed&, auto&) { run(); });
        };
        auto first_owner = t.app().new_entity<Counter>([&](gui::Context<Counter>& cx) {
            // `second` is still empty here and is filled below; the lambda refers to the variable,
            // so it finds the subscription when it runs. It relies on callbacks running in the
            // order they were registered.
            listen(cx, "first", [&] { second.reset(); }).detach();
            return Counter{};
        });
        auto second_owner = t.app().new_entity<Counter>([&](gui::Context<Counter>& cx) {
            second = listen(cx, "second", nullptr);
            return Counter{};
        });
        // Both effects are sent in both cases, but only the kind picked by `observe` has
        // listeners, so "first" is logged once.
        source.update(t, [](Counter&, gui::Context<Counter>& cx) {
            cx.notify();
            cx.emit(Changed{1});
        });
        EXPECT_EQ(log, (std::vector<std::string>{"first"})) << "the dropped callback ran once more";
    }
}

TEST(Entities, AnObserverStopsWhenTheObservedEntityIsGone) {
    gui::TestApp t;
    int calls = 0;
    std::optional<gui::Entity<Counter>> observed = t.app().new_entity<Counter>([](auto&) { return Counter{}; });
    auto watcher = t.app().new_entity<Counter>([&](gui::Context<Counter>& cx) {
        cx.observe(*observed, [&](Counter&, const gui::Entity<Counter>&, auto&) { ++calls; }).detach();
        return Counter{};
    });
    observed->update(t, [](Counter&, gui::Context<Counter>& cx) { cx.notify(); });
    EXPECT_EQ(calls, 1);
    // Releasing the entity must not reach the observer as if it were a notify.
    observed.reset();
    EXPECT_EQ(calls, 1);
}

TEST(Entities, TimerLoopsTickFromTheEndOfTheLastTickAndEndWithTheirEntity) {
    gui::TestApp t;
    std::optional<gui::Entity<Counter>> e = t.app().new_entity<Counter>([](gui::Context<Counter>& cx) {
        cx.spawn_timer_loop(150ms, [](Counter& c, gui::Context<Counter>&) { ++c.value; }).detach();
        return Counter{};
    });
    // 149 ms is one short of the first tick. The next 1 ms brings it, and the 450 ms after that
    // must bring three more within a single advance, at 300, 450 and 600 ms, which makes 4.
    t.platform().advance(149ms);
    EXPECT_EQ(e->read(t, [](const Counter& c, gui::App&) { return c.value; }), 0);
    t.platform().advance(1ms);
    t.platform().advance(450ms);
    EXPECT_EQ(e->read(t, [](const Counter& c, gui::App&) { return c.value; }), 4);
    // A loop has just its next tick waiting, not a queue of them.
    EXPECT_EQ(t.platform().pending_timers(), 1u);
    e.reset();
    // Long enough for a tick left over from the loop to come due; nothing may be set up again
    // after it.
    t.platform().advance(150ms);
    EXPECT_EQ(t.platform().pending_timers(), 0u) << "the loop ended with its entity";
}

TEST(Entities, DroppingATaskCancelsIt) {
    gui::TestApp t;
    int ticks = 0;
    {
        gui::Task task = t.app().spawn_loop(10ms, [&](gui::App&) {
            ++ticks;
            // True asks for another tick, so only dropping the task can end this loop.
            return true;
        });
        // Ticks come at 10 and 20 ms. The third would be due at 30, but the task goes with its
        // block at 25.
        t.platform().advance(25ms);
    }
    t.platform().advance(100ms);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(t.platform().pending_timers(), 0u);
}

TEST(Entities, TheClockIsThePlatformsClock) {
    gui::TestApp t;
    auto start = t.app().now();
    t.platform().advance(6s);
    // Equality can be exact because the test moves the time by hand and no real time is waited
    // for.
    EXPECT_EQ(t.app().now() - start, 6s);
}

}  // namespace
