// The sidebar's list with a hundred cities on the headless platform: only the cards that show are
// built while the wheel goes down to the last city, which then selects as any other, and the search
// and the favourites filter list what they listed before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"
#include "input/text_input.h"
#include "launcher_fixture.h"

namespace {

using namespace gui;
using launcher::Launcher;
using Fixture = launcher::testing::LauncherWindow<TestApp>;

constexpr std::uint64_t city_count = 100;

void sign_in_with_cities(Launcher& l) {
    l.session = launcher::testing::demo_session();
    for (std::uint64_t i = 0; i < city_count; ++i) {
        l.servers.push_back(launcher::testing::city("city-" + std::to_string(i), "City " + std::to_string(i),
                                                    i % 2 ? "Roleplay" : "Serious RP", "F58BC3"));
        l.statuses.push_back({service::ServerStatus::Online{1, 64, 20}});
    }
    l.status = "Server data synced";
}

// The positions of the cards the frame built, in paint order.
std::vector<std::uint64_t> built_cards(Window& window) {
    std::vector<std::uint64_t> out;
    for (Node* n : window.painted_nodes())
        if (n->id && n->id->name == "city" && n->id->index) out.push_back(*n->id->index);
    return out;
}

// How many cards the list shows in part or whole.
std::size_t cards_in_view(Window& window) {
    std::size_t n = 0;
    for (Node* node : window.painted_nodes())
        if (node->id && node->id->name == "city" && !node->visible.empty()) ++n;
    return n;
}

TEST(SidebarList, OnlyTheCardsThatShowAreBuiltWhileScrollingReachesTheLastCity) {
    Fixture f(sign_in_with_cities);
    Window& w = *f.window;
    const std::size_t in_view = cards_in_view(w);
    ASSERT_GE(in_view, 5u);
    EXPECT_EQ(built_cards(w).front(), 0u);
    EXPECT_LE(built_cards(w).size(), in_view + 2 * list_margin_rows) << "far fewer than the hundred";
    // Down to the end of the list, where the wheel no longer moves it.
    for (float before = -1; w.scroll_offset_of(element(w, "server-list")).y != before;) {
        before = w.scroll_offset_of(element(w, "server-list")).y;
        scroll(w, "server-list", {0, -wheel_notch});
        std::vector<std::uint64_t> built = built_cards(w);
        ASSERT_FALSE(built.empty());
        EXPECT_LE(built.size(), in_view + 2 * list_margin_rows + 1);
        for (std::size_t i = 1; i < built.size(); ++i) EXPECT_EQ(built[i], built[i - 1] + 1) << "in list order";
    }
    Node& last = element(w, "server-list" / ElementId("city", city_count - 1));
    Node& list = element(w, "server-list");
    EXPECT_FLOAT_EQ(last.bounds.bottom(), list.bounds.bottom()) << "scrolled to its end";
    EXPECT_EQ(text_of(w, "server-list" / ElementId("city", city_count - 1)), "C9" "City 99" "Roleplay");

    click(w, "server-list" / ElementId("city", city_count - 1));
    EXPECT_EQ(f.read([](const Launcher& l) { return l.selected; }), city_count - 1);
    EXPECT_EQ(background_color(element(w, ElementId("city", city_count - 1)).style), rgb(0x43243E)) << "selected";
    EXPECT_EQ(text_of(w, "city-name"), "City 99");
}

TEST(SidebarList, TheSearchAndTheFavouritesFilterListTheirCitiesInOrder) {
    struct Case {
        const char* name;
        bool favorites_only;
        const char* query;
        const char* count;
        std::vector<std::uint64_t> first_cards;
    } cases[] = {
        {"a search for one city", false, "city 42", "1 / 100", {42}},
        {"a search for a category", false, "serious", "50 / 100", {0, 2, 4, 6}},
        {"favourites", true, "", "3 / 100", {7, 50, 98}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f([&](Launcher& l) {
            sign_in_with_cities(l);
            l.favorites_only = c.favorites_only;
            l.preferences.favorites = {"city-7", "city-50", "city-98"};
        });
        if (*c.query) {
            f.change([&](Launcher& l) {
                l.search_input.update(f.t.app(), [&](input::TextInput& input, auto&) {
                    input.content = core::SharedText(std::string(c.query));
                });
            });
        }
        EXPECT_EQ(text_of(*f.window, "server-count"), c.count);
        std::vector<std::uint64_t> built = built_cards(*f.window);
        ASSERT_GE(built.size(), c.first_cards.size());
        built.resize(c.first_cards.size());
        EXPECT_EQ(built, c.first_cards);
    }
}

}  // namespace
