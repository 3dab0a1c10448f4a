// The bottom row of the signed-in layout and the content overlay on the headless platform.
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

// Signs in with the demo cities in a headless window and compares the text of the status panel,
// the updates panel and the content overlay with what the selected server should give. The first
// test sets the selection and statuses before the window is looked at; the second works by clicks
// alone and reads the Launcher only to see whether a click got through.
TEST(Panels, StatusAndUpdatesFollowTheSelectedServer) {
    struct Case {
        const char* name;
        std::uint64_t selected;
        bool statuses;
        const char* label;
        const char* detail;
        std::string updates;
    } cases[] = {
        // The entry's title comes from the service and is drawn isolated, its body as it is.
        {"online", 0, true, "Online", "37 / 64 players · HTTP 42 ms", gui::isolate("Welcome") + "Neon Harbour is open."},
        {"unavailable", 2, true, "Unavailable", "Status unavailable. You can still try joining.",
         "Before you playThe launcher starts FiveM for you. Any running FiveM instance will be restarted when you press Play."},
        {"not probed yet", 1, false, "Checking", "Loading server status…", gui::isolate("Welcome") + "Sunset Valley is open."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f([&](Launcher& l) {
            sign_in_with_demo_cities(l);
            l.selected = c.selected;
            // The servers stay listed, so the selected one has no status entry at all and must be
            // shown as still being checked.
            if (!c.statuses) l.statuses.clear();
        });
        EXPECT_EQ(text_of(*f.window, "status-label"), c.label);
        EXPECT_EQ(text_of(*f.window, "status-detail"), c.detail);
        // The heading and the "View all" label come first in the panel's text, with no separator
        // before the entry.
        EXPECT_EQ(text_of(*f.window, "updates-panel"), std::string("Server updatesView all") + c.updates);
        EXPECT_FLOAT_EQ(element(*f.window, "status-panel").bounds.size.width, 270);
        EXPECT_FLOAT_EQ(element(*f.window, "status-panel").bounds.size.height, 188);
    }
}

TEST(ContentOverlay, ListsRulesOrUpdatesAndBlocksThePageBehindIt) {
    WindowFixture f(sign_in_with_demo_cities);
    click(*f.window, "rules");
    EXPECT_EQ(text_of(*f.window, "content-title"), "City rules");
    const Node& list = element(*f.window, "content-scroll");
    // Two rules are expected, and the check stops the test before the first is indexed.
    ASSERT_EQ(list.children.size(), 2u);
    EXPECT_EQ(text_content(*list.children[0]), gui::isolate("General") + gui::isolate("Be respectful") + "Treat every player with respect.");
    EXPECT_TRUE(has_element(*f.window, "footer"));

    // Covered: a click where the sidebar's card is does nothing.
    click_at(*f.window, center_of(element(*f.window, ElementId("city", 2))));
    // The selection is still the first server, although the card of index 2 lies under the click.
    EXPECT_EQ(f.read([](const Launcher& l) { return l.selected; }), 0u);
    click(*f.window, "close-content");
    EXPECT_FALSE(has_element(*f.window, "content-overlay"));

    // With the overlay closed the same card takes the click. The overlay then shows its empty text
    // for this server, not the hint that the updates panel gives in its place.
    click(*f.window, ElementId("city", 2));
    click(*f.window, "updates");
    EXPECT_EQ(text_of(*f.window, "content-title"), "Server updates");
    EXPECT_EQ(text_of(*f.window, "content-scroll"), "No content in this category");
}

}  // namespace
}  // namespace launcher::testing
