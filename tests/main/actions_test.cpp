// The Launcher's actions and their jobs against the test service: guards, the copies each job gets,
// the fresh receivers, and Play starting the fake FiveM.
#include <gtest/gtest.h>

#include "fivem/support.h"
#include "gui/text_isolation.h"
#include "main/jobs.h"
#include "support.h"

namespace launcher::testing {
namespace {

namespace fs = std::filesystem;
using service::ServerStatus;

// Base of the tests that drive a running Launcher. A test changes it inside with, looks at it
// inside read, and uses poll_until to wait for a job, whose receiver is emptied once its answer
// has been taken.
class Actions : public LauncherTest {
protected:
    Actions() {
        start();
        // Waits for the job that starting the Launcher sets off, so its answer cannot arrive in
        // the middle of a test.
        settle();  // the start-up update check
    }

    // Lists `record` in the service and loads the catalogue through the Launcher.
    void load_catalogue(std::vector<test_service::Json> records) {
        for (auto& r : records) service.put_server(std::move(r));
        with([](Launcher& l, Launcher::Cx& cx) { l.refresh_servers(cx); });
        // An empty receiver only tells that the fetch is over. The status checked next tells that
        // it succeeded.
        ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.catalog_rx; }));
        ASSERT_EQ(read([](const Launcher& l) { return l.status; }), "Server data synced");
    }

    // What a call changes of the fields an action's guard protects.
    struct Snapshot {
        std::string status;
        // A receiver counts only as present or absent, and present means that a job of that kind
        // is running.
        bool catalog, sign_in, action, update, installing;
        // Comparing whole snapshots lets one assertion catch a change in any of these fields.
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    // Takes all fields in a single read, so they belong to the same moment.
    Snapshot snapshot() {
        return read([](const Launcher& l) {
            return Snapshot{l.status,           l.catalog_rx.has_value(), l.sign_in_rx.has_value(),
                            l.action_rx.has_value(), l.update_rx.has_value(), l.installing_update};
        });
    }
};

TEST_F(Actions, ReloadWhileAFetchRunsChangesNothing) {
    // Puts a receiver in place with no work behind it and hands back the sender, so the fetch
    // counts as running until the test answers it.
    auto running = with([](Launcher& l, Launcher::Cx&) { return fake_job(l.catalog_rx); });
    const auto before = read([](const Launcher& l) { return l.last_refresh; });
    // Moves the clock so that a refresh that wrongly went ahead would leave a different time in
    // last_refresh.
    test_app.advance(3s);
    with([](Launcher& l, Launcher::Cx& cx) { l.refresh_servers(cx); });
    EXPECT_EQ(read([](const Launcher& l) { return l.last_refresh; }), before);
    // Answers the pretended fetch. The tick lets the Launcher take the answer, which frees it for
    // the next refresh.
    running.send(std::vector<model::Server>{});
    next_tick();

    test_app.advance(3s);
    const auto now = app().now();
    with([](Launcher& l, Launcher::Cx& cx) { l.refresh_servers(cx); });
    EXPECT_EQ(read([](const Launcher& l) { return l.last_refresh; }), now);
    EXPECT_TRUE(read([](const Launcher& l) { return l.catalog_rx.has_value(); }));
    ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.catalog_rx; }));
    // Two reloads were asked for and one request arrived, so the blocked one never reached the
    // service.
    EXPECT_EQ(service.request_count({"GET", "/api/servers"}), 1u);
}

// Unlike the catalogue fetch, a status probe may be restarted at any time. The new run takes over
// the receiver, so the older sender finds nobody listening, and each of the two servers starts
// again as Checking.
TEST_F(Actions, StatusRestartReplacesTheRunningProbe) {
    auto older = with([](Launcher& l, Launcher::Cx& cx) {
        l.servers = {server("a"), server("b")};
        auto tx = fake_job(l.status_rx);
        // Old results, so that the reset to Checking can be seen.
        l.statuses = {{ServerStatus::Online{1, 2, 3}}, {ServerStatus::Unavailable{"x"}}};
        l.refresh_statuses(cx);
        return tx;
    });
    EXPECT_FALSE(older.send({0, {ServerStatus::Online{1, 2, 3}}})) << "the older run's receiver is gone";
    EXPECT_EQ(read([](const Launcher& l) { return l.statuses; }),
              (std::vector<ServerStatus>{{ServerStatus::Checking{}}, {ServerStatus::Checking{}}}));
}

