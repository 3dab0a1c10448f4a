// The header bar on the headless platform: its items in order, the update button, the window
// buttons, the drag area and the language menu with its saved choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "launcher_fixture.h"

namespace launcher::testing {
namespace {

using namespace gui;

// Drives the header bar of a Launcher in a headless window. A setup function puts the Launcher
// into a state, the fixture opens its window, and the tests then find elements by id, send pointer
// input and check layout, painted style, platform window or Launcher state. Table cases open a
// fresh window each, so neither job state nor the count of window moves carries over from one case
// to the next.
TEST(Header, HoldsItsItemsInOrderAndTheUpdateButtonFollowsTheJobs) {
    struct Case {
        const char* name;
        bool offered;
        std::function<void(Launcher&)> jobs;
        // Null in the case without an offer, where the loop moves on before label and enabled are
        // read.
        const char* label;
        bool enabled;
    } cases[] = {
        {"no update", false, [](Launcher&) {}, nullptr, false},
        {"offered", true, [](Launcher&) {}, "Install update 1.4.0", true},
        {"installing", true, [](Launcher& l) {
             l.installing_update = true;
             // Replaces the receiver of the start-up check with one that never answers, so no poll
             // can end the installation while the case is being checked.
             l.update_rx = running<launcher::UpdateMessage>();
         }, "Downloading update…", false},
        {"a sign-in runs", true, [](Launcher& l) { l.sign_in_rx = running<launcher::SignInResult>(); }, "Install update 1.4.0", false},
        {"an action runs", true, [](Launcher& l) { l.action_rx = running<launcher::ActionResult>(); }, "Install update 1.4.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f([&](Launcher& l) {
            if (c.offered) l.update = model::Release{"1.4.0", "orlo-setup-1.4.0.exe", 1, std::string(64, 'a'), "stable", "windows-x64"};
            c.jobs(l);
        });
        const Node& header = element(*f.window, "header");
        EXPECT_FLOAT_EQ(header.bounds.size.height, 36);
        std::vector<std::string> ids;
        for (const auto& child : header.children)
            if (child->id) ids.push_back(child->id->to_string());
        std::vector<std::string> expected = {"header-language", "minimize", "close"};
        // With an offer the expected order is install-launcher-update, header-language, minimize,
        // close; without one, the last three.
        if (c.offered) expected.insert(expected.begin(), "install-launcher-update");
        EXPECT_EQ(ids, expected);
        if (!c.offered) continue;
        EXPECT_EQ(text_of(*f.window, "install-launcher-update"), c.label);
        // The pointer is placed first, so the style read next is the hovered one: opacity 0.9 and
        // a hand when enabled, 0.6 and the plain arrow when blocked.
        hover(*f.window, "install-launcher-update");
        const Style button = painted_style(*f.window, "install-launcher-update");
        EXPECT_FLOAT_EQ(button.opacity, c.enabled ? 0.9f : 0.6f);
        EXPECT_EQ(button.cursor, c.enabled ? CursorStyle::PointingHand : CursorStyle::Arrow);
        EXPECT_EQ(background_color(button), rgb(0xF58BC3));
        EXPECT_EQ(button.text.color, rgb(0x1B1426));
    }
}

TEST(Header, WindowButtonsAreSmallSquaresAndCloseRemovesTheWindow) {
    WindowFixture f([](Launcher&) {});
    for (const char* id : {"minimize", "close"}) {
        const Node& b = element(*f.window, id);
        EXPECT_FLOAT_EQ(b.bounds.size.width, 24) << id;
        EXPECT_FLOAT_EQ(b.bounds.size.height, 24) << id;
    }
    EXPECT_EQ(text_of(*f.window, "minimize"), "−");
    EXPECT_EQ(text_of(*f.window, "close"), "×");
    hover(*f.window, "close");
    EXPECT_EQ(background_color(painted_style(*f.window, "close")), rgb(0x61303A));
    click(*f.window, "minimize");
    EXPECT_TRUE(f.t.platform_window(*f.window).minimized);
    // Taken while the window still exists. After the close, f.window must not be relied on, so the
    // last check asks the app by id instead.
    const auto id = f.window->handle().window_id();
    click(*f.window, "close");
    f.t.draw();
    EXPECT_EQ(f.t.app().window_by_id(id), nullptr);
}

TEST(Header, IsTheDragAreaWhereNoButtonCoversIt) {
    struct Case {
        const char* name;
        // A function rather than a point, because the centre of a button is known only once that
        // case's window is laid out. The fixed points use y = 18, the middle of the 36-pixel bar,
        // while y = 300 lies well below it.
        std::function<Point(Window&)> at;
        int moves;
    } cases[] = {
        {"the app mark", [](Window&) { return Point{20, 18}; }, 1},
        {"the brand word", [](Window&) { return Point{50, 18}; }, 1},
        {"the free bar", [](Window&) { return Point{600, 18}; }, 1},
        {"the language toggle", [](Window& w) { return center_of(element(w, "toggle")); }, 0},
        {"minimise", [](Window& w) { return center_of(element(w, "minimize")); }, 0},
        {"the page below", [](Window&) { return Point{600, 300}; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f([](Launcher&) {});
        const Point at = c.at(*f.window);
        press(*f.window, at);
        // Press and release share one point, so a window move has to begin without any pointer
        // travel.
        release(*f.window, at);
        EXPECT_EQ(f.t.platform_window(*f.window).moves, c.moves);
    }
}

TEST(Header, TheLanguageMenuOpensClosesAndSwitchesTheWholeWindow) {
    // The demo cities are needed for the page parts checked at the end, such as the favorites
    // filter, to be in the window.
    WindowFixture f(sign_in_with_demo_cities);
    // Asks the Launcher's state rather than the drawn elements, so the answer does not depend on a
    // new frame.
    auto open = [&] { return f.read([](const Launcher& l) { return l.open_menu.has_value(); }); };
    press(*f.window, "toggle");
    release(*f.window, "toggle");
    ASSERT_TRUE(open());
    // A press between two options, inside the panel, leaves it open.
    const Bounds options = element(*f.window, "options").bounds;
    EXPECT_FLOAT_EQ(options.size.width, 220);
    // The panel hangs from the toggle's right edge and extends to the left.
    EXPECT_FLOAT_EQ(options.right(), element(*f.window, "toggle").bounds.right());
    press(*f.window, options.origin + Point{3, 3});
    release(*f.window, options.origin + Point{3, 3});
    EXPECT_TRUE(open());
    // On the toggle while open: closed, and it stays closed.
    press(*f.window, "toggle");
    release(*f.window, "toggle");
    // If both closing on an outside press and the toggle's own switch acted on this press, the
    // menu would close and open again at once; this check catches that.
    EXPECT_FALSE(open());
    // Open again, then a press on another button of the bar: closed.
    press(*f.window, "toggle");
    release(*f.window, "toggle");
    ASSERT_TRUE(open());
    press(*f.window, "minimize");
    release(*f.window, "minimize");
    EXPECT_FALSE(open());

    // The current language is shared by the whole process, so the scope is set up before the click
    // that changes it.
    LanguageScope restore("en");
    press(*f.window, "toggle");
    release(*f.window, "toggle");
    click(*f.window, "options/th");
    EXPECT_FALSE(open());
    EXPECT_EQ(i18n::current_code(), "th");
    EXPECT_EQ(f.read([](const Launcher& l) { return l.preferences.language; }), "th");
    // Looks for the quoted code in the file itself, which shows that the choice was written to
    // disk and not only kept in memory.
    EXPECT_NE(test_support::read_file(f.preferences_file()).find("\"th\""), std::string::npos);
    EXPECT_EQ(text_of(*f.window, "toggle"), "TH ▾");
    EXPECT_EQ(text_of(*f.window, "favorites-filter"), std::string(i18n::tr("♡ Favorites")));
    // Without this check a missing Thai text would go unnoticed, because the line above would then
    // compare English with English.
    EXPECT_NE(text_of(*f.window, "favorites-filter"), "♡ Favorites");
    EXPECT_EQ(element(*f.window, "footer").text_style.font_family, "Leelawadee UI");
}

// The language that is kept is the newly chosen one: a failed save does not roll the switch back,
// it only puts a message in the status line.
TEST(Header, AFailedLanguageSaveKeepsTheLanguageAndSaysSo) {
    LanguageScope restore("en");
    WindowFixture f(sign_in_with_demo_cities);
    // The fixture creates this folder in its constructor, so it can be removed only afterwards;
    // with the folder gone, the save made by the click fails.
    std::filesystem::remove_all(f.data.path() / "OrloLauncher");
    press(*f.window, "toggle");
    release(*f.window, "toggle");
    click(*f.window, "options/ja");
    EXPECT_EQ(i18n::current_code(), "ja");
    // Only the prefix is compared, leaving the reason after it open. The state holds it in English
    // even though Japanese is active by now.
    EXPECT_TRUE(f.read([](const Launcher& l) { return l.status.starts_with("Could not save: "); }));
}

}  // namespace
}  // namespace launcher::testing
