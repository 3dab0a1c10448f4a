// The server sidebar on the headless platform: the count, the favourites filter and the search, the
// cards with their logos or initials, the clicks that select a city or reach the account buttons, and
// a hundred cities of which only the cards that show are built.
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

// Types into the search field as a user would, through the focus. An assertion that fails here
// returns from this helper alone; the calling test runs on, and its own checks then fail too.
void type_query(Window& window, std::string_view text) {
    Node& search = element(window, "search");
    ASSERT_FALSE(search.children.empty());
    Node* field = search.children[0].get();
    // Follows first children down until a node tracks the focus. The field must therefore lie on
    // that path: an icon placed before it would end the walk at null and fail the assertion below.
    while (field && !(field->interactivity && field->interactivity->tracked_focus))
        field = field->children.empty() ? nullptr : field->children[0].get();
    ASSERT_NE(field, nullptr);
    // Typed text goes to the focused node, so the focus must be set first. An empty text just
    // leaves the field focused.
    window.focus(*field->interactivity->tracked_focus);
    type_text(window, text);
}

// The count is a bare "3" while nothing is filtered and "shown / total" otherwise; a query of
// spaces counts as no filter. Cards keep their position in the full server list, so the single
// favourite "northwind" is card 2, not card 0. Both filters must hold together: of two favourites,
// "north" leaves one.
TEST(Sidebar, CountsAndFiltersByFavouritesAndSearch) {
    struct Case {
        const char* name;
        bool favorites_only;
        std::vector<std::string> favorites;
        const char* query;
        const char* count;
        std::vector<std::uint64_t> cards;
        const char* empty_text;
    } cases[] = {
        {"everything", false, {}, "", "3", {0, 1, 2}, nullptr},
        {"spaces only", false, {}, "   ", "3", {0, 1, 2}, nullptr},
        {"favourites without any", true, {}, "", "0 / 3", {}, "None yet"},
        {"favourites", true, {"northwind"}, "", "1 / 3", {2}, nullptr},
        {"search", false, {}, "VALLEY", "1 / 3", {1}, nullptr},
        {"search by category words", false, {}, "rp serious", "1 / 3", {2}, nullptr},
        {"no match", false, {}, "xyz", "0 / 3", {}, "No servers match your search"},
        {"both", true, {"neon-harbour", "northwind"}, "north", "1 / 3", {2}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f([&](Launcher& l) {
            sign_in_with_demo_cities(l);
            l.favorites_only = c.favorites_only;
            l.preferences.favorites = {c.favorites.begin(), c.favorites.end()};
        });
        type_query(*f.window, c.query);
        EXPECT_EQ(text_of(*f.window, "server-count"), c.count);
        for (std::uint64_t i = 0; i < 3; ++i) {
            const bool shown = std::find(c.cards.begin(), c.cards.end(), i) != c.cards.end();
            // Looked for inside the list and for all three positions, so a card that should have
            // been filtered out fails as surely as a missing one.
            EXPECT_EQ(has_element(*f.window, "server-list" / ElementId("city", i)), shown) << i;
        }
        // A null expected text means the message must be absent, not that it is empty.
        EXPECT_EQ(has_element(*f.window, "server-list-empty"), c.empty_text != nullptr);
        if (c.empty_text) {
            EXPECT_EQ(text_of(*f.window, "server-list-empty"), c.empty_text);
        }
        EXPECT_EQ(text_of(*f.window, "favorites-filter"), c.favorites_only ? "♥ Saved" : "♡ Favorites");
    }
}

// Position 1 is selected and has no logo, position 2 has no logo either and is not selected, so
// the two colours of the initials are both covered. A card with a logo has no initials in its
// text.
TEST(Sidebar, CardsShowLogoOrInitialsAndMarkTheSelection) {
    WindowFixture f([](Launcher& l) {
        sign_in_with_demo_cities(l);
        l.selected = 1;
    });
    struct Case {
        std::uint64_t position;
        bool selected;
        bool logo;
        std::string text;
    } cases[] = {
        {0, false, true, gui::isolate("Neon Harbour") + gui::isolate("Roleplay")},
        {1, true, false, "SV" + gui::isolate("Sunset Valley") + gui::isolate("Roleplay")},
        {2, false, false, "N" + gui::isolate("Northwind") + gui::isolate("Serious RP")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const ElementId id("city", c.position);
        const Style card = painted_style(*f.window, id);
        EXPECT_EQ(background_color(card), rgb(c.selected ? 0x43243E : 0x271D35));
        // An unselected card's border has the colour of its background and so does not show.
        EXPECT_EQ(card.border_color, rgb(c.selected ? 0xB36B9A : 0x271D35));
        EXPECT_EQ(text_of(*f.window, id), c.text);
        // The card's first child is the logo box, 42 wide whether it holds an image or initials.
        const Node& logo = *element(*f.window, id).children[0];
        EXPECT_FLOAT_EQ(logo.bounds.size.width, 42);
        EXPECT_EQ(logo.children[0]->kind, c.logo ? NodeKind::Image : NodeKind::Text);
        if (!c.logo) {
            EXPECT_EQ(logo.children[0]->text_style.color, rgb(c.selected ? 0xF58BC3 : 0xF7F0FC));
        }
    }
    // Position 0 is not selected, so this is the hover colour of an ordinary card.
    hover(*f.window, ElementId("city", 0));
    EXPECT_EQ(background_color(painted_style(*f.window, ElementId("city", 0))), rgb(0x352741));
}

// Slide 2 is set beforehand so that the reset to 0 can be seen.
TEST(Sidebar, SelectingACitySavesItAndRestartsItsSlideshow) {
    WindowFixture f([](Launcher& l) {
        sign_in_with_demo_cities(l);
        l.slide = 2;
    });
    // The clock must move before the click. Otherwise a start time left over from the setup could
    // equal the current time, and the check on slide_started would pass without a restart.
    f.t.advance(std::chrono::seconds(3));
    click(*f.window, ElementId("city", 2));
    EXPECT_EQ(f.read([](const Launcher& l) { return l.selected; }), 2u);
    EXPECT_EQ(f.read([](const Launcher& l) { return l.slide; }), 0u);
    // The slideshow remembers the server by id, not by position.
    EXPECT_EQ(f.read([](const Launcher& l) { return l.slideshow_server; }), "northwind");
    EXPECT_EQ(f.read([&](const Launcher& l) { return l.slide_started == f.t.app().now(); }), true);
    // The id is searched with its quotes, so a longer id that merely contains it does not count.
    EXPECT_NE(test_support::read_file(f.preferences_file()).find("\"northwind\""), std::string::npos);
    EXPECT_EQ(text_of(*f.window, "city-name"), gui::isolate("Northwind"));
}

// The card is drawn for one list and clicked after another has arrived. Position alone would
// select the wrong server in the first case and point past the end in the second, where one server
// is left and the card had position 1. The click must change nothing, neither the selection nor
// the saved preferences.
TEST(Sidebar, AClickOnACardThatAnotherCatalogueMovedIsIgnored) {
    struct Case {
        const char* name;
        std::vector<model::Server> arrived;
    } cases[] = {
        {"another server at the position", [] {
             auto list = demo_cities();
             std::swap(list[1], list[2]);
             return list;
         }()},
        {"the list got shorter", {demo_cities()[0]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f(sign_in_with_demo_cities);
        hover(*f.window, ElementId("city", 1));
        // The point is taken before the list changes, and the click goes to that point, so it hits
        // the card as it was drawn.
        const Point card = center_of(element(*f.window, ElementId("city", 1)));
        f.change_behind_the_frame([&](Launcher& l) { l.servers = c.arrived; });
        click_at(*f.window, card);
        EXPECT_EQ(f.read([](const Launcher& l) { return l.selected; }), 0u);
        EXPECT_FALSE(f.read([](const Launcher& l) { return l.preferences.selected.has_value(); }));
        // No file at all shows that nothing was saved, not even an unchanged selection.
        EXPECT_FALSE(std::filesystem::exists(f.preferences_file()));
    }
}

// The filter is switched on before signing out, as the last check would prove little otherwise:
// signing out clears the session and the servers but keeps the filter.
TEST(Sidebar, TheFavouritesFilterAndTheAccountButtonsReachTheirHandlers) {
    WindowFixture f(sign_in_with_demo_cities);
    click(*f.window, "favorites-filter");
    EXPECT_TRUE(f.read([](const Launcher& l) { return l.favorites_only; }));
    EXPECT_EQ(text_of(*f.window, "favorites-filter"), "♥ Saved");
    click(*f.window, "sign-out");
    EXPECT_TRUE(f.read([](const Launcher& l) { return !l.session && l.servers.empty(); }));
    EXPECT_TRUE(f.read([](const Launcher& l) { return l.favorites_only; }));
}

constexpr std::uint64_t city_count = 100;

// Even positions are "Serious RP" and odd ones "Roleplay", fifty each, which the category search
// below relies on. The number in id and name equals the position.
void sign_in_with_cities(Launcher& l) {
    l.session = demo_session();
    for (std::uint64_t i = 0; i < city_count; ++i) {
        l.servers.push_back(city("city-" + std::to_string(i), "City " + std::to_string(i), i % 2 ? "Roleplay" : "Serious RP", "F58BC3"));
        // Servers and statuses grow together, so each server has its status at the same position.
        l.statuses.push_back({service::ServerStatus::Online{1, 64, 20}});
    }
    l.status = "Server data synced";
}

// The positions of the cards the frame built, in paint order.
std::vector<std::uint64_t> built_cards(Window& window) {
    std::vector<std::uint64_t> out;
    // The id "city" with an index marks a card; the other painted nodes are passed over.
    for (Node* n : window.painted_nodes())
        if (n->id && n->id->name == "city" && n->id->index) out.push_back(*n->id->index);
    return out;
}

// How many cards the list shows in part or whole.
std::size_t cards_in_view(Window& window) {
    std::size_t n = 0;
    // A card can be built and still lie outside the visible part of the list, so this count can be
    // lower than that of the built cards.
    for (Node* node : window.painted_nodes())
        if (node->id && node->id->name == "city" && !node->visible.empty()) ++n;
    return n;
}

// The number of cards in view is measured at the top of the list and then bounds every later
// frame, with list_margin_rows extra cards allowed on each side.
TEST(Sidebar, OnlyTheCardsThatShowAreBuiltWhileScrollingReachesTheLastCity) {
    WindowFixture f(sign_in_with_cities);
    Window& w = *f.window;
    const std::size_t in_view = cards_in_view(w);
    // Guards against a list too small to mean anything; it also makes sure that front() below has
    // an element to return.
    ASSERT_GE(in_view, 5u);
    EXPECT_EQ(built_cards(w).front(), 0u);
    EXPECT_LE(built_cards(w).size(), in_view + 2 * list_margin_rows) << "far fewer than the hundred";
    // Down to the end of the list, where the wheel no longer moves it.
    for (float before = -1; w.scroll_offset_of(element(w, "server-list")).y != before;) {
        // The offset is kept before each notch, and the loop ends once a notch leaves it
        // unchanged. The starting value of -1 differs from an unscrolled offset, so the loop is
        // entered.
        before = w.scroll_offset_of(element(w, "server-list")).y;
        scroll(w, "server-list", {0, -wheel_notch});
        std::vector<std::uint64_t> built = built_cards(w);
        ASSERT_FALSE(built.empty());
        // One more than at the top: in the middle of a scroll the first and the last card can both
        // be cut, which brings one extra card into view.
        EXPECT_LE(built.size(), in_view + 2 * list_margin_rows + 1);
        // Each position follows the one before it by exactly one, so no card is skipped or built
        // twice.
        for (std::size_t i = 1; i < built.size(); ++i) EXPECT_EQ(built[i], built[i - 1] + 1) << "in list order";
    }
    const ElementId last("city", city_count - 1);
    EXPECT_FLOAT_EQ(element(w, "server-list" / last).bounds.bottom(), element(w, "server-list").bounds.bottom())
        << "scrolled to its end";
    // "C9" are the initials of the words "City" and "99".
    EXPECT_EQ(text_of(w, "server-list" / last), "C9" + gui::isolate("City 99") + gui::isolate("Roleplay"));

    click(w, "server-list" / last);
    EXPECT_EQ(f.read([](const Launcher& l) { return l.selected; }), city_count - 1);
    EXPECT_EQ(background_color(element(w, last).style), rgb(0x43243E)) << "selected";
    EXPECT_EQ(text_of(w, "city-name"), gui::isolate("City 99"));
}

// "city 42" splits into two words: "city" occurs in all hundred, "42" in one. "serious" keeps the
// even positions, fifty of them.
TEST(Sidebar, WithAHundredCitiesTheSearchAndTheFavouritesFilterListTheirCitiesInOrder) {
    struct Case {
        const char* name;
        bool favorites_only;
        const char* query;
        const char* count;
        // Just the leading cards are listed, because a long result is not built in full: the fifty
        // matches need not all have a card.
        std::vector<std::uint64_t> first_cards;
    } cases[] = {
        {"a search for one city", false, "city 42", "1 / 100", {42}},
        {"a search for a category", false, "serious", "50 / 100", {0, 2, 4, 6}},
        {"favourites", true, "", "3 / 100", {7, 50, 98}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f([&](Launcher& l) {
            sign_in_with_cities(l);
            l.favorites_only = c.favorites_only;
            l.preferences.favorites = {"city-7", "city-50", "city-98"};
        });
        type_query(*f.window, c.query);
        EXPECT_EQ(text_of(*f.window, "server-count"), c.count);
        std::vector<std::uint64_t> built = built_cards(*f.window);
        // Checked before the cut, since resize would fill a shorter list with zeros, and position
        // 0 is a valid card.
        ASSERT_GE(built.size(), c.first_cards.size());
        built.resize(c.first_cards.size());
        EXPECT_EQ(built, c.first_cards);
    }
}

}  // namespace
}  // namespace launcher::testing