TEST_F(Actions, SignInStartsOnceAndNotWhileAnUpdateInstalls) {
    with([](Launcher& l, Launcher::Cx& cx) {
        // While an update installs, the call must leave no sign-in job behind.
        l.installing_update = true;
        l.sign_in(cx);
    });
    EXPECT_FALSE(read([](const Launcher& l) { return l.sign_in_rx.has_value(); }));

    with([](Launcher& l, Launcher::Cx& cx) {
        l.installing_update = false;
        l.sign_in(cx);
    });
    EXPECT_EQ(read([](const Launcher& l) { return l.status; }), "Sign in to Discord in your browser (up to 5 minutes)");
    // Waits until the job has really reached the service, so the second call below meets a sign-in
    // in progress.
    ASSERT_TRUE(service.wait_for_sign_in(10s));
    with([](Launcher& l, Launcher::Cx& cx) {
        // Overwrites the prompt, because a second sign-in that went ahead would write it again and
        // otherwise go unnoticed.
        l.status = "waiting";
        l.sign_in(cx);
    });
    EXPECT_EQ(read([](const Launcher& l) { return l.status; }), "waiting") << "a second sign-in is ignored";

    // The account has to exist in the service before its sign-in can be approved.
    service.add_user("100000000000000001", "Ada");
    ASSERT_TRUE(service.approve_sign_in("100000000000000001"));
    ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.sign_in_rx; }));
    // Of the three calls to sign_in only the middle one reached the service.
    EXPECT_EQ(service.sign_ins().size(), 1u);
    read([](const Launcher& l) {
        // The name is passed through gui::isolate, so the plain text "Welcome Ada" is not what the
        // status is compared with.
        EXPECT_EQ(l.status, "Welcome " + gui::isolate("Ada"));
        ASSERT_TRUE(l.session.has_value());
        EXPECT_EQ(l.session->user.username, "Ada");
    });
    EXPECT_TRUE(browser.opened().has_value()) << "the login page went to the browser";
}

TEST_F(Actions, SignedInCatalogueBringsLiveStatuses) {
    // A second service plays the game servers, apart from the one that holds the catalogue.
    test_service::TestService fivem;
    fivem.set_dynamic_status({17, 48, 200, {}, {}});
    std::vector<test_service::Json> records;
    // Ten servers and the one below make eleven, more than one batch of eight, so the probe has to
    // go on to a second batch.
    for (int i = 0; i < 10; ++i)
        records.push_back(test_service::make_server("city-" + std::to_string(i), "City", fivem.address()));
    // An address where no game server is set up, so this entry must end as Unavailable.
    records.push_back(test_service::make_server("down", "Down", "127.0.0.1:1"));
    sign_in_directly();
    load_catalogue(std::move(records));
    ASSERT_TRUE(poll_until([](const Launcher& l) {
        return std::ranges::none_of(l.statuses, [](const ServerStatus& s) {
            return std::holds_alternative<ServerStatus::Checking>(s.state);
        });
    }));
    read([](const Launcher& l) {
        // The wait above is also satisfied by an empty list, so the size is checked before the
        // entries are indexed.
        ASSERT_EQ(l.statuses.size(), 11u);
        for (std::size_t i = 0; i < 10; ++i) {
            const auto* up = std::get_if<ServerStatus::Online>(&l.statuses[i].state);
            ASSERT_NE(up, nullptr) << i;
            EXPECT_EQ(up->players, 17u);
        }
        // Statuses have the same index as their servers, and the unreachable one was listed last.
        EXPECT_TRUE(std::holds_alternative<ServerStatus::Unavailable>(l.statuses[10].state));
    });
}

