// Which screen the main window shows, the sign-in panel with its failures and links, the catalogue
// state panel and the footer, on the headless platform.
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

// The order is legal dialog, sign-in, empty catalogue, city page. Each row names the element that
// proves its screen and those of the screens that must give way, since finding the first alone
// would not show that the others are gone.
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
             // The full sign-in comes with the dialog on purpose: without the dialog this state
             // shows the city page, so the row proves which of the two wins.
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
        // Each row gets its own window, so a dialog or session from one row cannot decide the
        // next.
        WindowFixture f(c.setup);
        EXPECT_TRUE(has_element(*f.window, c.shown));
        // The header belongs to every screen in the table, also the one with the legal dialog.
        EXPECT_TRUE(has_element(*f.window, "header"));
        for (const char* id : c.absent) EXPECT_FALSE(has_element(*f.window, id)) << id;
    }
}

// The status text becomes an error only when it reads as a failure: by its opening, as in "Failed:
// " or "Could not save: ", or as the complete session sentence. Ordinary statuses such as "Signed
// out" leave the error element out altogether, and a running sign-in hides even a failure.
TEST(SignInPanel, ShowsOnlyFailuresAndWaitsForDiscord) {
    const std::string near_miss = "Your session expired. Please sign in again!";
    // The near miss must be as long as the accepted sentence and differ in its last character, so
    // that a check of length or opening words would wrongly let it through.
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
        WindowFixture f([&](Launcher& l) {
            l.status = c.status;
            // A filled sign_in_rx is what marks a sign-in as running; the status text has no part
            // in that.
            if (c.signing_in) l.sign_in_rx = running<launcher::SignInResult>();
        });
        EXPECT_EQ(has_element(*f.window, "sign-in-error"), c.error.has_value());
        // Without an expected error there is no text to dereference, and the line above has
        // already required the element to be absent.
        if (c.error) {
            EXPECT_EQ(text_of(*f.window, "sign-in-error"), *c.error);
        }
        const Style button = painted_style(*f.window, "discord-sign-in");
        EXPECT_EQ(text_of(*f.window, "discord-sign-in"), c.signing_in ? "Waiting for Discord approval…" : "Sign in with Discord");
        EXPECT_FLOAT_EQ(button.opacity, c.signing_in ? 0.6f : 1.0f);
        // Waiting dims the button through its opacity alone; the background colour stays the same
        // in both states.
        EXPECT_EQ(background_color(button), rgb(0x5865F2));
        EXPECT_EQ(text_of(*f.window, ElementId("legal-link", 0)), "Terms of Service");
        EXPECT_EQ(text_of(*f.window, ElementId("legal-link", 1)), "Privacy Policy");
    }
}

// The steps build on each other: the legal link is clicked while the sign-in still runs, so this
// also shows that waiting does not block the links, and closing the dialog leads back to the
// sign-in panel.
TEST(SignInPanel, TheButtonAndTheLinksReachTheirHandlers) {
    WindowFixture f([](Launcher&) {});
    click(*f.window, "discord-sign-in");
    EXPECT_TRUE(f.read([](const Launcher& l) { return l.sign_in_rx.has_value(); }));
    EXPECT_EQ(text_of(*f.window, "discord-sign-in"), "Waiting for Discord approval…");

    // Index 1 is the privacy policy and index 0 the terms, as the labels in the test above fix
    // them.
    click(*f.window, ElementId("legal-link", 1));
    EXPECT_EQ(f.read([](const Launcher& l) { return l.legal; }), launcher::LegalKind::Privacy);
    EXPECT_EQ(text_of(*f.window, "close-legal"), "Close");
    // The heading lies outside the scroll area, so the text is taken from its parent. Title, date
    // line and button label join without separators, and a new date in the policy has to be
    // repeated here.
    EXPECT_NE(text_content(*element(*f.window, "legal-scroll-1").parent).find("Privacy PolicyUpdated 2026-11-17Close"), std::string::npos);
    click(*f.window, "close-legal");
    EXPECT_FALSE(f.read([](const Launcher& l) { return l.legal.has_value(); }));
    EXPECT_TRUE(has_element(*f.window, "discord-sign-in"));
}

// A session without servers brings up this panel. The status is the same in both rounds, so it
// must show whether or not a load is running; only the title depends on catalog_rx.
TEST(CatalogStatePanel, SaysWhetherServersAreLoadingAndOffersTheThreeWaysOut) {
    for (const bool loading : {true, false}) {
        SCOPED_TRACE(loading ? "loading" : "empty");
        WindowFixture f([&](Launcher& l) {
            l.session = launcher::testing::demo_session();
            l.status = "Could not connect to API: HTTP 500";
            if (loading) l.catalog_rx = running<launcher::CatalogResult>();
        });
        EXPECT_EQ(text_of(*f.window, "catalog-title"), loading ? "Loading servers…" : "No servers available");
        EXPECT_EQ(text_of(*f.window, "catalog-status"), "Could not connect to API: HTTP 500");
        for (const char* id : {"empty-retry", "empty-studio", "empty-logout"}) {
            // The pointer has to be on the button before its style is read, as the expected colour
            // is the hovered one.
            hover(*f.window, id);
            EXPECT_EQ(background_color(painted_style(*f.window, id)), rgb(0x47344F)) << id;
        }
    }
    WindowFixture f([](Launcher& l) { l.session = launcher::testing::demo_session(); });
    click(*f.window, "empty-logout");
    // Logging out drops the session, and with it the condition for this panel, so the sign-in
    // screen takes over.
    EXPECT_FALSE(f.read([](const Launcher& l) { return l.session.has_value(); }));
    EXPECT_TRUE(has_element(*f.window, "discord-sign-in"));
}

TEST(Footer, ShowsTheStatusTranslated) {
    WindowFixture f([](Launcher& l) {
        sign_in_with_demo_cities(l);
        // Set after the sign-in helper so that this text is the one left standing.
        l.status = "Failed: Server data synced";
    });
    // After the Launcher made the saved (here: the system's) language current.
    LanguageScope language("zh-CN");
    // The change is empty: it is there to get a frame drawn in the language just set.
    f.change([](Launcher&) {});
    EXPECT_EQ(text_of(*f.window, "status"), i18n::translate("Failed: Server data synced"));
    // The check above would also hold if the translation returned its input, so this one demands a
    // different text.
    EXPECT_NE(text_of(*f.window, "status"), "Failed: Server data synced");
    // City names are data and stay as they are in any language.
    EXPECT_EQ(text_of(*f.window, "city-name"), gui::isolate("Neon Harbour"));
}

}  // namespace
}  // namespace launcher::testing
