// The Launcher and a real Studio: opening it, and what the Studio's events and an expired session
// make the Launcher do.
#include <gtest/gtest.h>

#include "gui/testing.h"
#include "model/preferences.h"
#include "studio/studio.h"
#include "support.h"

namespace launcher::testing {
namespace {

using studio::Studio;
using studio::StudioEvent;

// Drives a Launcher together with the Studio entity it opens, and checks what reaches the Launcher
// when the Studio emits an event or meets an expired session. The constructor builds the Launcher
// and settles it; a test then signs in, opens the Studio through the Launcher and looks at the
// Launcher's fields. Two kinds of jobs run side by side: the Launcher's receivers, taken in by
// poll_until or next_tick, and the Studio's own job, taken in by finish_studio_job.
class StudioLink : public LauncherTest {
protected:
    StudioLink() {
        start();
        settle();
    }

    // Returns what the Launcher holds after the request, not whether it was granted: a refusal
    // gives nullopt when no Studio was open, and the one already there otherwise.
    std::optional<gui::Entity<Studio>> open_studio() {
        with([](Launcher& l, Launcher::Cx& cx) { l.open_studio(cx); });
        return read([](const Launcher& l) { return l.studio; });
    }

    // Lets the Studio's load job answer; the Studio applies it on its own poll.
    void finish_studio_job(const gui::Entity<Studio>& opened) {
        const bool answered = test_support::wait_until(
            [&] {
                // Looked at before polling, so a Studio without a job returns at once, and an
                // answer has been applied by the time this holds.
                if (!opened.read(app(), [](const Studio& s, gui::App&) { return s.job.has_value(); })) return true;
                opened.update(app(), [](Studio& s, Studio::Cx& cx) { s.poll_jobs(cx); });
                return false;
            },
            30s, 1ms);
        if (!answered) ADD_FAILURE() << "the Studio's job did not answer";
    }

    // The tests read the Launcher right after this call, so they count on the event having been
    // delivered when the update returns.
    void emit(const gui::Entity<Studio>& opened, StudioEvent event) {
        opened.update(app(), [&](Studio&, Studio::Cx& cx) { cx.emit(event); });
    }
};

TEST_F(StudioLink, OpensOnlyWithASessionAndCopiesIt) {
    EXPECT_FALSE(open_studio());
    const auto session = sign_in_directly();
    auto opened = open_studio();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->read(app(), [&](const Studio& s, gui::App&) {
        return s.session == session && s.api_url == service.base_url() && s.job.has_value();
    }));
    with([](Launcher& l, Launcher::Cx&) { l.installing_update = true; });
    auto second = open_studio();
    EXPECT_EQ(second, opened);  // refused while an update installs
}

TEST_F(StudioLink, ClosedReleasesTheStudioAndRefreshesTheCatalogue) {
    sign_in_directly();
    auto opened = open_studio();
    ASSERT_TRUE(opened);
    const auto weak = opened->downgrade();
    emit(*opened, StudioEvent::Closed);
    // The test's own strong handle has to go first, or the weak one would still upgrade after the
    // Launcher let go.
    opened.reset();
    EXPECT_FALSE(read([](const Launcher& l) { return l.studio.has_value(); }));
    EXPECT_TRUE(read([](const Launcher& l) { return l.catalog_rx.has_value(); }));
    EXPECT_FALSE(weak.upgrade());
}

TEST_F(StudioLink, ExpiredSessionInTheStudioSignsOut) {
    sign_in_directly();
    // Set before the Studio opens, because opening it starts the load that must meet the 401.
    service.set_fault({"GET", "/api/me"}, test_service::Fault::error(401, "Unauthorized"));
    auto opened = open_studio();
    ASSERT_TRUE(opened);
    finish_studio_job(*opened);
    EXPECT_TRUE(read([](const Launcher& l) {
        return !l.session && !l.studio && l.status == "Your session expired. Please sign in again.";
    }));
    EXPECT_TRUE(read([](const Launcher& l) { return l.action_rx.has_value(); }));  // the sign-out job
}

// As the user meets it: the Studio opened from the sidebar, its server's form, the session revoked on
// the service, then "Save changes". The Studio's 401 signs the window out, and the sign-out that
// follows sends the dead token, whose own 401 must not replace the reason with a raw status error.
TEST_F(StudioLink, ExpiryMetOnSaveStaysOnTheSignInScreen) {
    service.put_server(test_service::make_server("harbor", "Harbor City", service.address()));
    const auto session = sign_in_directly("123456789012345678", "Ada");
    // The owner can only be set once the sign-in has created the user.
    service.set_owner("harbor", session.user.id);
    // A direct sign-in loads no catalogue, so the refresh is asked for here.
    with([](Launcher& l, Launcher::Cx& cx) { l.refresh_servers(cx); });
    ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.catalog_rx && !l.servers.empty(); }));
    gui::Window& window = test_app.open_view({1240, 780}, *launcher);

    gui::click(window, "manage");
    auto opened = read([](const Launcher& l) { return l.studio; });
    ASSERT_TRUE(opened);
    finish_studio_job(*opened);
    // The server list must be drawn from the loaded data before its first row can be clicked.
    window.draw();
    gui::click(window, gui::IdChain("studio-servers") / gui::ElementId("server", 0));
    ASSERT_TRUE(opened->read(app(), [](const Studio& s, gui::App&) { return s.form.has_value(); }));

    // Only the service forgets the token; the save still goes out with it.
    service.revoke_token(session.token);
    gui::click(window, "save-server");
    finish_studio_job(*opened);
    // Waiting for the session alone would end too early: the sign-out's own 401 arrives later and
    // could still change the status.
    ASSERT_TRUE(poll_until([](const Launcher& l) { return !l.session && !l.action_rx; }));
    EXPECT_EQ(service.request_count({"POST", "/auth/logout"}), 1u);
    EXPECT_EQ(read([](const Launcher& l) { return l.status; }), "Your session expired. Please sign in again.");
    window.draw();
    EXPECT_EQ(gui::text_of(window, "sign-in-error"), "Your session expired. Please sign in again.");
}

TEST_F(StudioLink, LanguageChosenInTheStudioIsSaved) {
    sign_in_directly();
    auto opened = open_studio();
    ASSERT_TRUE(opened);
    std::filesystem::create_directories(local.path() / "OrloLauncher");
    // The event carries no language, so the new one must be current before it is emitted.
    i18n::detect_language("ja");
    emit(*opened, StudioEvent::LanguageChanged);
    EXPECT_EQ(read([](const Launcher& l) { return l.preferences.language; }), "ja");
    EXPECT_NE(test_support::read_file(local.path() / "OrloLauncher" / "preferences.json").find("\"ja\""),
              std::string::npos);
    i18n::detect_language("en");
}

TEST_F(StudioLink, ExpiredSessionOfAnActionAlsoReleasesTheStudio) {
    sign_in_directly();
    ASSERT_TRUE(open_studio());
    auto action = with([](Launcher& l, Launcher::Cx&) { return fake_job(l.action_rx); });
    action.send(launcher::ActionResult(std::unexpected(core::Error::session_expired())));
    // The answer lies in the channel until the Launcher's next poll.
    next_tick();
    EXPECT_TRUE(read([](const Launcher& l) { return !l.session && !l.studio; }));
}

}  // namespace
}  // namespace launcher::testing