// Each case sets up the state, calls play and compares snapshots. Only a signed-out, otherwise
// idle Launcher may react, and it starts a sign-in instead of the game.
TEST_F(Actions, PlayGuards) {
    const struct {
        const char* name;
        bool signed_in;
        bool sign_in_running;
        bool action_running;
        bool installing;
        std::size_t servers;
        std::uint64_t selected;
        bool starts_sign_in;
    } cases[] = {
        {"signed out starts the sign-in", false, false, false, false, 1, 0, true},
        {"signed out while a sign-in runs", false, true, false, false, 1, 0, false},
        {"an action job runs", true, false, true, false, 1, 0, false},
        {"an update installs", true, false, false, true, 1, 0, false},
        {"signed out while an update installs", false, false, false, true, 1, 0, false},
        {"no server", true, false, false, false, 0, 0, false},
        {"selection past the list", true, false, false, false, 2, 2, false},
    };
    const model::Session ada{"token", {"100000000000000001", "Ada"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The senders live until the end of the case. If they went earlier, the pretended jobs
        // would lose their other end.
        std::optional<core::Sender<launcher::SignInResult>> sign_in;
        std::optional<core::Sender<launcher::ActionResult>> action;
        with([&](Launcher& l, Launcher::Cx&) {
            l.status = "before";
            l.session = c.signed_in ? std::optional(ada) : std::nullopt;
            // Clears what the case before has left, so that only the jobs named in this case are
            // running.
            l.sign_in_rx.reset();
            l.action_rx.reset();
            if (c.sign_in_running) sign_in = fake_job(l.sign_in_rx);
            if (c.action_running) action = fake_job(l.action_rx);
            l.installing_update = c.installing;
            l.servers.clear();
            for (std::size_t i = 0; i < c.servers; ++i) l.servers.push_back(server(std::to_string(i)));
            // In the last case there are two servers and the selection is 2, one past the last
            // valid index.
            l.selected = c.selected;
        });
        const auto before = snapshot();
        with([](Launcher& l, Launcher::Cx& cx) { l.play(cx); });
        // Starts from the state before the call, so a guarded case expects no difference at all.
        auto expected = before;
        if (c.starts_sign_in) {
            expected.status = "Sign in to Discord in your browser (up to 5 minutes)";
            expected.sign_in = true;
        }
        EXPECT_EQ(snapshot(), expected);
        // Drops the receiver of a sign-in that has started, so its answer goes nowhere.
        with([](Launcher& l, Launcher::Cx&) { l.sign_in_rx.reset(); });
    }
}

// Adds what a real launch needs: an installation that records how it was started, a signed-in
// session and a catalogue with one server that has launch settings.
class Play : public Actions {
protected:
    Play() : install(local.path() / "FiveM") {
        // The installation remembers another build than the one the server asks for, so the launch
        // test shows that the server's setting is used.
        fivem_test::write_file(install.app / "CitizenFX.ini", "[Game]\r\nSavedBuildNumber=2802\r\n");
        auto city = test_service::make_server("harbour", "Harbour", "127.0.0.1:30120");
        city["launch"] = {{"game_build", 3095}, {"channel", "release"}, {"pure_level", 1}};
        city["discord_url"] = "https://discord.gg/orlo";
        session = sign_in_directly();
        // Comes after the sign-in and leaves the server as the single entry of the list, at index
        // 0.
        load_catalogue({city});
    }

    // Declared before install, so it is held before the fake installation is made and until after
    // it is gone.
    fivem_test::FiveMProcessTestLock lock;
    fivem_test::FakeInstall install;
    model::Session session;
};

TEST_F(Play, StartsFiveMConnectedToTheSelectedServer) {
    with([](Launcher& l, Launcher::Cx& cx) { l.play(cx); });
    EXPECT_EQ(read([](const Launcher& l) { return l.status; }), "Restarting FiveM and connecting…");
    ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.action_rx; }));
    EXPECT_EQ(read([](const Launcher& l) { return l.status; }), "FiveM launch requested");
    // The arguments follow from the server record: game_build 3095 becomes -b3095, pure_level 1
    // becomes -pure_1, and the address goes into the connect link. The release channel adds no
    // argument.
    EXPECT_EQ(install.launched(),
              (fivem_test::Launch{install.root, {"-b3095", "-pure_1", "fivem://connect/127.0.0.1:30120"}}));
    EXPECT_EQ(service.request_count({"GET", "/api/me"}), 1u) << "the session is checked first";
}

// A damaged mod does not stop the launch. Its file name is only added to the usual status.
TEST_F(Play, DamagedModIsNamedInTheStatus) {
    fivem_test::write_file(install.app / "mods" / "broken.rpf", fivem_test::rpf_archive(0, 0, 16));
    with([](Launcher& l, Launcher::Cx& cx) { l.play(cx); });
    ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.action_rx; }));
    EXPECT_EQ(read([](const Launcher& l) { return l.status; }), "FiveM launch requested. Possible damaged mod: broken.rpf");
}

