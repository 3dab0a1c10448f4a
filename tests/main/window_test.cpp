// The main window's opening on the headless platform, the quit rules, and the two icons.
#include <gtest/gtest.h>

#include "embedded/assets.h"
#include "gui/testing.h"
#include "input/actions.h"
#include "main/window.h"
#include "support.h"

namespace launcher::testing {
namespace {

// Opens the launcher window on a headless test platform and checks its size, its position, and
// when the application asks to quit. The fixture gives the application a platform with a full HD
// display and keeps a plain pointer to that platform. A test drives windows through the
// application, then reads the outcome from the platform's records. The window options and the
// failing open build their own application instead. The icon tests need none and read the embedded
// bytes directly.
class LauncherWindow : public LauncherTest {
protected:
    LauncherWindow() {
        auto owned = std::make_unique<gui::TestPlatform>();
        // The pointer must be taken before the move below, which leaves `owned` null.
        test_platform = owned.get();
        test_platform->display = gui::Bounds{{0, 0}, {1920, 1080}};
        application = std::make_unique<gui::App>(std::move(owned), std::make_shared<const launcher::Assets>());
    }
    // Not owned: the application holds the platform, so this is valid only while `application`
    // lives.
    gui::TestPlatform* test_platform;
    std::unique_ptr<gui::App> application;
};

TEST(WindowOptions, CentredOnThePrimaryDisplay) {
    const struct {
        const char* name;
        std::optional<gui::Bounds> display;
        // Half the space left over on each axis, added to the display's own origin: (1920 - 1240)
        // / 2 = 340 and (1080 - 780) / 2 = 150. On the second display (2560 - 1240) / 2 = 660 is
        // added to 1920. Without a display the origin stays at zero.
        gui::Point origin;
    } cases[] = {
        {"full HD at the origin", gui::Bounds{{0, 0}, {1920, 1080}}, {340, 150}},
        {"display to the right", gui::Bounds{{1920, 0}, {2560, 1440}}, {1920 + 660, 330}},
        {"no display", std::nullopt, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui::TestApp test_app;
        test_app.platform().display = c.display;
        const auto options = launcher::launcher_window_options(test_app.app());
        EXPECT_EQ(options.bounds.origin.x, c.origin.x);
        EXPECT_EQ(options.bounds.origin.y, c.origin.y);
        EXPECT_EQ(options.bounds.size, (gui::Size{1240, 780}));
        // Stops here when there is no minimum, since the next line dereferences it.
        ASSERT_TRUE(options.minimum_size.has_value());
        EXPECT_EQ(*options.minimum_size, (gui::Size{1000, 680}));
        EXPECT_FALSE(options.titlebar);
        EXPECT_TRUE(options.focus);
        EXPECT_TRUE(options.show);
    }
}

TEST_F(LauncherWindow, OpensTheLauncherWindowAndQuitsWhenItCloses) {
    application->run(launcher::open_launcher_window);
    ASSERT_EQ(test_platform->windows.size(), 1u);
    EXPECT_EQ(test_platform->windows[0]->size, (gui::Size{1240, 780}));
    EXPECT_EQ(test_platform->activations, 1);
    // Checked first, because the loop below would pass without testing anything on an empty list.
    EXPECT_FALSE(application->key_bindings().empty()) << "the text input's keys are bound";
    for (const auto& binding : application->key_bindings()) EXPECT_EQ(binding.context, "TextInput");

    auto window = application->windows().at(0);
    (void)window.update(*application, [](gui::Window& w, gui::App&) {
        w.draw();
        EXPECT_TRUE(gui::has_element(w, "discord-sign-in")) << "the root view is a new, signed-out Launcher";
        w.minimize();
    });
    // Read between minimising and removing, so the quit seen below can only come from the removal.
    EXPECT_FALSE(test_platform->quit_requested) << "minimising does not quit";
    (void)window.update(*application, [](gui::Window& w, gui::App&) { w.remove_window(); });
    EXPECT_TRUE(test_platform->quit_requested);
}

TEST_F(LauncherWindow, QuitWaitsForTheLastWindow) {
    application->run(launcher::open_launcher_window);
    gui::WindowOptions second;
    // A second window with an empty view, so that two are open when the quit rule is asked.
    auto other = application->open_window(second, [](gui::Window&, gui::App&) { return gui::AnyView{}; });
    ASSERT_TRUE(other.has_value());
    launcher::quit_when_no_windows(*application);
    EXPECT_FALSE(test_platform->quit_requested);

    launcher::activate_all_windows(*application);
    // Exactly one for each window: opening must not have counted as an activation.
    for (auto* w : test_platform->windows) EXPECT_EQ(w->activated, 1);

    launcher::quit_app(*application);
    EXPECT_TRUE(test_platform->quit_requested) << "quits whatever windows are open";
}

TEST(LauncherWindowDeathTest, WindowThatCannotOpenStopsTheProgram) {
    // The death test runs this block in a child process and matches the text against its error
    // output, so the platform and application are built inside it.
    EXPECT_DEATH(
        {
            auto platform = std::make_unique<gui::TestPlatform>();
            platform->fail_to_open_windows = true;
            gui::App app(std::move(platform));
            app.run(launcher::open_launcher_window);
        },
        "Cannot open launcher window: no display");
}

TEST(Assets, AnswerTheTwoIconsByTheirExactNames) {
    const launcher::Assets assets;
    const struct {
        const char* name;
        std::string path;
        // No value means that the load must answer nothing for this path.
        std::optional<std::string> file;
    } cases[] = {
        {"logo", "app-logo.svg", "icons/app-logo.svg"},
        {"mark", "app-mark.svg", "icons/app-mark.svg"},
        {"other letter case", "App-Mark.svg", std::nullopt},
        {"with a folder", "icons/app-mark.svg", std::nullopt},
        {"other icon", "close.svg", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = assets.load(c.path);
        if (!c.file) {
            EXPECT_EQ(loaded, std::nullopt);
            continue;
        }
        ASSERT_TRUE(loaded.has_value());
        // Compares addresses, not text. The embedded table is asked with the "icons/" folder in
        // front, while `load` takes the bare name.
        EXPECT_EQ(loaded->data(), embedded::assets(*c.file)->data()) << "the embedded bytes, not a copy";
        EXPECT_TRUE(loaded->starts_with("<svg ")) << *loaded;
        EXPECT_NE(loaded->find("viewBox=\"0 0 128 128\""), std::string_view::npos);
        EXPECT_EQ(assets.load(c.path)->data(), loaded->data()) << "the same bytes every time";
    }
    EXPECT_NE(assets.load("app-logo.svg")->find("#F58BC3"), std::string_view::npos) << "accent square";
    EXPECT_NE(assets.load("app-mark.svg")->find("#fff"), std::string_view::npos) << "white, tinted when drawn";
    for (std::string_view folder : {"", "icons", "/anything/else"}) {
        SCOPED_TRACE(folder);
        // The folder argument makes no difference: each one gets the same two names, in this
        // order.
        EXPECT_EQ(assets.list(folder), (std::vector<std::string>{"app-logo.svg", "app-mark.svg"}));
    }
}

}  // namespace
}  // namespace launcher::testing
