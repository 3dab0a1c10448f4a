// Every control of the main window clicked through the view kit, each row checking what only its own
// handler does, and the overlays that must keep a click from what lies beneath them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "gui/gui.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "launcher_fixture.h"
#include "service/fixture.h"

namespace launcher::testing {
namespace {

using namespace gui;
using namespace std::chrono_literals;

// The window of one row, and its platform id, which outlives a window the row closes.
struct ClickedWindow {
    explicit ClickedWindow(const std::function<void(Launcher&)>& setup)
        : f(setup), id(f.window->handle().window_id()) {}
    WindowFixture f;
    std::uint64_t id;
};

// Where a row aims, and whether it clicks there or only presses and releases (the language toggle
// acts on the press; a press outside the open menu closes it).
struct Target {
    enum class Gesture { Click, Press };
    template <typename Chain>
    Target(Chain chain, Gesture gesture = Gesture::Click) : chain(std::move(chain)), gesture(gesture) {}
    IdChain chain;
    Gesture gesture;
};

Target pressed(const char* chain) { return {chain, Target::Gesture::Press}; }

struct Row {
    const char* name;
    std::function<void(Launcher&)> setup;
    Target target;
    std::function<bool(ClickedWindow&)> effect;
    // Applied after the target was found and before the gesture: an overlay that now lies over it.
    std::function<void(Launcher&)> cover = {};
};

template <typename F>
std::function<bool(ClickedWindow&)> state(F fn) {
    return [fn](ClickedWindow& w) { return w.f.read(fn); };
}

void open_rules(Launcher& l) { l.content = ContentPage::Rules; }
void open_terms(Launcher& l) { l.legal = LegalKind::Terms; }
void open_menu(Launcher& l) { l.open_menu = header_language_menu; }

void signed_in(Launcher& l) { sign_in_with_demo_cities(l); }
void signed_in_with_rules_open(Launcher& l) {
    signed_in(l);
    open_rules(l);
}
void signed_in_with_the_menu_open(Launcher& l) {
    signed_in(l);
    open_menu(l);
}
// The start-up check has answered with a newer release.
void signed_in_with_an_update(Launcher& l) {
    signed_in(l);
    l.update_rx.reset();
    l.update = model::Release{"1.4.0", "orlo-setup-1.4.0.exe", 1, std::string(64, 'a'), "stable", "windows-x64"};
}
// Signed out a moment ago: the sign-out job still runs, so Play would start nothing.
void just_signed_out(Launcher& l) { l.action_rx = running<ActionResult>(); }
void without_servers(Launcher& l) { l.session = demo_session(); }

// The demo page shows the first city, whose three cached backgrounds start at slide 0.
TEST(MainWindowClicks, EachControlReachesItsOwnHandlerAndOverlaysKeepClicksFromWhatIsBeneath) {
    service_test::BrowserStandIn browser;
    const Row wired[] = {
        {"sign in with Discord", just_signed_out, "discord-sign-in",
         state([](const Launcher& l) { return l.sign_in_rx.has_value(); })},
        {"terms link", just_signed_out, ElementId("legal-link", 0),
         state([](const Launcher& l) { return l.legal == LegalKind::Terms; })},
        {"privacy link", just_signed_out, ElementId("legal-link", 1),
         state([](const Launcher& l) { return l.legal == LegalKind::Privacy; })},
        {"the legal dialog's close", open_terms, "close-legal",
         state([](const Launcher& l) { return !l.legal; })},
        {"reload", without_servers, "empty-retry",
         state([](const Launcher& l) { return l.catalog_rx.has_value(); })},
        {"manage servers without servers", without_servers, "empty-studio",
         state([](const Launcher& l) { return l.studio.has_value(); })},
        {"sign out without servers", without_servers, "empty-logout",
         state([](const Launcher& l) { return !l.session; })},
        {"a city card", signed_in, ElementId("city", 2),
         state([](const Launcher& l) { return l.selected == 2 && l.preferences.selected == "northwind"; })},
        {"the favourites filter", signed_in, "favorites-filter",
         state([](const Launcher& l) { return l.favorites_only; })},
        {"manage servers", signed_in, "manage",
         state([](const Launcher& l) { return l.studio.has_value(); })},
        {"sign out", signed_in, "sign-out", state([](const Launcher& l) { return !l.session; })},
        {"play", signed_in, "play",
         state([](const Launcher& l) { return l.status == "Restarting FiveM and connecting…"; })},
        {"the favourite", signed_in, "favorite",
         state([](const Launcher& l) { return l.preferences.favorites.contains("neon-harbour"); })},
        {"Discord", signed_in, "server-discord",
         [&](ClickedWindow&) {
             return browser.opened() == std::optional<std::string>("https://discord.gg/orlo");
         }},
        {"city rules", signed_in, "rules",
         state([](const Launcher& l) { return l.content == ContentPage::Rules; })},
        {"view all updates", signed_in, "updates",
         state([](const Launcher& l) { return l.content == ContentPage::Updates; })},
        {"the previous slide", signed_in, "previous-background",
         state([](const Launcher& l) { return l.slide == 2; })},
        {"the next slide", signed_in, "next-background",
         state([](const Launcher& l) { return l.slide == 1; })},
        {"the overlay's close", signed_in_with_rules_open, "close-content",
         state([](const Launcher& l) { return !l.content; })},
        {"install the update", signed_in_with_an_update, "install-launcher-update",
         state([](const Launcher& l) { return l.installing_update; })},
        {"the language toggle", signed_in, pressed("header-language/toggle"),
         state([](const Launcher& l) { return l.open_menu == header_language_menu; })},
        {"a language option", signed_in_with_the_menu_open, "options/th", state([](const Launcher& l) {
             return i18n::current_code() == "th" && l.preferences.language == "th" && !l.open_menu;
         })},
        {"a press outside the open menu", signed_in_with_the_menu_open, pressed("city-name"),
         state([](const Launcher& l) { return !l.open_menu; })},
        {"minimise", signed_in, "minimize",
         [](ClickedWindow& w) { return w.f.t.platform_window(*w.f.window).minimized; }},
        {"close", signed_in, "close",
         [](ClickedWindow& w) { return w.f.t.app().window_by_id(w.id) == nullptr; }},
    };
    // Each row clicks where a control was drawn, then covers it: the control's own effect must not follow.
    const Row blocked[] = {
        {"a city card under the content overlay", signed_in, ElementId("city", 2),
         state([](const Launcher& l) { return l.selected == 2; }), open_rules},
        {"play under the content overlay", signed_in, "play",
         state([](const Launcher& l) { return l.status == "Restarting FiveM and connecting…"; }), open_rules},
        {"the header's minimise under the content overlay", signed_in, "minimize",
         [](ClickedWindow& w) { return w.f.t.platform_window(*w.f.window).minimized; }, open_rules},
        {"a city card under the legal dialog", signed_in, ElementId("city", 2),
         state([](const Launcher& l) { return l.selected == 2; }), open_terms},
        {"the sign-in button under the legal dialog", just_signed_out, "discord-sign-in",
         state([](const Launcher& l) { return l.sign_in_rx.has_value(); }), open_terms},
        // The language option drawn over the arrow takes the click.
        {"the slide arrow under the open language menu", signed_in, "previous-background",
         state([](const Launcher& l) { return l.slide != 0; }), open_menu},
    };

    auto act = [](Window& window, const Target& target, Point at) {
        if (target.gesture == Target::Gesture::Click) return click_at(window, at);
        press(window, at);
        release(window, at);
    };
    for (const Row& row : wired) {
        SCOPED_TRACE(row.name);
        ClickedWindow w(row.setup);
        LanguageScope english("en");
        if (row.effect(w)) {
            ADD_FAILURE() << "the effect is there before the click";
            continue;
        }
        act(*w.f.window, row.target, center_of(element(*w.f.window, row.target.chain)));
        EXPECT_TRUE(test_support::wait_until([&] { return row.effect(w); }, 10s));
    }
    for (const Row& row : blocked) {
        SCOPED_TRACE(row.name);
        ClickedWindow w(row.setup);
        LanguageScope english("en");
        const Point at = center_of(element(*w.f.window, row.target.chain));
        w.f.change(row.cover);
        act(*w.f.window, row.target, at);
        w.f.window->draw();
        EXPECT_FALSE(row.effect(w));
    }
}

}  // namespace
}  // namespace launcher::testing