TEST_F(Play, ExpiredSessionSignsTheWindowOutAndLaunchesNothing) {
    // Only the service forgets the token. The window still holds its session, so play passes its
    // own guards and the refusal comes from the service.
    service.revoke_token(session.token);
    with([](Launcher& l, Launcher::Cx& cx) { l.play(cx); });
    ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.action_rx; }));
    read([](const Launcher& l) {
        EXPECT_EQ(l.status, "Failed: Your session expired. Please sign in again.");
        EXPECT_FALSE(l.session.has_value());
        EXPECT_TRUE(l.servers.empty());
        EXPECT_TRUE(l.statuses.empty());
        EXPECT_FALSE(l.status_rx.has_value());
    });
    // The fake installation leaves a record when it is started, so a missing file means that
    // nothing was launched.
    EXPECT_FALSE(fs::exists(install.record));
}

// A server without a link starts no job. A link of the wrong kind does start one, and it is the
// job that refuses it.
TEST_F(Play, InviteOpensOnlyAServersDiscordLink) {
    const struct {
        const char* name;
        std::optional<std::string> url;
        bool starts;
        std::string answer;
    } cases[] = {
        {"server without invite", std::nullopt, false, "before"},
        {"invite", "https://discord.gg/orlo", true, "Discord invite opened"},
        {"not a Discord invite", "https://example.com/orlo", true, "Failed: Invalid Discord invite URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        with([&](Launcher& l, Launcher::Cx& cx) {
            l.status = "before";
            l.servers[0].discord_url = c.url;
            l.open_server_invite(cx);
            // Checked in the same call, before any answer can be taken, so the old status must
            // still be there.
            EXPECT_EQ(l.status, "before") << "the status waits for the answer";
            EXPECT_EQ(l.action_rx.has_value(), c.starts);
        });
        // Satisfied at once in the case that starts no job.
        ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.action_rx; }));
        EXPECT_EQ(read([](const Launcher& l) { return l.status; }), c.answer);
    }
    EXPECT_EQ(browser.opened(), std::optional<std::string>("https://discord.gg/orlo"));

    auto running = with([](Launcher& l, Launcher::Cx& cx) {
        auto tx = fake_job(l.action_rx);
        l.open_server_invite(cx);
        return tx;
    });
    // A successful send shows that the receiver is still the one made by fake_job. An invite must
    // not take the place of a running play job.
    EXPECT_TRUE(running.send(std::string("play answer"))) << "the running job keeps its receiver";
}

// Signing out always gets its own job, even while Play runs. The new receiver replaces the old
// one, so a late answer from Play cannot overwrite the signed-out window.
TEST_F(Play, SignOutEmptiesTheStateAndLosesTheRunningPlayAnswer) {
    auto play = with([&](Launcher& l, Launcher::Cx& cx) {
        auto tx = fake_job(l.action_rx);
        l.studio = real_studio(cx.app());
        l.content = launcher::ContentPage::Rules;
        l.favorites_only = true;
        l.selected = 4;
        l.status = "before";
        l.legal = launcher::LegalKind::Terms;
        // Leaves a fetch running, so that signing out has a catalogue receiver to drop.
        l.refresh_servers(cx);
        l.sign_out(cx);
        return tx;
    });
    EXPECT_FALSE(play.send(std::string("FiveM launch requested"))) << "its receiver was replaced";
    read([](const Launcher& l) {
        // One expression for all that must be gone. The filter, the selection and the open legal
        // page are not part of the session and stay, as the lines below check.
        EXPECT_FALSE(l.studio || l.content || l.session || l.catalog_rx || l.status_rx);
        EXPECT_TRUE(l.servers.empty());
        EXPECT_TRUE(l.statuses.empty());
        EXPECT_TRUE(l.action_rx.has_value()) << "the sign-out job runs";
        // The status changes only when the sign-out job answers.
        EXPECT_EQ(l.status, "before");
        EXPECT_TRUE(l.favorites_only);
        EXPECT_EQ(l.selected, 4u);
        EXPECT_EQ(l.legal, launcher::LegalKind::Terms);
    });
    ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.action_rx; }));
    EXPECT_EQ(read([](const Launcher& l) { return l.status; }), "Signed out");
    // The token is no longer valid at the service either, so the sign-out did more than empty the
    // window.
    EXPECT_FALSE(service.token_valid(session.token));
}

