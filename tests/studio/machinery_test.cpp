// The Studio's job machinery on the test platform's manual clock: one job at a time, idle and busy,
// the time-outs, and what each result does to the state.
#include <gtest/gtest.h>

#include "fixture.h"

namespace studio::testing {
namespace {

using namespace std::chrono_literals;
using test_service::Fault;

// A job that will not answer for a long time: the service holds the request until it stops.
constexpr auto held = std::chrono::milliseconds(120'000);

// Checks how the Studio runs its background jobs, with the test service holding, refusing or
// answering requests and a hand-driven clock deciding when a result is applied. A test puts
// servers into the service, opens a Studio whose load lists them, and starts a job through a
// handler called inside act. It then lets finish_job bring in the result or advances the clock
// itself. Some tests leave the service out and put a prepared channel receiver into s.job, so that
// poll_jobs meets a chosen message or a closed channel. What came of it is read back through read,
// status, text and events.
class MachineryTest : public StudioTest {};

TEST_F(MachineryTest, NewStudioIsWorkingAtOnceThenLoadsTheUsersServers) {
    put_server("alpha", "Alpha");
    open_as_owner();
    // Checked before finish_job: the load is already under way once the Studio is open, and
    // nothing of its result has reached the state.
    EXPECT_TRUE(busy());
    EXPECT_EQ(status(), "Working…");
    EXPECT_TRUE(read([](const Studio& s) { return s.user.is_null() && s.servers.empty(); }));
    // The load has the long limit, as the three jobs on backgrounds do; the other jobs have 35 s.
    EXPECT_EQ(read([](const Studio& s) { return s.job_timeout; }), gui::Duration(180s));
    finish_job();
    EXPECT_EQ(status(), "Select a server to manage");
    EXPECT_EQ(read([](const Studio& s) { return s.servers.size(); }), 1u);
    EXPECT_EQ(read([](const Studio& s) { return s.role_for("alpha"); }), "owner");
}

TEST_F(MachineryTest, PollTaskRunsEveryTickOfTheManualClock) {
    put_server("alpha");
    open_as_owner();
    // The load answers on its own thread; only ticks of the manual clock apply it.
    ASSERT_TRUE(svc.wait_for_requests({"GET", "/api/servers"}, 1, 10s));
    // Two clocks are at work here. The answer arrives in real time, so the loop has to wait for
    // it, while each failed attempt moves the manual clock by one poll period so that a tick can
    // pick the answer up. The job is checked before the clock is moved, so no further tick is
    // given once it has ended.
    test_support::wait_until(
        [&] {
            if (!busy()) return true;
            app.advance(studio::poll_period);
            return false;
        },
        30s, 1ms);
    EXPECT_EQ(status(), "Select a server to manage");
}

TEST_F(MachineryTest, OneJobAtATimeAndRequestsMeanwhileAreDroppedSilently) {
    put_server("alpha");
    open_server("alpha");
    // Holds the request the reload waits for, so that its job is still running during everything
    // below.
    svc.set_fault({"GET", "/api/me"}, Fault::slow(held));
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_reload(w, cx); });
    ASSERT_TRUE(busy());
    type("name", "Renamed");
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        // A marker text: if one of the dropped requests reported anything, even a refusal, it
        // would be overwritten.
        s.status = "unchanged";
        s.save(cx);
        s.start_member_change(member_id, "admin", cx);
        s.on_reload(w, cx);
        s.remove_background("bg-1", cx);
        s.open_category_editor(w, cx);
    });
    EXPECT_EQ(status(), "unchanged");
    EXPECT_FALSE(read([](const Studio& s) { return s.modal.has_value(); }));
    EXPECT_EQ(svc.request_count({"PUT", "/api/servers/alpha"}), 0u);
    EXPECT_EQ(svc.request_count({"PUT", "/api/servers/alpha/members/*"}), 0u);
    EXPECT_EQ(svc.request_count({"DELETE", ""}), 0u);
}

