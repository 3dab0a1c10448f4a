// The shared Launcher fixture.
#include "support.h"

#include "studio/studio.h"

namespace launcher::testing {

// Builds what the Launcher tests stand on: a real Studio whose load has ended, Server records, and
// the fixture's polling and direct sign-in. Waiting follows one pattern: look at a condition and,
// while it does not hold, run the entity's own poll to take in what its jobs sent. start must come
// before poll_until, settle or sign_in_directly, which reach through the optional launcher; the
// destructor checks it first.
gui::Entity<studio::Studio> real_studio(gui::App& app) {
    auto opened = studio::new_studio_entity(app, "http://127.0.0.1:9", {"token-1", {"100000000000000001", "Ada"}});
    const bool loaded = test_support::wait_until([&] {
        return opened.update(app, [](studio::Studio& s, studio::Studio::Cx& cx) {
            s.poll_jobs(cx);
            return !s.job.has_value();
        });
    });
    if (!loaded) ADD_FAILURE() << "the Studio's first load did not answer";
    return opened;
}

model::Server server(std::string id, std::size_t backgrounds, std::size_t cached) {
    model::Server s;
    s.name = "City " + id;
    s.category = "Roleplay";
    s.address = "127.0.0.1:30120";
    s.accent = "F58BC3";
    for (std::size_t i = 0; i < backgrounds; ++i) {
        model::BackgroundImage image{"bg-" + std::to_string(i), "/api/servers/" + id + "/backgrounds/bg-" +
                                                                   std::to_string(i), std::nullopt};
        // With 3 backgrounds and 1 cached, bg-0 gets a path and the other two keep nullopt.
        if (i < cached) image.image_path = "/cache/" + id + "-" + std::to_string(i) + ".webp";
        s.backgrounds.push_back(std::move(image));
    }
    // Moved last, since the name and the background paths above are built from it.
    s.id = std::move(id);
    return s;
}

LauncherTest::LauncherTest() = default;

LauncherTest::~LauncherTest() {
    // Jobs still running would otherwise go on past the test's end.
    if (launcher) settle();
}

void LauncherTest::start() {
    launcher = app().new_entity<Launcher>([](Launcher::Cx& cx) { return Launcher(cx); });
}

bool LauncherTest::poll_until(const std::function<bool(const Launcher&)>& done, std::chrono::milliseconds limit) {
    return test_support::wait_until(
        [&] {
            if (read([&](const Launcher& l) { return done(l); })) return true;
            with([](Launcher& l, Launcher::Cx& cx) { l.poll(cx); });
            return false;
        },
        limit);
}

bool LauncherTest::settle() {
    return poll_until([](const Launcher& l) { return !l.update_rx && !l.catalog_rx && !l.sign_in_rx && !l.action_rx; });
}

model::Session LauncherTest::sign_in_directly(std::string user_id, std::string name) {
    model::Session session{service.add_user(user_id, name), {user_id, name}};
    // Only the session is set; no catalogue load follows from this.
    with([&](Launcher& l, Launcher::Cx&) { l.session = session; });
    return session;
}

}  // namespace launcher::testing