// With no session there is no token to give back. The lists and open pages are cleared all the
// same, but no job starts and no request is sent.
TEST_F(Actions, SignOutWithoutSessionStartsNoJob) {
    with([](Launcher& l, Launcher::Cx& cx) {
        l.servers = {server("a")};
        l.statuses = {{ServerStatus::Checking{}}};
        l.content = launcher::ContentPage::Updates;
        l.studio = real_studio(cx.app());
        l.status = "before";
        l.sign_out(cx);
    });
    read([](const Launcher& l) {
        EXPECT_FALSE(l.studio || l.content || l.action_rx);
        EXPECT_TRUE(l.servers.empty());
        EXPECT_EQ(l.status, "before");
    });
    EXPECT_EQ(service.request_count({"POST", "/auth/logout"}), 0u);
}

TEST_F(Actions, SignOutAnswersAreShownUnlessTheServiceNoLongerKnewTheToken) {
    const struct {
        const char* name;
        bool revoked;
        std::optional<test_service::Fault> fault;
        std::string status;
    } cases[] = {
        {"signed out", false, std::nullopt, "Signed out"},
        {"a failure", false, test_service::Fault::error(500, "Server error"),
         "Failed: " + service.base_url() + "/auth/logout: status code 500"},
        // The session is over all the same; the reason the window already gives stays.
        {"a token the service no longer knows", true, std::nullopt, "Your session expired. Please sign in again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new session, because the sign-out in the case before has ended the
        // last one.
        const auto session = sign_in_directly();
        if (c.revoked) service.revoke_token(session.token);
        // Removes the error set for the failure case, so that the next case gets the service's own
        // answer.
        service.clear_faults();
        if (c.fault) service.set_fault({"POST", "/auth/logout"}, *c.fault);
        with([](Launcher& l, Launcher::Cx& cx) {
            // Set in each case, so the first two show that an answer replaces this text and the
            // third shows that it is left alone.
            l.status = "Your session expired. Please sign in again.";
            l.sign_out(cx);
        });
        ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.action_rx; }));
        EXPECT_EQ(read([](const Launcher& l) { return l.status; }), c.status);
    }
    // One request for each of the three cases, including those that the service turns down.
    EXPECT_EQ(service.request_count({"POST", "/auth/logout"}), 3u);
}

// Each of the first five cases has one reason not to install. Only the last has an offer and
// nothing else going on.
TEST_F(Actions, InstallGuards) {
    const struct {
        const char* name;
        bool offered;
        bool check_running;
        bool action_running;
        bool sign_in_running;
        bool studio_open;
        bool starts;
    } cases[] = {
        {"nothing offered", false, false, false, false, false, false},
        {"the check still runs", true, true, false, false, false, false},
        {"an action job runs", true, false, true, false, false, false},
        {"a sign-in runs", true, false, false, true, false, false},
        {"the Studio is open", true, false, false, false, true, false},
        {"offered and idle", true, false, false, false, false, true},
    };
    const model::Release offered{"9.9.9", "orlo-launcher-9.9.9.exe", 2048, std::string(64, 'b'), "stable", "windows-x64"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<core::Sender<launcher::UpdateMessage>> check;
        std::optional<core::Sender<launcher::ActionResult>> action;
        std::optional<core::Sender<launcher::SignInResult>> sign_in;
        with([&](Launcher& l, Launcher::Cx& cx) {
            l.status = "before";
            l.update = c.offered ? std::optional(offered) : std::nullopt;
            if (c.check_running) check = fake_job(l.update_rx);
            if (c.action_running) action = fake_job(l.action_rx);
            if (c.sign_in_running) sign_in = fake_job(l.sign_in_rx);
            if (c.studio_open) l.studio = real_studio(cx.app());
            // Called in the same block that sets up the state, so no tick can take an answer or
            // clear a field in between.
            l.install_update(cx);
            EXPECT_EQ(l.installing_update, c.starts);
            EXPECT_EQ(l.status, "before");
            // Removes this case's jobs and Studio, so that they do not block the next case.
            l.action_rx.reset();
            l.sign_in_rx.reset();
            l.studio.reset();
            // Dropped only when it is the pretended check. A started install reports through the
            // same receiver, and the wait below needs its answer.
            if (c.check_running) l.update_rx.reset();
        });
        // No installer is published, so a started install fails with the download's error.
        ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.update_rx; }));
        read([&](const Launcher& l) {
            // Cleared by the failed download as well, without which the retry further down would
            // be refused.
            EXPECT_FALSE(l.installing_update);
            EXPECT_EQ(l.update, c.offered ? std::optional(offered) : std::nullopt) << "the offer stays";
            EXPECT_EQ(l.status.starts_with("Failed: "), c.starts) << l.status;
        });
    }
    // Six cases made a single download request, so the five guarded ones never got as far as the
    // service.
    EXPECT_EQ(service.request_count({"GET", "/updates/stable/windows-x64/orlo-launcher-9.9.9.exe"}), 1u);
    with([](Launcher& l, Launcher::Cx& cx) { l.install_update(cx); });
    EXPECT_TRUE(read([](const Launcher& l) { return l.installing_update; })) << "a failed install can be retried";
    ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.update_rx; }));
    EXPECT_EQ(service.request_count({"GET", "/updates/stable/windows-x64/orlo-launcher-9.9.9.exe"}), 2u);
}

