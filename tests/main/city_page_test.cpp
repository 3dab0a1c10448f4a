// The city page on the headless platform: its theme and Play text colour, the Discord button, the
// slideshow's counter and arrows, the favourite button and Play while an action runs.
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

// Changes its own copy of the demo city at index 1. The accent is given as six hex digits without
// a leading hash.
model::Server with_accent(std::string accent) {
    auto server = demo_cities()[1];
    server.accent = std::move(accent);
    return server;
}

TEST(CityPage, PaintsTheThemeAndPicksThePlayTextColour) {
    struct Case {
        const char* name;
        model::Server server;
        std::uint32_t accent;
        // Dark text is used only when the accent's luminance is above 150. Grey 969696 has 150 in
        // each channel, so it sits exactly on the limit and keeps white text, while FFFFFF lies
        // above it and gets 0x1B1426.
        std::uint32_t play_text;
        std::uint32_t background;
    } cases[] = {
        {"default accent", with_accent("F58BC3"), 0xF58BC3, 0x1B1426, 0x3A2212},
        {"luminance exactly 150", with_accent("969696"), 0x969696, 0xFFFFFF, 0x3A2212},
        {"white accent", with_accent("FFFFFF"), 0xFFFFFF, 0x1B1426, 0x3A2212},
        {"older palette", [] {
             // These stored colours are not the ones painted: accent EF6098 is expected as F58BC3,
             // and background 191B20 as 271D35.
             auto s = with_accent("EF6098");
             s.theme.background = "191B20";
             s.theme.background_end = "101114";
             s.theme.text = "F3F4F6";
             return s;
         }(), 0xF58BC3, 0x1B1426, 0x271D35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture f([&](Launcher& l) {
            sign_in_with_demo_cities(l);
            // Must follow the sign-in helper, which fills the server list; the single entry left
            // is then the city shown.
            l.servers = {c.server};
        });
        const Style play = painted_style(*f.window, "play");
        EXPECT_EQ(background_color(play), rgb(c.accent));
        EXPECT_EQ(play.text.color, rgb(c.play_text));
        EXPECT_EQ(painted_style(*f.window, "city-category").text.color, rgb(c.accent));
        const Style page = painted_style(*f.window, "city-page");
        // Both assertions protect the reads after them: the background is optional, and get_if
        // returns null when it holds something other than a linear gradient.
        ASSERT_TRUE(page.background);
        const auto* gradient = std::get_if<LinearGradient>(&*page.background);
        ASSERT_NE(gradient, nullptr);
        EXPECT_FLOAT_EQ(gradient->angle_degrees, 125);
        EXPECT_EQ(gradient->stops.front().color, rgb(c.background));
        EXPECT_EQ(text_of(*f.window, "play"), "▶   Play");
    }
}

TEST(CityPage, ShowsTheDiscordButtonOnlyForAnAcceptedInvite) {
    struct Case {
        // Scheme, length and characters each decide: an upper-case scheme, a code of 101 letters
        // or a space in the code is enough to hide the button.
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
        WindowFixture f([&](Launcher& l) {
            sign_in_with_demo_cities(l);
            l.servers[0].discord_url = c.url;
        });
        EXPECT_EQ(has_element(*f.window, "server-discord"), c.shown);
        // The rules button is there in each row, so a missing Discord button cannot be explained
        // by a page that failed to draw.
        EXPECT_TRUE(has_element(*f.window, "rules"));
    }
}

TEST(CityPage, TheSlideshowShowsItsCounterAndTheArrowsMoveFromTheShownSlide) {
    struct Case {
        const char* name;
        // The stored slide may exceed the number of images and is wrapped when shown: 7 modulo 3
        // is 1, which counts as "2 / 3".
        std::uint64_t slide;
        int cached;
        // Null means that neither the counter nor the arrows may be drawn.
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
        WindowFixture f([&](Launcher& l) {
            sign_in_with_demo_cities(l);
            l.slide = c.slide;
            // Clears image paths from the end until only the wanted number is cached; with one
            // cached, indexes 1 and 2 lose theirs. It relies on the demo city having three
            // backgrounds.
            for (int i = c.cached; i < 3; ++i) l.servers[0].backgrounds[static_cast<std::size_t>(i)].image_path.reset();
        });
        EXPECT_EQ(has_element(*f.window, "slide-counter"), c.counter != nullptr);
        EXPECT_EQ(has_element(*f.window, "previous-background"), c.counter != nullptr);
        if (c.counter) {
            EXPECT_EQ(text_of(*f.window, "slide-counter"), c.counter);
        }
        EXPECT_EQ(has_element(*f.window, "city-photo"), c.photo);
        EXPECT_EQ(has_element(*f.window, "city-shade"), c.photo);
    }

    WindowFixture f(sign_in_with_demo_cities);
    auto slide = [&] { return f.read([](const Launcher& l) { return l.slide; }); };
    click(*f.window, "previous-background");
    // Stepping back from slide 0 wraps to the last of three, index 2, and the next step forward
    // wraps to 0 again.
    EXPECT_EQ(slide(), 2u);
    EXPECT_EQ(text_of(*f.window, "slide-counter"), "3 / 3");
    click(*f.window, "next-background");
    EXPECT_EQ(slide(), 0u);
    // The slideshow advanced after the frame was drawn: the arrow still works from what it showed.
    f.change([](Launcher& l) { l.slide = 2; });
    press(*f.window, "next-background");
    // The drawn arrow still belongs to slide 2, so releasing it gives (2 + 1) modulo 3, which is
    // 0. Working from the live value 1 would give 2 instead.
    f.change_behind_the_frame([](Launcher& l) { l.slide = 1; });
    release(*f.window, "next-background");
    EXPECT_EQ(slide(), 0u);
    // Fewer than two backgrounds, however the click got there: nothing moves, nothing divides.
    f.launcher->update(f.t.app(), [](Launcher& l, Launcher::Cx& cx) {
        // Starts at 5 because a step that went ahead with a count of one would store 0 and be
        // noticed.
        l.slide = 5;
        l.next_background(0, 1, cx);
        l.previous_background(0, 0, cx);
        EXPECT_EQ(l.slide, 5u);
    });
}

TEST(CityPage, FavouriteTwiceLeavesTheFavouritesAsTheyWere) {
    WindowFixture f(sign_in_with_demo_cities);
    EXPECT_EQ(text_of(*f.window, "favorite"), "♡");
    click(*f.window, "favorite");
    EXPECT_EQ(text_of(*f.window, "favorite"), "♥");
    // The preferences file is read too, as the toggle has to be saved and not just drawn. The
    // quotes make the search match the whole id.
    EXPECT_NE(test_support::read_file(f.preferences_file()).find("\"neon-harbour\""), std::string::npos);
    click(*f.window, "favorite");
    EXPECT_EQ(text_of(*f.window, "favorite"), "♡");
    // The second click must remove the entry both in memory and on disk; the heart alone would not
    // show a leftover.
    EXPECT_TRUE(f.read([](const Launcher& l) { return l.preferences.favorites.empty(); }));
    EXPECT_EQ(test_support::read_file(f.preferences_file()).find("\"neon-harbour\""), std::string::npos);
}

TEST(CityPage, PlayWhileAnActionRunsIsDrawnWorkingAndDisabled) {
    WindowFixture f([](Launcher& l) {
        sign_in_with_demo_cities(l);
        // A pending action result is what makes the page treat an action as running.
        l.action_rx = running<launcher::ActionResult>();
        // An index beyond the demo cities must not break the page: it shows Northwind, the city at
        // index 2, rather than going back to the first.
        l.selected = 9;
    });
    EXPECT_EQ(text_of(*f.window, "play"), "▶   Working…");
    EXPECT_FLOAT_EQ(painted_style(*f.window, "play").opacity, 0.6f);
    EXPECT_EQ(text_of(*f.window, "city-name"), gui::isolate("Northwind"));
}

}  // namespace
}  // namespace launcher::testing