TEST_F(MachineryTest, IdleMeansNoJobAndNoPendingColourPick) {
    put_server("alpha");
    open_server("alpha");
    EXPECT_TRUE(read([](const Studio& s) { return s.is_idle(); }));
    app.platform_window(*window_).handle = {gui::NativeWindowKind::Other, 1};
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_choose_color("accent", w, cx); });
    // is_idle covers more than the job: an open colour prompt also keeps the Studio from being
    // idle.
    EXPECT_FALSE(read([](const Studio& s) { return s.is_idle(); }));
    EXPECT_FALSE(busy());  // the handlers' busy is the job alone
    // An empty optional answers the prompt without a colour. The Studio must become idle again all
    // the same, or a cancelled pick would leave it waiting.
    ASSERT_TRUE(app.platform().answer_color_prompt(std::optional<gui::Hsla>()));
    app.advance(studio::poll_period);  // the prompt's answer reaches the channel
    app.advance(studio::poll_period);  // the poll takes it
    EXPECT_TRUE(read([](const Studio& s) { return s.is_idle(); }));
}

// Each of the ten jobs, its request held by the service, is given up on the first tick past its own
// limit and not a moment before.
TEST_F(MachineryTest, EveryJobTimesOutStrictlyAfterItsLimit) {
    using Start = std::function<void(StudioTest&)>;
    // Makes a Start of a plain Studio handler. The handler is captured by value because the
    // returned function is kept in the table and called long after this call has ended.
    auto handler = [](std::function<void(Studio&, gui::Window&, Studio::Cx&)> fn) -> Start {
        return [fn](StudioTest& t) { t.act(fn); };
    };
    // The held request must be one that the job really sends and waits for; otherwise the job
    // would finish with an answer instead of reaching its limit.
    struct Case {
        const char* name;
        Start start;
        test_service::Match held_request;
        gui::Duration limit;
    };
    const Case cases[] = {
        {"load", handler([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_reload(w, cx); }), {"GET", "/api/me"}, 180s},
        {"save", handler([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_save(w, cx); }), {"PUT", "/api/servers/alpha"}, 35s},
        {"create server",
         handler([](Studio& s, gui::Window& w, Studio::Cx& cx) {
             // The user is marked as a platform admin in the Studio's own state only. The service
             // has no say in it here, since the POST is held.
             s.user["platform_admin"] = true;
             s.on_create_server(w, cx);
             // on_create_server has just put its dialog into s.modal, so the form can be filled
             // and submitted within the same call. std::get throws if another kind of dialog is
             // open.
             auto& form = std::get<studio::StudioModal::CreateServer>(s.modal->modal.value).form;
             const studio::FormText typed[] = {{"id", "fresh"}, {"name", "Fresh"}};
             studio::create_form_inputs(typed, form.inputs, cx);
             s.on_modal_submit(w, cx);
         }),
         {"POST", "/api/servers"}, 35s},
        {"load members", handler([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.select_tab(3, w, cx); }),
         {"GET", "/api/servers/alpha/members"}, 35s},
        {"member change", handler([](Studio& s, gui::Window&, Studio::Cx& cx) { s.start_member_change(member_id, "editor", cx); }),
         {"PUT", "/api/servers/alpha/members/*"}, 35s},
        {"remove logo", handler([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_logo(w, cx); }),
         {"DELETE", "/api/servers/alpha/logo"}, 35s},
        {"upload logo",
         [](StudioTest& t) {
             // The handler only opens the file prompt, and the job starts when the answer comes
             // in. That takes two steps, so the upload cases cannot use the handler wrapper.
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_logo(w, cx); });
             t.answer_prompt({t.image_file("logo.webp", test_service::images::webp(32, 32))});
         },
         {"PUT", "/api/servers/alpha/logo"}, 35s},
        {"download backgrounds", handler([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.select_tab(4, w, cx); }),
         {"GET", "/api/servers/alpha/backgrounds/*"}, 180s},
        {"remove a background", handler([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_background("bg-1", w, cx); }),
         {"DELETE", "/api/servers/alpha/backgrounds/bg-1"}, 180s},
        {"upload backgrounds",
         [](StudioTest& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_backgrounds(w, cx); });
             t.answer_prompt({t.image_file("a.webp", test_service::images::webp(32, 32))});
         },
         {"POST", "/api/servers/alpha/backgrounds"}, 180s},
    };
    put_server("alpha");
    // Gives the media cases something to work on: a logo to remove, and bg-1 to download and to
    // remove by its id.
    svc.set_logo("alpha", test_service::images::webp(32, 32));
    svc.add_background("alpha", "bg-1", test_service::images::webp(32, 32));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A request held for the last case may reach the service only now: it no longer matters.
        svc.clear_faults();
        // Opened before the fault is set, because opening runs a load of its own: in the first
        // case the held route is GET /api/me, and the opening would never complete.
        open_server("alpha");
        svc.set_fault(c.held_request, Fault::slow(held));
        c.start(*this);
        ASSERT_TRUE(busy());
        EXPECT_EQ(read([](const Studio& s) { return s.job_timeout; }), c.limit);
        // The clock may have moved on while the prompt's answer came in: time counts from the start.
        const auto started = read([](const Studio& s) { return *s.job_started; });
        // Moves the clock to a moment counted from the job's start and not by a fixed step. If the
        // job started at 10 s and it is now 10.1 s, advance_to(34s) advances by 33.9 s.
        auto advance_to = [&](gui::Duration since_start) { app.advance(since_start - (app.app().now() - started)); };
        advance_to(c.limit - 1s);
        EXPECT_TRUE(busy());
        advance_to(c.limit);  // exactly at the limit: not yet
        EXPECT_TRUE(busy());
        // One poll period more makes the elapsed time greater than the limit, and this first tick
        // beyond it must give the job up.
        app.advance(studio::poll_period);
        EXPECT_FALSE(busy());
        // The request is still held, so nobody knows whether the service will carry it out. The
        // same words are used for the jobs that only read.
        EXPECT_EQ(status(), "The request timed out and may have been saved. Reload before retrying.");
    }
}