// `count` servers whose FiveM status endpoint is `fivem`'s.
std::vector<model::Server> servers_at(const test_service::TestService& fivem, int count) {
    // The servers share one address and differ only in their names, so results are told apart by
    // index.
    std::vector<model::Server> servers;
    for (int i = 0; i < count; ++i) {
        servers.push_back(server(std::to_string(i)));
        servers.back().address = fivem.address();
    }
    return servers;
}

TEST(StatusJob, ProbesInBatchesOfEightWithAMarkerAfterEach) {
    test_service::TestService fivem;
    auto [tx, rx] = core::channel<service::StatusMessage>();
    // Called directly on the test's thread, so all messages are waiting in the channel before the
    // first is read.
    launcher::poll_server_statuses(std::move(tx), servers_at(fivem, 10));
    std::vector<std::uint64_t> indexes;
    while (true) {
        auto got = rx.try_recv();
        auto* pair = std::get_if<service::StatusMessage>(&got);
        // Anything other than a message means that the channel has no more to give, which ends the
        // loop.
        if (!pair) break;
        indexes.push_back(pair->first);
        if (pair->first == launcher::batch_marker_index) {
            EXPECT_TRUE(std::holds_alternative<ServerStatus::Checking>(pair->second.state));
        }
    }
    // Ten results and two markers, one after the eight of the first batch and one after the
    // remaining two.
    ASSERT_EQ(indexes.size(), 12u);
    EXPECT_EQ(indexes[8], launcher::batch_marker_index);
    EXPECT_EQ(indexes[11], launcher::batch_marker_index);
    // Results within a batch may arrive in any order, so each batch is sorted by itself. The
    // markers at 8 and 11 stay where they arrived.
    std::sort(indexes.begin(), indexes.begin() + 8);
    std::sort(indexes.begin() + 9, indexes.begin() + 11);
    EXPECT_EQ(indexes, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, launcher::batch_marker_index, 8, 9,
                                                   launcher::batch_marker_index}));
}

TEST(StatusJob, StopsAfterTheBatchWhoseMarkerNobodyReads) {
    test_service::TestService fivem;
    auto [tx, rx] = core::channel<service::StatusMessage>();
    { auto gone = std::move(rx); }
    launcher::poll_server_statuses(std::move(tx), servers_at(fivem, 20));
    // The first eight servers are still asked although nobody receives their results. The marker
    // after them cannot be delivered, and the other twelve servers are left alone.
    EXPECT_EQ(fivem.request_count({"GET", "/dynamic.json"}), 8u);
}

// The channel must be found disconnected and not just empty: no marker was sent for the empty
// list, and the sender is gone when the call returns.
TEST(StatusJob, EmptyListSendsNothing) {
    auto [tx, rx] = core::channel<service::StatusMessage>();
    launcher::poll_server_statuses(std::move(tx), {});
    auto got = rx.try_recv();
    ASSERT_TRUE(std::holds_alternative<core::RecvError>(got));
    EXPECT_EQ(std::get<core::RecvError>(got), core::RecvError::Disconnected);
}

}  // namespace
}  // namespace launcher::testing
