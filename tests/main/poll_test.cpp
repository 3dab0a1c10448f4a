// The 150 ms poll on the manual clock: each step's rules, their order within one tick, and the
// channels of jobs that ended without answering.
#include <gtest/gtest.h>

#include "gui/text_isolation.h"
#include "main/jobs.h"
#include "support.h"

namespace launcher::testing {
namespace {

using service::ServerStatus;

// Drives the Launcher's poll on the manual clock and checks what each step does with the state and
// answers it finds. Tests put fake_job channels into the Launcher's receivers, send an answer or
// drop the sender, let one tick pass and read the result; with() changes the Launcher and read()
// looks at it. A sender must be held for as long as its job is meant to run, since dropping it is
// how a job's end is shown. The table tests run all their cases on one Launcher, so each case
// first sets the fields it depends on.
model::Release release(std::string version) {
    return {version, "orlo-launcher-" + version + ".exe", 1024, std::string(64, 'a'), "stable", "windows-x64"};
}

ServerStatus checking() { return {ServerStatus::Checking{}}; }
// The last two values are fixed, so two online statuses are equal exactly when their player counts
// are.
ServerStatus online(std::uint64_t players) { return {ServerStatus::Online{players, 64, 20}}; }

class Poll : public LauncherTest {
protected:
    // Started in the constructor, so the poll is already waiting for its first tick when a test
    // body begins.
    Poll() { start(); }
};

TEST_F(Poll, RunsEvery150MsOfTheClockAndEndsWithTheLauncher) {
    core::Sender<launcher::ActionResult> tx = with([](Launcher& l, Launcher::Cx&) { return fake_job(l.action_rx); });
    tx.send(std::string("first"));
    // The answer is waiting from the start, yet it must stay unread at 149 ms; the next
    // millisecond makes the full 150 and the tick takes it.
    test_app.advance(149ms);
    EXPECT_TRUE(read([](const Launcher& l) { return l.action_rx.has_value(); })) << "no tick before 150 ms";
    test_app.advance(1ms);
    EXPECT_EQ(read([](const Launcher& l) { return l.status; }), "first");

    // The one pending timer is the poll's own. Dropping the Launcher does not cancel it: it fires
    // once more, and the task then ends without setting another.
    ASSERT_EQ(platform().pending_timers(), 1u);
    launcher.reset();
    next_tick();
    EXPECT_EQ(platform().pending_timers(), 0u) << "the task ended at the tick after the Launcher went";
}

TEST_F(Poll, UpdateReceiverRules) {
    enum class Send { Nothing, Message, EndWithoutMessage };
    const struct {
        const char* name;
        Send send;
        // Read only when send is Message; the other cases leave it empty.
        std::optional<UpdateMessage> message;
        bool installing;
        std::optional<model::Release> offered;
        std::optional<model::Release> expected_offer;
        std::string expected_status;
        // True only while the job is still running: any message, and also an end without one,
        // makes the poll drop the receiver.
        bool receiver_left;
        bool quits;
    } cases[] = {
        {"newer release offered", Send::Message, UpdateMessage{UpdateMessage::Checked{release("0.3.0")}}, false,
         std::nullopt, release("0.3.0"), "before", false, false},
        {"no release removes the offer", Send::Message,
         UpdateMessage{UpdateMessage::Checked{std::optional<model::Release>()}}, false, release("0.3.0"),
         std::nullopt, "before", false, false},
        {"failed check says nothing", Send::Message,
         UpdateMessage{UpdateMessage::Checked{core::fail("Invalid update signature")}}, false, release("0.3.0"),
         release("0.3.0"), "before", false, false},
        {"failed install", Send::Message, UpdateMessage{UpdateMessage::Installed{core::fail("Download failed")}},
         true, release("0.3.0"), release("0.3.0"), "Failed: Download failed", false, false},
        {"installer started", Send::Message, UpdateMessage{UpdateMessage::Installed{core::Status{}}}, true,
         release("0.3.0"), release("0.3.0"), "before", false, true},
        {"job ended without a message", Send::EndWithoutMessage, std::nullopt, true, release("0.3.0"),
         release("0.3.0"), "Failed: The update task stopped", false, false},
        {"job still running", Send::Nothing, std::nullopt, true, release("0.3.0"), release("0.3.0"), "before", true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The platform outlives the cases, so the flag is cleared each time; otherwise a quit from
        // one case would be seen in the next.
        platform().quit_requested = false;
        std::optional<core::Sender<UpdateMessage>> tx = with([&](Launcher& l, Launcher::Cx&) {
            l.status = "before";
            l.update = c.offered;
            l.installing_update = c.installing;
            return fake_job(l.update_rx);
        });
        if (c.send == Send::Message) tx->send(*c.message);
        // Destroying the sender ends the job. After a message this means the poll finds both an
        // answer and an ended channel, and the answer must win; without a message the end is all
        // it finds.
        if (c.send != Send::Nothing) tx.reset();
        next_tick();
        read([&](const Launcher& l) {
            EXPECT_EQ(l.update, c.expected_offer);
            EXPECT_EQ(l.status, c.expected_status);
            EXPECT_EQ(l.update_rx.has_value(), c.receiver_left);
            // The flag may survive only together with its receiver. A failed install starts with
            // it true and ends with it false, while a running job keeps it.
            EXPECT_EQ(l.installing_update, c.receiver_left && c.installing) << "cleared with the receiver";
        });
        EXPECT_EQ(platform().quit_requested, c.quits);
    }
}

TEST_F(Poll, AutomaticRefreshAfterSixtyWholeSeconds) {
    const struct {
        const char* name;
        bool signed_in;
        bool studio_open;
        bool fetch_running;
        std::chrono::milliseconds since_last;
        bool refreshes;
    } cases[] = {
        {"just under a minute", true, false, false, 59'999ms, false},
        {"a whole minute", true, false, false, 60'000ms, true},
        {"later", true, false, false, 95'000ms, true},
        {"signed out", false, false, false, 95'000ms, false},
        {"Studio open", true, true, false, 95'000ms, false},
        {"fetch running", true, false, true, 95'000ms, false},
    };
    // Kept by the test so that a case can put it back after the signed-out one has cleared it.
    auto session = sign_in_directly();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<core::Sender<launcher::CatalogResult>> running;
        // The age is measured at the coming tick, not now, so last_refresh is set back from that
        // moment. With 59'999 ms the tick sees 59 whole seconds and waits; with 60'000 ms it sees
        // 60 and refreshes.
        const auto next = app().now() + tick;
        const auto last = next - c.since_last;
        with([&](Launcher& l, Launcher::Cx&) {
            l.session = c.signed_in ? std::optional(session) : std::nullopt;
            l.studio = c.studio_open ? std::optional(real_studio(app())) : std::nullopt;
            l.catalog_rx.reset();
            // The sender is held outside the lambda, so the fetch still counts as running when the
            // tick comes.
            if (c.fetch_running) running = fake_job(l.catalog_rx);
            l.last_refresh = last;
        });
        next_tick();
        read([&](const Launcher& l) {
            // A refresh stamps the time of its tick; a skipped one leaves the old time, so it
            // stays due for a later tick.
            EXPECT_EQ(l.last_refresh, c.refreshes ? next : last);
            // The receiver is there either because the refresh started a fetch or because the case
            // had put one in.
            EXPECT_EQ(l.catalog_rx.has_value(), c.refreshes || c.fetch_running);
        });
        with([](Launcher& l, Launcher::Cx&) { l.catalog_rx.reset(); });
    }
}

TEST_F(Poll, SlideshowFollowsTheSelectedServersCachedBackgrounds) {
    const struct {
        const char* name;
        std::size_t backgrounds;
        std::size_t cached;
        // Only cached backgrounds take part: two cached of four alternate between 0 and 1 and
        // never reach 2. With none or one cached the slide stays at 0.
        std::vector<std::uint64_t> slides;  // after the first tick, then after each further 6 s
    } cases[] = {
        {"no background", 0, 0, {0, 0, 0}},
        {"one cached of three", 3, 1, {0, 0, 0}},
        {"three cached", 3, 3, {0, 1, 2, 0, 1}},
        {"two cached of four", 4, 2, {0, 1, 0}},
    };
    sign_in_directly();
    // A fetch that never ends keeps the minute's refresh from replacing the list.
    auto fetch = with([](Launcher& l, Launcher::Cx&) { return fake_job(l.catalog_rx); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        with([&](Launcher& l, Launcher::Cx&) {
            l.servers = {server("other"), server("shown", c.backgrounds, c.cached)};
            l.selected = 1;
            // Leftovers from another server. Slide 5 is past every list in the table, so a 0 after
            // the tick can only come from a restart.
            l.slideshow_server = "other";
            l.slide = 5;
        });
        next_tick();
        const auto started = app().now();
        read([&](const Launcher& l) {
            EXPECT_EQ(l.slideshow_server, std::optional<std::string>("shown"));
            EXPECT_EQ(l.slide, c.slides[0]) << "another server starts at slide 0";
            // The 6 s are counted from the tick that noticed the new server, not from the moment
            // the selection changed.
            EXPECT_EQ(l.slide_started, started);
        });
        for (std::size_t step = 1; step < c.slides.size(); ++step) {
            SCOPED_TRACE(step);
            // One tick short of the change: 6 s is 40 ticks of 150 ms, so after 39 of them, at
            // 5.85 s, the earlier slide must still be shown.
            test_app.advance(6s - tick);
            EXPECT_EQ(read([](const Launcher& l) { return l.slide; }), c.slides[step - 1]) << "not before 6 s";
            next_tick();
            EXPECT_EQ(read([](const Launcher& l) { return l.slide; }), c.slides[step]);
        }
    }
}

TEST_F(Poll, SlideshowStandsStillWhileItsPageIsNotShown) {
    const struct {
        const char* name;
        // Each setup changes one thing in the state that shown() prepares, so a slideshow that
        // stands still can be put down to that alone.
        void (*setup)(Launcher&, gui::App&);
    } cases[] = {
        {"signed out", [](Launcher& l, gui::App&) { l.session.reset(); }},
        {"legal dialog", [](Launcher& l, gui::App&) { l.legal = launcher::LegalKind::Privacy; }},
        {"Studio", [](Launcher& l, gui::App& app) { l.studio = real_studio(app); }},
        {"selection past the list", [](Launcher& l, gui::App&) { l.selected = 2; }},
    };
    const auto session = sign_in_directly();
    auto fetch = with([](Launcher& l, Launcher::Cx&) { return fake_job(l.catalog_rx); });
    // Puts back a slideshow that is under way: slide 1 of three, started now, with
    // slideshow_server already matching the selection so that no restart hides the result.
    const auto shown = [&](Launcher& l, gui::App& app) {
        l.session = session;
        l.legal.reset();
        l.studio.reset();
        l.servers = {server("a", 3, 3), server("b", 3, 3)};
        l.selected = 0;
        l.slideshow_server = "a";
        l.slide = 1;
        l.slide_started = app.now();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        with([&](Launcher& l, Launcher::Cx& cx) {
            shown(l, cx.app());
            c.setup(l, cx.app());
        });
        // Twice the interval. A running slideshow would go from 1 to 2 and then to 0, so neither
        // one change nor two could pass for standing still.
        test_app.advance(12s);
        read([](const Launcher& l) {
            // The name is kept as well, so the slideshow is paused and not reset.
            EXPECT_EQ(l.slideshow_server, std::optional<std::string>("a"));
            EXPECT_EQ(l.slide, 1u);
        });
    }
    // The counterpart to the table: the same starting state does move on when only the content
    // overlay is open.
    with([&](Launcher& l, Launcher::Cx& cx) {
        shown(l, cx.app());
        l.content = launcher::ContentPage::Rules;
    });
    test_app.advance(6s);
    EXPECT_EQ(read([](const Launcher& l) { return l.slide; }), 2u) << "the content overlay does not stop it";
}

TEST_F(Poll, CatalogueAnswerRules) {
    enum class Send { Nothing, Message, EndWithoutMessage };
    const struct {
        const char* name;
        Send send;
        std::optional<launcher::CatalogResult> answer;
        std::optional<std::string> saved_selection;
        std::vector<std::string> expected_ids;
        // The saved id is looked up in the new list, so "b" in a, b, c gives 1, and an id that is
        // missing or was never saved gives 0. Without a catalogue the old index stays.
        std::uint64_t expected_selected;
        std::string expected_status;
        bool receiver_left;
    } cases[] = {
        {"saved selection found", Send::Message,
         std::vector<model::Server>{server("a"), server("b"), server("c")}, "b", {"a", "b", "c"}, 1,
         "Server data synced", false},
        {"saved selection gone", Send::Message, std::vector<model::Server>{server("a"), server("c")}, "b",
         {"a", "c"}, 0, "Server data synced", false},
        {"nothing saved", Send::Message, std::vector<model::Server>{server("a"), server("b")}, std::nullopt,
         {"a", "b"}, 0, "Server data synced", false},
        {"empty catalogue", Send::Message, std::vector<model::Server>{}, "b", {}, 0, "Server data synced", false},
        {"fetch failed", Send::Message, launcher::CatalogResult(core::fail("HTTP 500")), "b", {"old"}, 7,
         "Could not connect to API: HTTP 500", false},
        {"job ended without an answer", Send::EndWithoutMessage, std::nullopt, "b", {"old"}, 7,
         "Could not connect to API: The background task stopped. Reload to check the result.", false},
        {"job still running", Send::Nothing, std::nullopt, "b", {"old"}, 7, "before", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<core::Sender<launcher::CatalogResult>> tx = with([&](Launcher& l, Launcher::Cx&) {
            l.status = "before";
            l.servers = {server("old")};
            l.statuses = {online(3)};
            // Past the one-entry list on purpose: a 7 afterwards means the selection was left
            // alone, and a 0 means it was set anew.
            l.selected = 7;
            l.preferences.selected = c.saved_selection;
            return fake_job(l.catalog_rx);
        });
        if (c.send == Send::Message) tx->send(*c.answer);
        if (c.send != Send::Nothing) tx.reset();
        next_tick();
        read([&](const Launcher& l) {
            std::vector<std::string> ids;
            for (const auto& s : l.servers) ids.push_back(s.id);
            EXPECT_EQ(ids, c.expected_ids);
            EXPECT_EQ(l.selected, c.expected_selected);
            EXPECT_EQ(l.status, c.expected_status);
            EXPECT_EQ(l.catalog_rx.has_value(), c.receiver_left);
            // A status belongs to the server at the same index, so both lists must have the same
            // length after every outcome, the failed ones included.
            EXPECT_EQ(l.statuses.size(), l.servers.size());
            EXPECT_EQ(l.preferences.selected, c.saved_selection) << "the saved id itself is not changed";
        });
        with([](Launcher& l, Launcher::Cx&) { l.catalog_rx.reset(); });
    }
}

TEST_F(Poll, NewCatalogueResetsEveryStatusBeforeAnyProbeAnswers) {
    // The FiveM server answers only after the tick has been looked at.
    test_service::TestService fivem;
    fivem.set_dynamic_status({5, 32, 200, 300ms, {}});
    auto listed = server("a");
    // The probe that the new catalogue starts goes to the local test server.
    listed.address = fivem.address();
    auto tx = with([](Launcher& l, Launcher::Cx&) {
        l.servers = {server("old"), server("older")};
        l.statuses = {online(1), online(2)};
        return fake_job(l.catalog_rx);
    });
    tx.send(std::vector<model::Server>{listed});
    next_tick();
    // Two old statuses become a single Checking one: the list is rebuilt for the new catalogue,
    // and no old player count is carried over to a server that takes the same index.
    EXPECT_EQ(read([](const Launcher& l) { return l.statuses; }), std::vector<ServerStatus>{checking()});
    // The answer takes a real 300 ms or more, so it is waited for and not expected at a given
    // tick.
    ASSERT_TRUE(poll_until([](const Launcher& l) { return l.statuses[0] != checking(); }));
    // A copy in a local variable, since get_if returns a pointer into it that the checks below
    // still use.
    const auto answered = read([](const Launcher& l) { return l.statuses[0]; });
    const auto* up = std::get_if<ServerStatus::Online>(&answered.state);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->players, 5u);
    EXPECT_EQ(up->capacity, 32u);
}

TEST_F(Poll, SignInAnswerRules) {
    const model::Session ada{"token-1", {"100000000000000001", "Ada"}};
    const struct {
        const char* name;
        bool ends_without_answer;
        std::optional<launcher::SignInResult> answer;
        std::string expected_status;
        bool signed_in;
    } cases[] = {
        {"signed in", false, launcher::SignInResult(ada), "Welcome " + gui::isolate("Ada"), true},
        {"sign-in failed", false, launcher::SignInResult(core::fail("Discord login timed out; try again")),
         "Sign-in failed: Discord login timed out; try again", false},
        {"job ended without an answer", true, std::nullopt,
         "Sign-in failed: The background task stopped. Reload to check the result.", false},
    };
    // The sign-in step brings windows to the front, so one has to be open for that to be counted.
    auto& window = test_app.open_view({1240, 780}, *launcher);
    auto* platform_window = platform().windows.back();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is shared by all cases and its counter only grows, so the difference is what
        // gets compared.
        const int activated = platform_window->activated;
        std::optional<core::Sender<launcher::SignInResult>> tx = with([&](Launcher& l, Launcher::Cx&) {
            // Cleared first, so a session seen after the tick can only come from this case's
            // answer.
            l.session.reset();
            return fake_job(l.sign_in_rx);
        });
        if (c.answer) tx->send(*c.answer);
        tx.reset();
        next_tick();
        const auto now = app().now();
        read([&](const Launcher& l) {
            EXPECT_EQ(l.status, c.expected_status);
            EXPECT_FALSE(l.sign_in_rx.has_value());
            EXPECT_EQ(l.session, c.signed_in ? std::optional(ada) : std::nullopt);
            EXPECT_EQ(l.catalog_rx.has_value(), c.signed_in) << "the catalogue is fetched in the same tick";
            if (c.signed_in) {
                // The fetch that follows a sign-in counts as a refresh, so the automatic one waits
                // a full minute from here.
                EXPECT_EQ(l.last_refresh, now);
            }
        });
        EXPECT_EQ(platform_window->activated, activated + (c.signed_in ? 1 : 0)) << "windows brought to the front";
        // The next case expects no catalogue receiver, so the fetch started by a sign-in must be
        // over by then.
        settle();
    }
    (void)window;
}

// An expired session is the one error that also signs the user out. That clears the session, the
// content page, both lists and the catalogue and status receivers, while a running sign-in or
// update and the selected index stay.
TEST_F(Poll, ActionAnswerRules) {
    const model::Session ada{"token-1", {"100000000000000001", "Ada"}};
    const struct {
        const char* name;
        bool ends_without_answer;
        // A success can carry a text or none. With none the status line keeps what it said, here
        // "before".
        std::optional<launcher::ActionResult> answer;
        std::string expected_status;
        bool signed_out;
    } cases[] = {
        {"text", false, launcher::ActionResult(std::string("Discord invite opened")), "Discord invite opened", false},
        {"damaged mod", false,
         launcher::ActionResult(std::string("FiveM launch requested. Possible damaged mod: broken.rpf")),
         "FiveM launch requested. Possible damaged mod: broken.rpf", false},
        {"nothing to say", false, launcher::ActionResult(std::optional<std::string>()), "before", false},
        {"error", false, launcher::ActionResult(core::fail("FiveM was not found. Install and set up FiveM, then try again.")),
         "Failed: FiveM was not found. Install and set up FiveM, then try again.", false},
        {"session expired", false, launcher::ActionResult(std::unexpected(core::Error::session_expired())),
         "Failed: Your session expired. Please sign in again.", true},
        {"job ended without an answer", true, std::nullopt,
         "Failed: The background task stopped. Reload to check the result.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the lambda so that these jobs are still running at the tick. If their
        // senders were gone, the poll would drop some receivers as ended, and the checks on what a
        // sign-out removes would mean nothing.
        std::optional<core::Sender<launcher::SignInResult>> sign_in;
        std::optional<core::Sender<UpdateMessage>> update;
        std::optional<core::Sender<launcher::CatalogResult>> catalog;
        std::optional<core::Sender<service::StatusMessage>> probes;
        std::optional<core::Sender<launcher::ActionResult>> tx = with([&](Launcher& l, Launcher::Cx&) {
            l.session = ada;
            l.status = "before";
            l.content = launcher::ContentPage::Updates;
            l.servers = {server("a"), server("b")};
            l.statuses = {online(1), online(2)};
            l.selected = 1;
            sign_in = fake_job(l.sign_in_rx);
            update = fake_job(l.update_rx);
            catalog = fake_job(l.catalog_rx);
            probes = fake_job(l.status_rx);
            return fake_job(l.action_rx);
        });
        if (c.answer) tx->send(*c.answer);
        tx.reset();
        next_tick();
        read([&](const Launcher& l) {
            EXPECT_EQ(l.status, c.expected_status);
            EXPECT_FALSE(l.action_rx.has_value());
            EXPECT_EQ(l.session.has_value(), !c.signed_out);
            EXPECT_EQ(l.content.has_value(), !c.signed_out);
            EXPECT_EQ(l.servers.size(), c.signed_out ? 0u : 2u);
            EXPECT_EQ(l.statuses.size(), c.signed_out ? 0u : 2u);
            EXPECT_EQ(l.catalog_rx.has_value(), !c.signed_out);
            EXPECT_EQ(l.status_rx.has_value(), !c.signed_out);
            EXPECT_TRUE(l.sign_in_rx && l.update_rx) << "the other receivers stay";
            EXPECT_EQ(l.selected, 1u);
        });
        with([](Launcher& l, Launcher::Cx&) {
            l.sign_in_rx.reset();
            l.update_rx.reset();
            l.catalog_rx.reset();
        });
    }
}

TEST_F(Poll, StatusPairsFillTheirEntriesAndTheReceiverStays) {
    auto tx = with([](Launcher& l, Launcher::Cx&) {
        l.servers = {server("a"), server("b"), server("c")};
        l.statuses = {checking(), checking(), checking()};
        return fake_job(l.status_rx);
    });
    tx.send({1, online(12)});
    // Index 5 is past the three entries and is ignored, as is the marker after it. The pair for
    // index 0 is sent last, so its arrival shows that neither of them stops the reading.
    tx.send({5, online(99)});
    tx.send({launcher::batch_marker_index, checking()});
    tx.send({0, {ServerStatus::Unavailable{"Server offline"}}});
    next_tick();
    EXPECT_EQ(read([](const Launcher& l) { return l.statuses; }),
              (std::vector<ServerStatus>{{ServerStatus::Unavailable{"Server offline"}}, online(12), checking()}))
        << "every waiting pair is taken in one tick";

    // The sender is moved into an inner scope and destroyed there, so the tick finds a job that
    // has ended with one pair still waiting.
    tx.send({2, online(7)});
    { auto ended = std::move(tx); }
    next_tick();
    read([](const Launcher& l) {
        EXPECT_EQ(l.statuses[2], online(7)) << "pairs sent before the job ended still count";
        EXPECT_TRUE(l.status_rx.has_value()) << "kept after its job ended";
    });
    // This tick finds nothing waiting and no sender, the state in which the other receivers are
    // dropped and reported as a stopped job. The status receiver must stay even then.
    next_tick();
    EXPECT_TRUE(read([](const Launcher& l) { return l.status_rx.has_value(); }));
}

TEST_F(Poll, MarkerAndPairsPastTheListCauseNoRedraw) {
    auto& window = test_app.open_view({1240, 780}, *launcher);
    auto* platform_window = platform().windows.back();
    auto tx = with([](Launcher& l, Launcher::Cx&) {
        l.servers = {server("a")};
        l.statuses = {checking()};
        return fake_job(l.status_rx);
    });
    // Redraws caused by opening the window and changing the lists must be done before the count is
    // taken, or they would be put down to the messages below.
    settle();
    next_tick();
    const int presented = platform_window->presented;
    tx.send({launcher::batch_marker_index, checking()});
    tx.send({3, online(1)});
    next_tick();
    EXPECT_EQ(platform_window->presented, presented);
    // A pair that does change an entry gives exactly one new frame, which shows that the unchanged
    // count above was not due to a window that never draws.
    tx.send({0, online(1)});
    next_tick();
    EXPECT_EQ(platform_window->presented, presented + 1);
    (void)window;
}

TEST_F(Poll, StepsRunInTheirOrderWithinOneTick) {
    const model::Session ada{"token-1", {"100000000000000001", "Ada"}};
    auto update = with([](Launcher& l, Launcher::Cx&) { return fake_job(l.update_rx); });
    auto catalog = with([](Launcher& l, Launcher::Cx&) { return fake_job(l.catalog_rx); });
    auto sign_in = with([](Launcher& l, Launcher::Cx&) { return fake_job(l.sign_in_rx); });
    auto action = with([](Launcher& l, Launcher::Cx&) { return fake_job(l.action_rx); });
    // Two minutes old, so the refresh is due, but nobody is signed in when that step runs and it
    // starts nothing.
    with([&](Launcher& l, Launcher::Cx& cx) { l.last_refresh = cx.app().now() - 120s; });
    // All four answers wait for the same tick, and each of them sets the status line: the failed
    // install, then the synced catalogue, the welcome and the invite text. Only the last one
    // applied can be read afterwards, which gives the order away.
    update.send(UpdateMessage{UpdateMessage::Installed{core::fail("Download failed")}});
    catalog.send(std::vector<model::Server>{server("a", 3, 3)});
    sign_in.send(ada);
    action.send(std::string("Discord invite opened"));
    next_tick();
    read([&](const Launcher& l) {
        EXPECT_EQ(l.status, "Discord invite opened") << "the action's answer is applied last";
        EXPECT_EQ(l.servers.size(), 1u);
        EXPECT_EQ(l.session, std::optional(ada));
        // Signed out at the refresh step, the catalogue's answer came next and the sign-in after it,
        // so the sign-in's fetch found no fetch running.
        EXPECT_TRUE(l.catalog_rx.has_value());
        EXPECT_EQ(l.slideshow_server, std::nullopt) << "the slideshow step came before the catalogue";
    });
    // The fetch started by the sign-in is dropped so that its answer cannot replace the list
    // before the next tick, where the slideshow step first sees server "a".
    with([](Launcher& l, Launcher::Cx&) { l.catalog_rx.reset(); });
    next_tick();
    EXPECT_EQ(read([](const Launcher& l) { return l.slideshow_server; }), std::optional<std::string>("a"));

    // An expired session in the same tick as a catalogue ends signed out with nothing listed.
    catalog = with([](Launcher& l, Launcher::Cx&) { return fake_job(l.catalog_rx); });
    action = with([](Launcher& l, Launcher::Cx&) { return fake_job(l.action_rx); });
    catalog.send(std::vector<model::Server>{server("a"), server("b")});
    action.send(std::unexpected(core::Error::session_expired()));
    next_tick();
    read([](const Launcher& l) {
        EXPECT_TRUE(l.servers.empty());
        EXPECT_FALSE(l.status_rx.has_value()) << "the status run the catalogue started is dropped too";
        EXPECT_EQ(l.status, "Failed: Your session expired. Please sign in again.");
    });
}

}  // namespace
}  // namespace launcher::testing