TEST_F(MachineryTest, ThreadEndingWithoutAnswerIsReportedOnTheNextTick) {
    put_server("alpha");
    open_server("alpha");
    act([](Studio& s, gui::Window&, Studio::Cx&) {
        // The sender is a local of this lambda and is destroyed at its end without having sent
        // anything, which closes the channel. The receiver kept in the job then has neither a
        // message nor a sender left.
        auto [sender, receiver] = core::channel<studio::JobMessage>();
        s.job.emplace(std::move(receiver));
    });
    // Polled in a call of its own, as the sender is gone only after the lambda above has returned.
    act([](Studio& s, gui::Window&, Studio::Cx& cx) { s.poll_jobs(cx); });
    EXPECT_FALSE(busy());
    EXPECT_EQ(status(), "The background task stopped. Reload to check the result.");
}

TEST_F(MachineryTest, SavedReplacesTheFormWhateverItShowedAndClosesASubmittingDialog) {
    put_server("alpha", "Alpha");
    put_server("beta", "Beta");
    open_server("alpha");
    type("name", "typed but not saved");
    model::Server saved;
    act([&](Studio& s, gui::Window& w, Studio::Cx& cx) {
        // The result is for beta while the form shows alpha with an unsaved name, so a form that
        // was merely refreshed or left alone would be noticed.
        saved = s.servers[1];
        saved.name = "Beta stored";
        s.open_category_editor(w, cx);
        // Set by hand, as if the open dialog had sent the request. This is what makes the result
        // close the dialog, although a category editor has nothing to do with the save.
        s.modal_submitting = true;
        s.tab = studio::StudioTab::Members;
        // The message is sent before the poll and the sender is still alive during it, so the poll
        // finds a waiting result and not a closed channel.
        auto [sender, receiver] = core::channel<studio::JobMessage>();
        (void)sender.send(StudioJobResult{StudioJobResult::Saved{saved}});
        s.job.emplace(std::move(receiver));
        s.poll_jobs(cx);
    });
    EXPECT_EQ(text("name"), "Beta stored");
    // The form now holds beta as a stored server, the tab has gone from Members back to Details,
    // and the entry at index 1 is replaced in place.
    EXPECT_TRUE(read([](const Studio& s) {
        return s.form->draft.id == "beta" && !s.form->is_new && !s.modal && !s.modal_submitting &&
               s.tab == studio::StudioTab::Details && s.servers[1].name == "Beta stored";
    }));
    EXPECT_EQ(text("owner"), owner_id);
    EXPECT_EQ(status(), "Saved successfully");
}

