// The main window's views on the headless platform: which screen shows, the texts, sizes and colours
// that the layout fixes, and clicks and presses reaching the Launcher's handlers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "launcher_fixture.h"
#include "model/preferences.h"

namespace launcher::testing {
namespace {

using namespace gui;
using Fixture = launcher::testing::LauncherWindow<TestApp>;

// Checks the main window by what is laid out and painted as well as by the Launcher's state. A
// test gives Fixture a function that fills the Launcher's fields, then finds elements by id, reads
// their text, bounds or painted style, or sends presses and clicks. Handlers are checked through
// the Launcher's fields and, where something is saved, through preferences.json. Tables whose rows
// need different state build a new Fixture for each row, so nothing carries over. A change made
// behind the frame leaves the old elements on screen, which lets a click land on something
// outdated.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Types into the search box through the keyboard focus, so the text takes the same way as a
// user's. A failed ASSERT here ends only this helper; the calling test goes on.
void type_query(Window& window, std::string_view text) {
    Node& search = element(window, "search");
    ASSERT_FALSE(search.children.empty());
    Node* field = search.children[0].get();
    // Follows first children down to the node that tracks the focus. A leaf without one ends the
    // walk with nullptr, which the check below reports.
    while (field && !(field->interactivity && field->interactivity->tracked_focus))
        field = field->children.empty() ? nullptr : field->children[0].get();
    ASSERT_NE(field, nullptr);
    window.focus(*field->interactivity->tracked_focus);
    type_text(window, text);
}

// The screens exclude each other: an open legal text wins over the session, and a missing session
// over the server list. Each row names the element that must show and those of other screens that
// must not.
TEST(Screens, TheFirstTestThatHoldsDecides) {
    struct Case {
        const char* name;
        std::function<void(Launcher&)> setup;
        const char* shown;
        std::vector<const char*> absent;
    } cases[] = {
        {"signed out", [](Launcher&) {}, "discord-sign-in", {"city-page", "empty-retry", "footer"}},
        {"legal dialog first, even signed in",
         [](Launcher& l) {
             sign_in_with_demo_cities(l);
             l.legal = launcher::LegalKind::Privacy;
         },
         "legal-scroll-1", {"discord-sign-in", "city-page"}},
        {"signed in, no servers", [](Launcher& l) { l.session = launcher::testing::demo_session(); }, "empty-retry",
         {"city-page", "discord-sign-in"}},
        {"signed in with servers", sign_in_with_demo_cities, "city-page", {"empty-retry", "discord-sign-in", "content-overlay"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.setup);
        EXPECT_TRUE(has_element(*f.window, c.shown));
        // The header belongs to the window and not to one screen, so it is expected in each row.
        EXPECT_TRUE(has_element(*f.window, "header"));
        for (const char* id : c.absent) EXPECT_FALSE(has_element(*f.window, id)) << id;
    }
}

// The status doubles as the error line, but only texts that report a failure may appear there. A
// row without an error expects the element to be missing, not merely empty.
TEST(SignInPanel, ShowsOnlyFailuresAndWaitsForDiscord) {
    const std::string near_miss = "Your session expired. Please sign in again!";
    // The real sentence also has 43 characters, so this differs from it in the last one only. A
    // comparison by length or by a shorter prefix would take it for the real one and show it.
    ASSERT_EQ(near_miss.size(), 43u);
    struct Case {
        const char* name;
        std::string status;
        bool signing_in;
        std::optional<std::string> error;
    } cases[] = {
        {"initial status", "Sign in with Discord to choose a server", false, std::nullopt},
        {"signed out", "Signed out", false, std::nullopt},
        {"any failure", "Failed: whatever follows", false, "Failed: whatever follows"},
        {"sign-in failure", "Sign-in failed: Invalid login URL", false, "Sign-in failed: Invalid login URL"},
        {"settings", "Could not read settings: Invalid preferences.json", false, "Could not read settings: Invalid preferences.json"},
        {"save", "Could not save: disk full", false, "Could not save: disk full"},
        {"session expired", "Your session expired. Please sign in again.", false, "Your session expired. Please sign in again."},
        {"one character off", near_miss, false, std::nullopt},
        {"hidden while a sign-in runs", "Failed: earlier", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f([&](Launcher& l) {
            l.status = c.status;
            // The presence of a receiver is what marks a sign-in as running; the status is left as
            // it was, so the row shows that the running job hides it.
            if (c.signing_in) l.sign_in_rx = running<launcher::SignInResult>();
        });
        EXPECT_EQ(has_element(*f.window, "sign-in-error"), c.error.has_value());
        if (c.error) {
            EXPECT_EQ(text_of(*f.window, "sign-in-error"), *c.error);
        }
        const Style button = painted_style(*f.window, "discord-sign-in");
        EXPECT_EQ(text_of(*f.window, "discord-sign-in"), c.signing_in ? "Waiting for Discord approval…" : "Sign in with Discord");
        // Waiting dims the button and changes its label; the fill checked next is the same in both
        // states.
        EXPECT_FLOAT_EQ(button.opacity, c.signing_in ? 0.6f : 1.0f);
        EXPECT_EQ(background_color(button), rgb(0x5865F2));
        EXPECT_EQ(text_of(*f.window, ElementId("legal-link", 0)), "Terms of Service");
        EXPECT_EQ(text_of(*f.window, ElementId("legal-link", 1)), "Privacy Policy");
    }
}

TEST(SignInPanel, TheButtonAndTheLinksReachTheirHandlers) {
    Fixture f([](Launcher&) {});
    click(*f.window, "discord-sign-in");
    EXPECT_TRUE(f.read([](const Launcher& l) { return l.sign_in_rx.has_value(); }));
    // The label comes from the receiver that the click stored, with no answer needed yet.
    EXPECT_EQ(text_of(*f.window, "discord-sign-in"), "Waiting for Discord approval…");

    // Position 1 is the privacy policy; position 0 is the terms, as the link texts in the previous
    // test show.
    click(*f.window, ElementId("legal-link", 1));
    EXPECT_EQ(f.read([](const Launcher& l) { return l.legal; }), launcher::LegalKind::Privacy);
    EXPECT_EQ(text_of(*f.window, "close-legal"), "Close");
    // text_content joins texts without a separator, so finding this one string proves the order of
    // title, date and button as well as their presence.
    EXPECT_NE(text_content(*element(*f.window, "legal-scroll-1").parent).find("Privacy PolicyUpdated 2026-11-17Close"), std::string::npos);
    click(*f.window, "close-legal");
    EXPECT_FALSE(f.read([](const Launcher& l) { return l.legal.has_value(); }));
    // The sign-in begun above is not cancelled by reading a legal text; closing it leads back to
    // the same panel.
    EXPECT_TRUE(has_element(*f.window, "discord-sign-in"));
}

TEST(CatalogStatePanel, SaysWhetherServersAreLoadingAndOffersTheThreeWaysOut) {
    for (const bool loading : {true, false}) {
        SCOPED_TRACE(loading ? "loading" : "empty");
        Fixture f([&](Launcher& l) {
            l.session = launcher::testing::demo_session();
            l.status = "Could not connect to API: HTTP 500";
            // Only this receiver separates the two titles: session, status and the empty server
            // list are the same in both rounds.
            if (loading) l.catalog_rx = running<launcher::CatalogResult>();
        });
        EXPECT_EQ(text_of(*f.window, "catalog-title"), loading ? "Loading servers…" : "No servers available");
        EXPECT_EQ(text_of(*f.window, "catalog-status"), "Could not connect to API: HTTP 500");
        for (const char* id : {"empty-retry", "empty-studio", "empty-logout"}) {
            // The style is read under the pointer, so the colour expected below is the hover
            // colour.
            hover(*f.window, id);
            EXPECT_EQ(background_color(painted_style(*f.window, id)), rgb(0x47344F)) << id;
        }
    }
    Fixture f([](Launcher& l) { l.session = launcher::testing::demo_session(); });
    click(*f.window, "empty-logout");
    // No poll comes between the click and this check, so the session must be dropped at once and
    // not when the sign-out job answers.
    EXPECT_FALSE(f.read([](const Launcher& l) { return l.session.has_value(); }));
    EXPECT_TRUE(has_element(*f.window, "discord-sign-in"));
}

// Two things are kept apart here: the label changes only while the update itself installs, whereas
// a running sign-in or action leaves the label alone and just disables the button.
TEST(Header, HoldsItsItemsInOrderAndTheUpdateButtonFollowsTheJobs) {
    struct Case {
        const char* name;
        bool offered;
        std::function<void(Launcher&)> jobs;
        const char* label;
        bool enabled;
    } cases[] = {
        {"no update", false, [](Launcher&) {}, nullptr, false},
        {"offered", true, [](Launcher&) {}, "Install update 1.4.0", true},
        {"installing", true, [](Launcher& l) {
             l.installing_update = true;
             l.update_rx = running<launcher::UpdateMessage>();
         }, "Downloading update…", false},
        {"a sign-in runs", true, [](Launcher& l) { l.sign_in_rx = running<launcher::SignInResult>(); }, "Install update 1.4.0", false},
        {"an action runs", true, [](Launcher& l) { l.action_rx = running<launcher::ActionResult>(); }, "Install update 1.4.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f([&](Launcher& l) {
            if (c.offered) l.update = model::Release{"1.4.0", "orlo-setup-1.4.0.exe", 1, std::string(64, 'a'), "stable", "windows-x64"};
            c.jobs(l);
        });
        const Node& header = element(*f.window, "header");
        EXPECT_FLOAT_EQ(header.bounds.size.height, 36);
        std::vector<std::string> ids;
        for (const auto& child : header.children)
            if (child->id) ids.push_back(child->id->to_string());
        std::vector<std::string> expected = {"header-language", "minimize", "close"};
        // With an update offered the expected order is install-launcher-update, header-language,
        // minimize, close.
        if (c.offered) expected.insert(expected.begin(), "install-launcher-update");
        EXPECT_EQ(ids, expected);
        // Without an offer there is no button to look up, and the row's label is a null pointer.
        if (!c.offered) continue;
        EXPECT_EQ(text_of(*f.window, "install-launcher-update"), c.label);
        // Hovering brings out the difference: an enabled button goes to opacity 0.9 with a hand
        // cursor, a disabled one stays at 0.6 with the arrow.
        hover(*f.window, "install-launcher-update");
        const Style button = painted_style(*f.window, "install-launcher-update");
        EXPECT_FLOAT_EQ(button.opacity, c.enabled ? 0.9f : 0.6f);
        EXPECT_EQ(button.cursor, c.enabled ? CursorStyle::PointingHand : CursorStyle::Arrow);
        EXPECT_EQ(background_color(button), rgb(0xF58BC3));
        EXPECT_EQ(button.text.color, rgb(0x1B1426));
    }
}

TEST(Header, WindowButtonsAreSmallSquaresAndCloseRemovesTheWindow) {
    Fixture f([](Launcher&) {});
    for (const char* id : {"minimize", "close"}) {
        const Node& b = element(*f.window, id);
        EXPECT_FLOAT_EQ(b.bounds.size.width, 24) << id;
        EXPECT_FLOAT_EQ(b.bounds.size.height, 24) << id;
    }
    // These are the minus and multiplication signs, not a hyphen and a letter x, so the strings
    // must match exactly.
    EXPECT_EQ(text_of(*f.window, "minimize"), "−");
    EXPECT_EQ(text_of(*f.window, "close"), "×");
    hover(*f.window, "close");
    EXPECT_EQ(background_color(painted_style(*f.window, "close")), rgb(0x61303A));
    click(*f.window, "minimize");
    EXPECT_TRUE(f.t.platform_window(*f.window).minimized);
    // Taken while the window still exists. After the close the app is asked by id, and f.window is
    // not used again.
    const auto id = f.window->handle().window_id();
    click(*f.window, "close");
    f.t.draw();
    EXPECT_EQ(f.t.app().window_by_id(id), nullptr);
}

// The header is 36 high, so y = 18 runs through its middle. A button on the bar must take the
// press for itself, or using it would also start moving the window.
TEST(Header, IsTheDragAreaWhereNoButtonCoversIt) {
    struct Case {
        const char* name;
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
        // A new window for each row, so the move count starts from nothing.
        Fixture f([](Launcher&) {});
        const Point at = c.at(*f.window);
        press(*f.window, at);
        release(*f.window, at);
        EXPECT_EQ(f.t.platform_window(*f.window).moves, c.moves);
    }
}

TEST(Header, TheLanguageMenuOpensClosesAndSwitchesTheWholeWindow) {
    Fixture f(sign_in_with_demo_cities);
    auto open = [&] { return f.read([](const Launcher& l) { return l.open_menu.has_value(); }); };
    press(*f.window, "toggle");
    release(*f.window, "toggle");
    ASSERT_TRUE(open());
    // A press between two options, inside the panel, leaves it open.
    const Bounds options = element(*f.window, "options").bounds;
    EXPECT_FLOAT_EQ(options.size.width, 220);
    // The panel is wider than its toggle and grows to the left, which keeps it from running past
    // the toggle's right edge.
    EXPECT_FLOAT_EQ(options.right(), element(*f.window, "toggle").bounds.right());
    press(*f.window, options.origin + Point{3, 3});
    release(*f.window, options.origin + Point{3, 3});
    EXPECT_TRUE(open());
    // On the toggle while open: closed, and it stays closed.
    press(*f.window, "toggle");
    release(*f.window, "toggle");
    // If the press closed the menu as a press outside the panel and the toggle then acted on its
    // own, the menu would be open again here.
    EXPECT_FALSE(open());
    // Open again, then a press on another button of the bar: closed.
    press(*f.window, "toggle");
    release(*f.window, "toggle");
    ASSERT_TRUE(open());
    press(*f.window, "minimize");
    release(*f.window, "minimize");
    // The other button's press must both close the menu and not be taken for a choice in it.
    EXPECT_FALSE(open());

    LanguageScope restore("en");
    press(*f.window, "toggle");
    release(*f.window, "toggle");
    click(*f.window, "options/th");
    EXPECT_FALSE(open());
    EXPECT_EQ(i18n::current_code(), "th");
    EXPECT_EQ(f.read([](const Launcher& l) { return l.preferences.language; }), "th");
    // The choice has to reach the file too; the field checked above would be right even if nothing
    // had been written.
    EXPECT_NE(read_file(f.preferences_file()).find("\"th\""), std::string::npos);
    EXPECT_EQ(text_of(*f.window, "toggle"), "TH ▾");
    EXPECT_EQ(text_of(*f.window, "favorites-filter"), std::string(i18n::tr("♡ Favorites")));
    // Needed beside the check above: if the Thai text were missing and tr gave back its input,
    // that check would pass on the English label.
    EXPECT_NE(text_of(*f.window, "favorites-filter"), "♡ Favorites");
    // The language also decides the font, here seen on the footer, which is far from the menu that
    // made the change.
    EXPECT_EQ(element(*f.window, "footer").text_style.font_family, "Leelawadee UI");
}

TEST(Header, AFailedLanguageSaveKeepsTheLanguageAndSaysSo) {
    LanguageScope restore("en");
    Fixture f(sign_in_with_demo_cities);
    // Removed after the Fixture is built and before the choice, so that it is the write of
    // preferences.json that fails.
    std::filesystem::remove_all(f.data.path() / "OrloLauncher");
    press(*f.window, "toggle");
    release(*f.window, "toggle");
    click(*f.window, "options/ja");
    // The new language stays current in spite of the failed write; only the saving is reported as
    // failed.
    EXPECT_EQ(i18n::current_code(), "ja");
    // Only the prefix is compared, because the rest is the error's own text.
    EXPECT_TRUE(f.read([](const Launcher& l) { return l.status.starts_with("Could not save: "); }));
}

// The count is the plain total when nothing filters, and shown / total otherwise; a query of
// spaces counts as no query. Search ignores case and takes words in a different order, so "rp
// serious" finds the category "Serious RP". With both filters on, a server must pass both: of the
// two favourites only Northwind matches "north", which gives "1 / 3".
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
        Fixture f([&](Launcher& l) {
            sign_in_with_demo_cities(l);
            l.favorites_only = c.favorites_only;
            // Given as ids, while the expected cards are positions in the list.
            l.preferences.favorites = {c.favorites.begin(), c.favorites.end()};
        });
        type_query(*f.window, c.query);
        EXPECT_EQ(text_of(*f.window, "server-count"), c.count);
        for (std::uint64_t i = 0; i < 3; ++i) {
            const bool shown = std::find(c.cards.begin(), c.cards.end(), i) != c.cards.end();
            // A card keeps its position in the whole list when others are filtered out: with only
            // Northwind shown it is still city 2, not city 0. Clicks rely on that number to select
            // the right server.
            EXPECT_EQ(has_element(*f.window, "server-list" / ElementId("city", i)), shown) << i;
        }
        EXPECT_EQ(has_element(*f.window, "server-list-empty"), c.empty_text != nullptr);
        if (c.empty_text) {
            // The favourites filter without any favourite has its own text, different from that of
            // a search without a match.
            EXPECT_EQ(text_of(*f.window, "server-list-empty"), c.empty_text);
        }
        EXPECT_EQ(text_of(*f.window, "favorites-filter"), c.favorites_only ? "♥ Saved" : "♡ Favorites");
    }
}

// Texts in a card are joined without separators: "SVSunset ValleyRoleplay" is the initials SV, the
// name and the category. Neon Harbour has a logo, so its text starts with the name; the single
// word Northwind gives the one initial N.
TEST(Sidebar, CardsShowLogoOrInitialsAndMarkTheSelection) {
    Fixture f([](Launcher& l) {
        sign_in_with_demo_cities(l);
        l.selected = 1;
    });
    struct Case {
        std::uint64_t position;
        bool selected;
        bool logo;
        const char* text;
    } cases[] = {
        {0, false, true, "Neon HarbourRoleplay"},
        {1, true, false, "SVSunset ValleyRoleplay"},
        {2, false, false, "NNorthwindSerious RP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const ElementId id("city", c.position);
        const Style card = painted_style(*f.window, id);
        EXPECT_EQ(background_color(card), rgb(c.selected ? 0x43243E : 0x271D35));
        // An unselected card's border has the colour of its fill, so it cannot be seen; selecting
        // the card changes both colours.
        EXPECT_EQ(card.border_color, rgb(c.selected ? 0xB36B9A : 0x271D35));
        EXPECT_EQ(text_of(*f.window, id), c.text);
        const Node& logo = *element(*f.window, id).children[0];
        EXPECT_FLOAT_EQ(logo.bounds.size.width, 42);
        EXPECT_EQ(logo.children[0]->kind, c.logo ? NodeKind::Image : NodeKind::Text);
        if (!c.logo) {
            EXPECT_EQ(logo.children[0]->text_style.color, rgb(c.selected ? 0xF58BC3 : 0xF7F0FC));
        }
    }
    // Done after the loop, since the hover colour would otherwise replace the resting colour
    // expected for card 0.
    hover(*f.window, ElementId("city", 0));
    EXPECT_EQ(background_color(painted_style(*f.window, ElementId("city", 0))), rgb(0x352741));
}

TEST(Sidebar, SelectingACitySavesItAndRestartsItsSlideshow) {
    Fixture f([](Launcher& l) {
        sign_in_with_demo_cities(l);
        // Starts away from 0 so that the reset by the click can be seen.
        l.slide = 2;
    });
    // Moves the clock on, so that a start time left over from the window's opening would differ
    // from now.
    f.t.advance(std::chrono::seconds(3));
    click(*f.window, ElementId("city", 2));
    EXPECT_EQ(f.read([](const Launcher& l) { return l.selected; }), 2u);
    EXPECT_EQ(f.read([](const Launcher& l) { return l.slide; }), 0u);
    // The slideshow remembers the server by id and not by position.
    EXPECT_EQ(f.read([](const Launcher& l) { return l.slideshow_server; }), "northwind");
    EXPECT_EQ(f.read([&](const Launcher& l) { return l.slide_started == f.t.app().now(); }), true);
    EXPECT_NE(read_file(f.preferences_file()).find("\"northwind\""), std::string::npos);
    EXPECT_EQ(text_of(*f.window, "city-name"), "Northwind");
}

// A card belongs to the server it was drawn for. If the list has changed since the frame, the
// position may hold another server or none, and the click must neither select nor save anything.
TEST(Sidebar, AClickOnACardThatAnotherCatalogueMovedIsIgnored) {
    struct Case {
        const char* name;
        std::vector<model::Server> arrived;
    } cases[] = {
        {"another server at the position", [] {
             auto list = demo_cities();
             // Puts Northwind at position 1, where the frame still shows Sunset Valley.
             std::swap(list[1], list[2]);
             return list;
         }()},
        {"the list got shorter", {demo_cities()[0]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(sign_in_with_demo_cities);
        hover(*f.window, ElementId("city", 1));
        // Measured before the list changes, because the point has to come from the card the user
        // sees.
        const Point card = center_of(element(*f.window, ElementId("city", 1)));
        f.change_behind_the_frame([&](Launcher& l) { l.servers = c.arrived; });
        click_at(*f.window, card);
        EXPECT_EQ(f.read([](const Launcher& l) { return l.selected; }), 0u);
        EXPECT_FALSE(f.read([](const Launcher& l) { return l.preferences.selected.has_value(); }));
        // No file at all is the strict check: it shows that the ignored click did not even write
        // unchanged preferences.
        EXPECT_FALSE(std::filesystem::exists(f.preferences_file()));
    }
}

TEST(Sidebar, TheFavouritesFilterAndTheAccountButtonsReachTheirHandlers) {
    Fixture f(sign_in_with_demo_cities);
    click(*f.window, "favorites-filter");
    EXPECT_TRUE(f.read([](const Launcher& l) { return l.favorites_only; }));
    EXPECT_EQ(text_of(*f.window, "favorites-filter"), "♥ Saved");
    click(*f.window, "sign-out");
    // Signing out empties the server list together with the session, so the next user does not
    // start with the old catalogue.
    EXPECT_TRUE(f.read([](const Launcher& l) { return !l.session && l.servers.empty(); }));
    // The filter is a setting of the view and outlives the session.
    EXPECT_TRUE(f.read([](const Launcher& l) { return l.favorites_only; }));
}

// Starts from the second demo city, whose own theme supplies the background that the first three
// rows expect.
model::Server with_accent(std::string accent) {
    auto server = demo_cities()[1];
    server.accent = std::move(accent);
    return server;
}

// Text on the play button is white up to a luminance of 150 and dark above it. 0x969696 has 150 in
// each channel, so its luminance is 150 however the channels are weighted, and it still gets white
// text. The last row's palette is not painted as given: its accent EF6098 becomes F58BC3 and its
// background 191B20 becomes 271D35.
TEST(CityPage, PaintsTheThemeAndPicksThePlayTextColour) {
    struct Case {
        const char* name;
        model::Server server;
        std::uint32_t accent;
        std::uint32_t play_text;
        std::uint32_t background;
    } cases[] = {
        {"default accent", with_accent("F58BC3"), 0xF58BC3, 0x1B1426, 0x3A2212},
        {"luminance exactly 150", with_accent("969696"), 0x969696, 0xFFFFFF, 0x3A2212},
        {"white accent", with_accent("FFFFFF"), 0xFFFFFF, 0x1B1426, 0x3A2212},
        {"older palette", [] {
             auto s = with_accent("EF6098");
             s.theme.background = "191B20";
             s.theme.background_end = "101114";
             s.theme.text = "F3F4F6";
             return s;
         }(), 0xF58BC3, 0x1B1426, 0x271D35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f([&](Launcher& l) {
            sign_in_with_demo_cities(l);
            // One server is left, so the page shows it at position 0 without any selection being
            // made.
            l.servers = {c.server};
        });
        const Style play = painted_style(*f.window, "play");
        EXPECT_EQ(background_color(play), rgb(c.accent));
        EXPECT_EQ(play.text.color, rgb(c.play_text));
        EXPECT_EQ(painted_style(*f.window, "city-category").text.color, rgb(c.accent));
        const Style page = painted_style(*f.window, "city-page");
        // The background is optional and may hold something other than a gradient; both are
        // asserted first, since the lines below dereference them.
        ASSERT_TRUE(page.background);
        const auto* gradient = std::get_if<LinearGradient>(&*page.background);
        ASSERT_NE(gradient, nullptr);
        EXPECT_FLOAT_EQ(gradient->angle_degrees, 125);
        EXPECT_EQ(gradient->stops.front().color, rgb(c.background));
        EXPECT_EQ(text_of(*f.window, "play"), "▶   Play");
    }
}

// An invite counts only with a lower-case https scheme and one of the two Discord forms, followed
// by a code. A missing address, a code of 101 characters and a code with a space each leave the
// button out.
TEST(CityPage, ShowsTheDiscordButtonOnlyForAnAcceptedInvite) {
    struct Case {
        std::optional<std::string> url;
        bool shown;
    } cases[] = {
        {"https://discord.gg/orlo", true},
        {"https://discord.com/invite/orlo_2", true},
        {std::nullopt, false},
        {"HTTPS://discord.gg/orlo", false},
        {"https://discord.gg/" + std::string(101, 'a'), false},
        {"https://discord.gg/or lo", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("none"));
        Fixture f([&](Launcher& l) {
            sign_in_with_demo_cities(l);
            l.servers[0].discord_url = c.url;
        });
        EXPECT_EQ(has_element(*f.window, "server-discord"), c.shown);
        // Shows that the page itself was drawn, so a missing Discord button comes from the
        // address.
        EXPECT_TRUE(has_element(*f.window, "rules"));
    }
}

// The slide number may run past the number of images and is reduced when shown: 7 % 3 = 1, which
// is the second image, "2 / 3". Only cached images count, so a single one shows as a photo without
// counter or arrows.
TEST(CityPage, TheSlideshowShowsItsCounterAndTheArrowsMoveFromTheShownSlide) {
    struct Case {
        const char* name;
        std::uint64_t slide;
        int cached;
        const char* counter;
        bool photo;
    } cases[] = {
        {"slide 7 of 3", 7, 3, "2 / 3", true},
        {"first", 0, 3, "1 / 3", true},
        {"one cached image has no controls", 0, 1, nullptr, true},
        {"none cached", 4, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f([&](Launcher& l) {
            sign_in_with_demo_cities(l);
            l.slide = c.slide;
            // Takes the path from the backgrounds after the first `cached` ones: with 1 cached,
            // positions 1 and 2 lose theirs and position 0 keeps its own.
            for (int i = c.cached; i < 3; ++i) l.servers[0].backgrounds[static_cast<std::size_t>(i)].image_path.reset();
        });
        EXPECT_EQ(has_element(*f.window, "slide-counter"), c.counter != nullptr);
        EXPECT_EQ(has_element(*f.window, "previous-background"), c.counter != nullptr);
        if (c.counter) {
            EXPECT_EQ(text_of(*f.window, "slide-counter"), c.counter);
        }
        EXPECT_EQ(has_element(*f.window, "city-photo"), c.photo);
        // The shade goes with the photo; without an image neither is drawn.
        EXPECT_EQ(has_element(*f.window, "city-shade"), c.photo);
    }

    Fixture f(sign_in_with_demo_cities);
    auto slide = [&] { return f.read([](const Launcher& l) { return l.slide; }); };
    click(*f.window, "previous-background");
    // Going back from slide 0 wraps round to the last of the three, slide 2.
    EXPECT_EQ(slide(), 2u);
    EXPECT_EQ(text_of(*f.window, "slide-counter"), "3 / 3");
    click(*f.window, "next-background");
    EXPECT_EQ(slide(), 0u);
    // The slideshow advanced after the frame was drawn: the arrow still works from what it showed.
    f.change([](Launcher& l) { l.slide = 2; });
    press(*f.window, "next-background");
    f.change_behind_the_frame([](Launcher& l) { l.slide = 1; });
    release(*f.window, "next-background");
    // From the shown slide 2 the next is (2 + 1) % 3 = 0. Counting from the slide set behind the
    // frame, 1, would have given 2.
    EXPECT_EQ(slide(), 0u);
    // Fewer than two backgrounds, however the click got there: nothing moves, nothing divides.
    f.launcher->update(f.t.app(), [](Launcher& l, Launcher::Cx& cx) {
        // A value that no move could produce by chance: a step within a single background would
        // end on 0.
        l.slide = 5;
        l.next_background(0, 1, cx);
        l.previous_background(0, 0, cx);
        EXPECT_EQ(l.slide, 5u);
    });
}

// The heart, the list in memory and the file must all follow both clicks, so the file is read
// after adding and again after removing.
TEST(CityPage, FavouriteTwiceLeavesTheFavouritesAsTheyWere) {
    Fixture f(sign_in_with_demo_cities);
    EXPECT_EQ(text_of(*f.window, "favorite"), "♡");
    click(*f.window, "favorite");
    EXPECT_EQ(text_of(*f.window, "favorite"), "♥");
    EXPECT_NE(read_file(f.preferences_file()).find("\"neon-harbour\""), std::string::npos);
    click(*f.window, "favorite");
    EXPECT_EQ(text_of(*f.window, "favorite"), "♡");
    EXPECT_TRUE(f.read([](const Launcher& l) { return l.preferences.favorites.empty(); }));
    // The file must lose the id as well, or the favourite would still be in the saved preferences.
    EXPECT_EQ(read_file(f.preferences_file()).find("\"neon-harbour\""), std::string::npos);
}

TEST(CityPage, PlayWhileAnActionRunsIsDrawnWorkingAndDisabled) {
    Fixture f([](Launcher& l) {
        sign_in_with_demo_cities(l);
        l.action_rx = running<launcher::ActionResult>();
        // Far past the three demo servers. The page falls back to the last one, so it shows
        // Northwind at position 2.
        l.selected = 9;
    });
    EXPECT_EQ(text_of(*f.window, "play"), "▶   Working…");
    EXPECT_FLOAT_EQ(painted_style(*f.window, "play").opacity, 0.6f);
    EXPECT_EQ(text_of(*f.window, "city-name"), "Northwind");
}

// The panel tells three states apart: a server that answered, one whose status is known to be
// unavailable, and one with no status yet, which the last row gets by clearing the statuses.
// Northwind has no updates of its own, so its row expects the general text about playing.
TEST(Panels, StatusAndUpdatesFollowTheSelectedServer) {
    struct Case {
        const char* name;
        std::uint64_t selected;
        bool statuses;
        const char* label;
        const char* detail;
        const char* updates;
    } cases[] = {
        {"online", 0, true, "Online", "37 / 64 players · HTTP 42 ms", "WelcomeNeon Harbour is open."},
        {"unavailable", 2, true, "Unavailable", "Status unavailable. You can still try joining.",
         "Before you playThe launcher starts FiveM for you. Any running FiveM instance will be restarted when you press Play."},
        {"not probed yet", 1, false, "Checking", "Loading server status…", "WelcomeSunset Valley is open."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f([&](Launcher& l) {
            sign_in_with_demo_cities(l);
            l.selected = c.selected;
            if (!c.statuses) l.statuses.clear();
        });
        EXPECT_EQ(text_of(*f.window, "status-label"), c.label);
        EXPECT_EQ(text_of(*f.window, "status-detail"), c.detail);
        // Heading, button and first entry run together without separators, hence "Server
        // updatesView all" directly before the entry's title.
        EXPECT_EQ(text_of(*f.window, "updates-panel"), std::string("Server updatesView all") + c.updates);
        EXPECT_FLOAT_EQ(element(*f.window, "status-panel").bounds.size.width, 270);
        // The size is the same for short and long texts, so the layout does not jump when a status
        // arrives.
        EXPECT_FLOAT_EQ(element(*f.window, "status-panel").bounds.size.height, 188);
    }
}

TEST(ContentOverlay, ListsRulesOrUpdatesAndBlocksThePageBehindIt) {
    Fixture f(sign_in_with_demo_cities);
    click(*f.window, "rules");
    EXPECT_EQ(text_of(*f.window, "content-title"), "City rules");
    const Node& list = element(*f.window, "content-scroll");
    ASSERT_EQ(list.children.size(), 2u);
    // Category, title and text of one rule, joined in the order they are shown.
    EXPECT_EQ(text_content(*list.children[0]), "GeneralBe respectfulTreat every player with respect.");
    EXPECT_TRUE(has_element(*f.window, "footer"));

    // Covered: a click where the sidebar's card is does nothing.
    click_at(*f.window, center_of(element(*f.window, ElementId("city", 2))));
    // Position 0 is the initial selection; had the click passed through the overlay, this would be
    // 2.
    EXPECT_EQ(f.read([](const Launcher& l) { return l.selected; }), 0u);
    click(*f.window, "close-content");
    EXPECT_FALSE(has_element(*f.window, "content-overlay"));

    // The same card takes the click once the overlay is gone, and its city is the one without
    // updates.
    click(*f.window, ElementId("city", 2));
    click(*f.window, "updates");
    EXPECT_EQ(text_of(*f.window, "content-title"), "Server updates");
    // The overlay has its own text for an empty list, different from the one the updates panel
    // falls back to.
    EXPECT_EQ(text_of(*f.window, "content-scroll"), "No content in this category");
}

// A status may be a prefix followed by another message. The whole string goes through translate,
// while names that come from a server stay as they are.
TEST(Footer, ShowsTheStatusTranslated) {
    Fixture f([](Launcher& l) {
        sign_in_with_demo_cities(l);
        l.status = "Failed: Server data synced";
    });
    // After the Launcher made the saved (here: the system's) language current.
    LanguageScope language("zh-CN");
    // Changes nothing in the Launcher; it is there to have the window drawn again in the new
    // language.
    f.change([](Launcher&) {});
    EXPECT_EQ(text_of(*f.window, "status"), i18n::translate("Failed: Server data synced"));
    // Rules out that translate merely gave back its input, which would satisfy the check above.
    EXPECT_NE(text_of(*f.window, "status"), "Failed: Server data synced");
    // The city's name is the server's data and is not translated.
    EXPECT_EQ(text_of(*f.window, "city-name"), "Neon Harbour");
}

}  // namespace
}  // namespace launcher::testing
