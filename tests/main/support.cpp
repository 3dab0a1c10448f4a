// The shared Launcher fixture.
#include "support.h"

#include <thread>

namespace launcher_test {

namespace {

struct StudioStandIn {};

}  // namespace

gui::Entity<studio::Studio> studio_stand_in(gui::App& app) {
    auto stand_in = app.new_entity<StudioStandIn>([](gui::Context<StudioStandIn>&) { return StudioStandIn{}; });
    auto handle = gui::WeakEntity<studio::Studio>(app.weak_state(), stand_in.entity_id()).upgrade();
    if (!handle) gui::fatal("the Studio stand-in is gone");
    return std::move(*handle);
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
        if (i < cached) image.image_path = "/cache/" + id + "-" + std::to_string(i) + ".webp";
        s.backgrounds.push_back(std::move(image));
    }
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
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!read([&](const Launcher& l) { return done(l); })) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        with([](Launcher& l, Launcher::Cx& cx) { l.poll(cx); });
    }
    return true;
}

bool LauncherTest::settle() {
    return poll_until([](const Launcher& l) { return !l.update_rx && !l.catalog_rx && !l.sign_in_rx && !l.action_rx; });
}

model::Session LauncherTest::sign_in_directly(std::string user_id, std::string name) {
    model::Session session{service.add_user(user_id, name), {user_id, name}};
    with([&](Launcher& l, Launcher::Cx&) { l.session = session; });
    return session;
}

}  // namespace launcher_test