TEST_F(MachineryTest, SavedForAServerNotListedIsAppended) {
    put_server("alpha");
    open_server("alpha");
    act([&](Studio& s, gui::Window&, Studio::Cx& cx) {
        // A copy of alpha that differs in its id alone: results are matched to the list by id, so
        // this one finds no entry to replace.
        model::Server fresh = s.servers[0];
        fresh.id = "fresh";
        auto [sender, receiver] = core::channel<studio::JobMessage>();
        (void)sender.send(StudioJobResult{StudioJobResult::Saved{fresh}});
        s.job.emplace(std::move(receiver));
        s.poll_jobs(cx);
    });
    EXPECT_EQ(read([](const Studio& s) { return s.servers.size(); }), 2u);
}

TEST_F(MachineryTest, LoadedClosesTheFormButLeavesDialogTabAndMembers) {
    put_server("alpha");
    open_server("alpha");
    // Dialog, tab, member list and pending removal all get a value first, so that the check can
    // tell what was kept from what was reset.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        s.open_category_editor(w, cx);
        s.tab = studio::StudioTab::Logo;
        s.members = Json::object({{"owner", owner_id}});
        s.confirm_remove = member_id;
        // The reload comes last because a dialog cannot be opened while a job runs:
        // open_category_editor would be dropped.
        s.reload(cx);
    });
    finish_job();
    EXPECT_TRUE(read([](const Studio& s) {
        return !s.form && s.modal && s.tab == studio::StudioTab::Logo && s.members.is_object() && s.confirm_remove;
    }));
    EXPECT_EQ(status(), "Select a server to manage");
}

TEST_F(MachineryTest, FailedSubmitKeepsTheDialogWithItsErrorAndRefocuses) {
    put_server("alpha");
    open_server("alpha");
    // The fault answers one request and is then used up.
    svc.set_fault({"PUT", "/api/servers/alpha/members/" + std::string(member_id)}, Fault::error(400, "Refused").once());
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_add_member(w, cx); });
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) {
        auto& editor = std::get<studio::StudioModal::MemberEditor>(s.modal->modal.value);
        editor.user_id = studio::new_input(member_id, cx);
        s.on_modal_submit(w, cx);
    });
    EXPECT_TRUE(read([](const Studio& s) { return s.modal_submitting; }));
    finish_job();
    // The message goes both into the dialog and to the status line. With modal_submitting cleared,
    // the dialog can be corrected and sent again.
    EXPECT_TRUE(read([](const Studio& s) {
        return s.modal && s.modal->error == "Refused" && s.refocus_modal && !s.modal_submitting;
    }));
    EXPECT_EQ(status(), "Refused");
}

TEST_F(MachineryTest, MediaMergeComparesAllButMediaAndRevision) {
    put_server("alpha", "Alpha");
    open_server("alpha");
    // change edits a copy of the draft as if the service had returned it, and changed is what
    // apply_media_result must then return.
    struct Case {
        const char* name;
        std::function<void(model::Server&)> change;
        bool changed;
    } cases[] = {
        {"only revision, logo and backgrounds", [](model::Server& s) {
             s.revision += 5;
             s.logo_url = "http://x/logo";
             s.backgrounds = {{"bg-9", "http://x/bg-9", std::nullopt}};
         }, false},
        {"the name too", [](model::Server& s) {
             s.revision += 5;
             s.logo_url = "http://x/logo";
             s.name = "Renamed elsewhere";
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opens the form anew from the list entry, which the case before has replaced with its
        // fetched copy. Draft and list are therefore alike at the start of each case.
        act([&](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_server_row(s.servers[0], w, cx); });
        const model::Server draft = read([](const Studio& s) { return s.form->draft; });
        model::Server fetched = draft;
        c.change(fetched);
        EXPECT_EQ(act([&](Studio& s, gui::Window&, Studio::Cx&) { return s.apply_media_result(fetched, false); }), c.changed);
        const model::Server now = read([](const Studio& s) { return s.form->draft; });
        EXPECT_EQ(now.logo_url, fetched.logo_url);
        EXPECT_EQ(now.backgrounds, fetched.backgrounds);
        // The draft follows the service's revision only when nothing but media differs. In the
        // first case 1 becomes 6; in the second the service is at 11 and the draft stays at 6. A
        // save from that draft is then refused as stale and cannot overwrite the change made
        // elsewhere.
        EXPECT_EQ(now.revision, c.changed ? draft.revision : fetched.revision);
        EXPECT_EQ(now.name, draft.name);
        // The list entry takes the whole fetched record in both cases, even the name that the
        // draft does not accept.
        EXPECT_EQ(read([](const Studio& s) { return s.servers[0]; }), fetched);
    }
}

TEST_F(MachineryTest, BackgroundResultKeepsTheCachedLogoOfTheSameLogo) {
    put_server("alpha");
    open_server("alpha");
    act([](Studio& s, gui::Window&, Studio::Cx&) {
        s.servers[0].logo_url = "http://x/logo";
        s.servers[0].logo_path = "/cache/logo.webp";
        model::Server fetched = s.servers[0];
        fetched.logo_path.reset();
        // The URL stands for the picture. While it is unchanged, the cached path is carried over
        // into the new entry; once it differs, as below, the path is dropped, since that file
        // holds the old logo.
        s.apply_media_result(fetched, true);
        EXPECT_EQ(s.servers[0].logo_path, std::filesystem::path("/cache/logo.webp"));
        fetched.logo_url = "http://x/other";
        s.apply_media_result(fetched, true);
        EXPECT_FALSE(s.servers[0].logo_path);
        model::Server stranger = fetched;
        stranger.id = "stranger";
        // A media result for an id that is not listed adds nothing, unlike a Saved result, which
        // is appended.
        s.apply_media_result(stranger, false);
        EXPECT_EQ(s.servers.size(), 1u);
    });
}

TEST_F(MachineryTest, EverySessionExpiredEndsInTheEventOnce) {
    put_server("alpha");
    struct Case {
        const char* name;
        test_service::Match route;
        std::function<void(StudioTest&)> start;
    } cases[] = {
        {"load", {"GET", "/api/me"}, [](StudioTest&) {}},
        {"save", {"PUT", "/api/servers/alpha"}, [](StudioTest& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_save(w, cx); });
         }},
        {"members", {"GET", "/api/servers/alpha/members"}, [](StudioTest& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.select_tab(3, w, cx); });
         }},
        {"remove logo", {"DELETE", "/api/servers/alpha/logo"}, [](StudioTest& t) {
             t.act([](Studio& s, gui::Window&, Studio::Cx& cx) { s.remove_logo(cx); });
         }},
        {"remove background", {"DELETE", "/api/servers/alpha/backgrounds/bg-1"}, [](StudioTest& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_remove_background("bg-1", w, cx); });
         }},
        {"member change", {"PUT", "/api/servers/alpha/members/*"}, [](StudioTest& t) {
             t.act([](Studio& s, gui::Window&, Studio::Cx& cx) { s.start_member_change(member_id, "editor", cx); });
         }},
        // The change was made; the list read after it answers 401.
        {"member list after a change", {"GET", "/api/servers/alpha/members"}, [](StudioTest& t) {
             t.act([](Studio& s, gui::Window&, Studio::Cx& cx) { s.start_member_change(member_id, "editor", cx); });
         }},
        {"logo upload", {"PUT", "/api/servers/alpha/logo"}, [](StudioTest& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_logo(w, cx); });
             t.answer_prompt({t.image_file("logo.webp", test_service::images::webp(32, 32))});
         }},
        {"backgrounds upload", {"POST", "/api/servers/alpha/backgrounds"}, [](StudioTest& t) {
             t.act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_upload_backgrounds(w, cx); });
             // With two files chosen, a job that reported the refusal for each file would be
             // caught sending the event twice.
             t.answer_prompt({t.image_file("a.webp", test_service::images::webp(32, 32)),
                              t.image_file("b.webp", test_service::images::webp(32, 32))});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.clear_faults();
        // The load runs as part of opening, so its fault must be in place beforehand. In the other
        // cases the Studio is opened first, so that only the request under test meets the 401.
        if (std::string_view(c.name) == "load") {
            svc.set_fault(c.route, Fault::error(401, "Unauthorized"));
            open_as_owner();
        } else {
            open_server("alpha");
            svc.set_fault(c.route, Fault::error(401, "Unauthorized"));
            c.start(*this);
        }
        finish_job();
        // Compared with a whole vector, so that a second event fails the test just as a missing
        // one does.
        EXPECT_EQ(events(), std::vector<StudioEvent>{StudioEvent::SessionExpired});
        EXPECT_EQ(status(), "Your session expired. Please sign in again.");
    }
}

}  // namespace
}  // namespace studio::testing
