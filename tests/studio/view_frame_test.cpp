// The Studio's frame on the headless platform: what each role sees listed and which tabs, pages and
// buttons it gets; the busy overlay and what stays reachable under it; the header, sidebar rows,
// heading and status bar; and the language menu.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "studio/view_blocks.h"
#include "view_fixture.h"

namespace studio::testing {
namespace {

using gui::ElementId;

// Checks the drawn frame of a Studio against its state. The tests build a StudioView, load a user
// and servers, change state through the fixture or send pointer input, then read element ids,
// texts and painted styles back from the window. What the Studio reports to the outside is checked
// through the recorded events. Most tests share the three servers built here, whose order gives
// the sidebar rows their ids, from "server-0" for alpha to "server-2" for gamma.
std::vector<model::Server> three_servers() {
    return {sample_server("alpha", "Alpha City"), sample_server("beta", "Beta Town"), sample_server("gamma", "Gamma")};
}

// The ids of the elements below `outer` whose own id starts with `prefix`, in paint order.
std::vector<std::string> ids_below(gui::Window& window, std::string_view outer, std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& chain : gui::element_ids(window)) {
        // For a chain such as "studio-sidebar/studio-servers/server-0" the last slash splits off
        // "server-0" as the own id, and finding "studio-servers/" shows that the element lies
        // below outer at some depth. A chain without a slash lies below nothing and fails that
        // second test.
        auto slash = chain.rfind('/');
        std::string_view own = slash == std::string::npos ? std::string_view(chain) : std::string_view(chain).substr(slash + 1);
        if (chain.find(std::string(outer) + "/") != std::string::npos && own.starts_with(prefix)) out.emplace_back(own);
    }
    return out;
}

float opacity_of(StudioView& v, const gui::IdChain& chain) { return gui::painted_style(*v.window, chain).opacity; }

// Runs five users through one set of checks, with a new view for each so that no tab or form
// carries over.
TEST(StudioFrame, EachRoleSeesItsServersTabsPagesAndSaveBar) {
    struct Case {
        const char* name;
        Json user;
        std::vector<std::string> listed;     // sidebar rows, by position in the server list
        bool administrator;                  // badge and "+ Create server"
        std::vector<std::string> tabs;       // with "alpha" open, in display order
        // Indexed by tab number, unlike tabs, which is in display order: the slideshow is number
        // 4, but its button stands before number 3.
        std::array<const char*, 5> pages;    // the page drawn for each tab number
        std::array<bool, 5> save_bar;        // by tab number
        const char* badge;
    };
    constexpr std::array<const char*, 5> owner_pages{"details-card", "categories-card", "logo-card", "roles-card", "slideshow-card"};
    // Row ids keep the position in the full list: the owner of alpha and viewer of gamma gets
    // "server-0" and "server-2", with a count of 2. The platform administrator has no role entries
    // and still gets all three rows and the Owner badge.
    const std::vector<Case> cases = {
        {"platform administrator", user_with_roles({}, true), {"server-0", "server-1", "server-2"}, true,
         {"tab-0", "tab-1", "tab-2", "tab-4", "tab-3"}, owner_pages, {true, true, false, false, false}, "Owner"},
        {"owner", user_with_roles({{"alpha", "owner"}, {"gamma", "viewer"}}), {"server-0", "server-2"}, false,
         {"tab-0", "tab-1", "tab-2", "tab-4", "tab-3"}, owner_pages, {true, true, false, false, false}, "Owner"},
        {"admin", user_with_roles({{"alpha", "admin"}}), {"server-0"}, false, {"tab-0", "tab-1", "tab-2", "tab-4"},
         {"details-card", "categories-card", "logo-card", "read-only", "slideshow-card"}, {true, true, false, false, false},
         "Admin"},
        // An empty role lists nothing; the first entry for an id decides.
        {"editor", user_with_roles({{"alpha", "editor"}, {"beta", ""}, {"alpha", "owner"}}), {"server-0"}, false, {"tab-1"},
         {"read-only", "categories-card", "read-only", "read-only", "read-only"}, {true, true, false, false, false}, "Editor"},
        // A role that is not a text lists nothing.
        {"viewer", user_with_roles({{"alpha", "viewer"}, {"beta", 5}}), {"server-0"}, false, {"tab-1"},
         {"read-only", "read-only", "read-only", "read-only", "read-only"}, {false, false, false, false, false}, "Viewer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StudioView v;
        v.load(c.user, three_servers(), "alpha");
        EXPECT_EQ(ids_below(*v.window, "studio-servers", "server-"), c.listed);
        EXPECT_EQ(v.text("studio-sidebar/server-count"), std::to_string(c.listed.size()));
        EXPECT_EQ(v.has("studio-sidebar/platform-admin"), c.administrator);
        EXPECT_EQ(v.has("studio-sidebar/create-server"), c.administrator);
        EXPECT_EQ(ids_below(*v.window, "tab-bar", "tab-"), c.tabs);
        EXPECT_EQ(v.text("server-heading/role-badge"), c.badge);
        for (std::size_t tab = 0; tab < 5; ++tab) {
            SCOPED_TRACE("tab " + std::to_string(tab));
            // The tab is set directly, so pages are also checked for tabs the role has no button
            // for. An editor has only "tab-1", and on tab 0 the page must be "read-only".
            v.set([tab](Studio& s, gui::Context<Studio>&) { s.tab = static_cast<StudioTab>(tab); });
            EXPECT_TRUE(v.has(gui::IdChain("studio-scroll") / c.pages[tab]));
            EXPECT_EQ(v.has("studio-main/save-bar"), c.save_bar[tab]);
        }
    }
}

// No server is named in load, so no form opens and the main area shows its empty page, though
// three servers were loaded.
TEST(StudioFrame, AUserWithoutRolesSeesAnEmptyList) {
    StudioView v;
    v.load(user_with_roles({}), three_servers());
    EXPECT_TRUE(ids_below(*v.window, "studio-servers", "server-").empty());
    EXPECT_EQ(v.text("studio-sidebar/server-count"), "0");
    EXPECT_FALSE(v.has("platform-admin"));
    EXPECT_FALSE(v.has("create-server"));
    EXPECT_TRUE(v.has("studio-main/studio-empty"));
    EXPECT_NE(v.text("studio-empty").find("Select a server to manage"), std::string::npos);
}

TEST(StudioFrame, TheTabInUseIsAccentAndTheOthersNeutral) {
    StudioView v;
    v.load(user_with_roles({{"alpha", "owner"}}), three_servers(), "alpha");
    v.set([](Studio& s, gui::Context<Studio>&) { s.tab = StudioTab::Backgrounds; });
    EXPECT_EQ(gui::background_color(gui::painted_style(*v.window, "tab-bar/tab-4")), gui::rgb(0xF58BC3));
    EXPECT_EQ(gui::background_color(gui::painted_style(*v.window, "tab-bar/tab-0")), gui::rgb(0x352741));
    // An editor's only tab is not highlighted while the tab is still the first one.
    v.load(user_with_roles({{"alpha", "editor"}}), three_servers(), "alpha");
    EXPECT_EQ(gui::background_color(gui::painted_style(*v.window, "tab-bar/tab-1")), gui::rgb(0x352741));
}

// Each case puts the Studio in one state, then compares the overlay, the opacity of the controls
// and, where the overlay is drawn, what clicks still reach.
TEST(StudioFrame, TheBusyOverlayCoversEverythingButLeavePending) {
    struct Case {
        const char* name;
        void (*start)(StudioView&);
        bool overlay;
    };
    const Case cases[] = {
        {"idle", [](StudioView&) {}, false},
        {"job", [](StudioView& v) { v.start_job(); }, true},
        {"colour dialog", [](StudioView& v) { v.start_colour_dialog(); }, true},
        {"dialog submitting",
         [](StudioView& v) {
             // Opened through act because open_member_editor takes the window. While the dialog is
             // submitting, the running job brings up no overlay.
             v.act([](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor("", "admin", w, cx); });
             v.start_job();
             v.set([](Studio& s, gui::Context<Studio>&) { s.modal_submitting = true; });
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StudioView v;
        v.load(user_with_roles({{"alpha", "owner"}, {"beta", "owner"}}, true), three_servers(), "alpha");
        c.start(v);
        // Read from the Studio and not from c.overlay, because a submitting dialog has no overlay
        // while a job still runs.
        const bool idle = v.get<bool>([](const Studio& s) { return s.is_idle(); });
        EXPECT_EQ(v.has("busy-overlay"), c.overlay);
        // Beneath it, what needs an idle Studio is drawn disabled; leaving is always possible.
        const float expected = idle ? 1.0f : studio::disabled_opacity;
        EXPECT_FLOAT_EQ(opacity_of(v, "studio-header/reload-studio"), expected);
        EXPECT_FLOAT_EQ(opacity_of(v, "studio-sidebar/create-server"), expected);
        EXPECT_FLOAT_EQ(opacity_of(v, "studio-servers/server-1"), expected);
        EXPECT_FLOAT_EQ(opacity_of(v, "tab-bar/tab-1"), expected);
        EXPECT_FLOAT_EQ(opacity_of(v, "studio-header/close-studio"), 1.0f);
        // Without the overlay these clicks could reach their handlers, so the rest applies only to
        // the two covered cases.
        if (!c.overlay) continue;
        // The colour dialog does not stop the handlers themselves: only the overlay keeps these clicks
        // from reaching them.
        for (const char* id : {"studio-servers/server-1", "tab-bar/tab-1", "studio-header/reload-studio",
                               "studio-sidebar/create-server", "studio-header/close-studio"}) {
            SCOPED_TRACE(id);
            gui::click(*v.window, id);
        }
        gui::press(*v.window, "studio-language/toggle");
        // A click that got through would show here: "tab-1" would set tab 1, "server-1" would put
        // beta in the form, and the toggle or create button would open a menu or dialog.
        EXPECT_EQ(v.get<int>([](const Studio& s) { return static_cast<int>(s.tab); }), 0);
        EXPECT_EQ(v.get<std::string>([](const Studio& s) { return s.form->draft.id; }), "alpha");
        EXPECT_FALSE(v.get<bool>([](const Studio& s) { return s.language_menu_open || s.modal.has_value(); }));
        // The click on "close-studio" under the overlay must not have logged Closed, so the one
        // event below comes from the overlay's own button.
        EXPECT_TRUE(v.events().empty());
        v.click("busy-overlay/leave-pending");
        EXPECT_EQ(v.events(), std::vector<studio::StudioEvent>{studio::StudioEvent::Closed});
    }
}

TEST(StudioFrame, RowsShowTheMarkNameAndRoleAndTheSelectedOneStandsOut) {
    StudioView v;
    auto servers = three_servers();
    // Without a name the row shows the id "beta", but its mark is "O", not a letter taken from
    // that id.
    servers[1].name = "";
    // Upper case turns "ß" into two letters, so the mark is "SS".
    servers[2].name = "ßeta";
    v.load(user_with_roles({}, true), servers, "alpha");
    struct Case {
        const char* row;
        std::string text;
        std::uint32_t background, border;
    };
    // Names are drawn isolated; a server without a name shows its id.
    for (const Case& c : {Case{"server-0", "A" + gui::isolate("Alpha City") + "Owner", 0x43243E, 0xF58BC3},
                          Case{"server-1", "O" + gui::isolate("beta") + "Owner", 0x271D35, 0x503D62},
                          Case{"server-2", "SS" + gui::isolate("ßeta") + "Owner", 0x271D35, 0x503D62}}) {
        SCOPED_TRACE(c.row);
        gui::IdChain row = gui::IdChain("studio-servers") / c.row;
        EXPECT_EQ(v.text(row), c.text);
        auto style = gui::painted_style(*v.window, row);
        EXPECT_EQ(gui::background_color(style), gui::rgb(c.background));
        EXPECT_EQ(style.border_color, gui::rgb(c.border));
    }
    gui::hover(*v.window, "studio-servers/server-1");
    auto hovered = gui::painted_style(*v.window, "studio-servers/server-1");
    EXPECT_EQ(gui::background_color(hovered), gui::rgb(0x352741));
    EXPECT_EQ(hovered.border_color, gui::rgb(0xF58BC3));
    EXPECT_EQ(v.window->cursor(), gui::CursorStyle::PointingHand);
}

TEST(StudioFrame, TheHeadingShowsTheServerAsLoadedNotAsTyped) {
    StudioView v;
    v.load(user_with_roles({{"alpha", "owner"}}), three_servers(), "alpha");
    v.set([](Studio& s, gui::Context<Studio>& cx) {
        // Replaces the input in the form only. The record in s.servers still says Alpha City, and
        // the heading and the row are expected to follow that. The form exists here because load
        // opened alpha.
        s.form->inputs.at("name") = studio::new_input("Renamed", cx);
    });
    EXPECT_EQ(v.text("server-heading/heading-name"), gui::isolate("Alpha City"));
    EXPECT_EQ(v.text("server-heading/heading-id"), "alpha");
    EXPECT_EQ(v.text("studio-servers/server-0"), "A" + gui::isolate("Alpha City") + "Owner");
}

TEST(StudioFrame, TheStatusBarTranslatesItsLineAndShowsOnlyTheDotWhenEmpty) {
    StudioView v;
    v.load(user_with_roles({}), {});
    EXPECT_FALSE(v.has("studio-status/status-text"));
    v.set([](Studio& s, gui::Context<Studio>&) { s.status = "Saved successfully"; });
    EXPECT_EQ(v.text("studio-status/status-text"), "Saved successfully");
    // The language changes before the next set, whose redraw then draws the line in Thai.
    LanguageScope thai("th");
    v.set([](Studio& s, gui::Context<Studio>&) { s.status = "Failed: Saved successfully"; });
    EXPECT_EQ(v.text("studio-status/status-text"), i18n::translate("Failed: Saved successfully"));
    // Without this check the one above would also pass if translate returned its input unchanged.
    EXPECT_NE(v.text("studio-status/status-text"), "Failed: Saved successfully");
}

TEST(StudioFrame, TheLanguageMenuOpensClosesAndChangesTheLanguage) {
    StudioView v;
    v.load(user_with_roles({{"alpha", "owner"}}), three_servers(), "alpha");
    auto open = [&] { return v.get<bool>([](const Studio& s) { return s.language_menu_open; }); };
    EXPECT_EQ(v.text("studio-language/toggle"), "EN ▾");
    // Press and release are sent apart and the state is read after both, so a press that closes
    // the menu followed by a release that opens it again would be caught.
    gui::press(*v.window, "studio-language/toggle");
    gui::release(*v.window, "studio-language/toggle");
    EXPECT_TRUE(open());
    EXPECT_TRUE(v.has("studio-language/options"));
    // A press on the toggle of the open menu closes it; the next opens it again.
    gui::press(*v.window, "studio-language/toggle");
    gui::release(*v.window, "studio-language/toggle");
    EXPECT_FALSE(open());
    gui::press(*v.window, "studio-language/toggle");
    gui::release(*v.window, "studio-language/toggle");
    EXPECT_TRUE(open());
    v.click("studio-language/options/th");
    EXPECT_FALSE(open());
    EXPECT_EQ(i18n::current_code(), "th");
    // Opening and closing the menu logs nothing; the choice of a language logs one event.
    EXPECT_EQ(v.events(), std::vector<studio::StudioEvent>{studio::StudioEvent::LanguageChanged});
    // The whole view follows at once, in the language's font.
    EXPECT_EQ(v.text("studio-language/toggle"), "TH ▾");
    // Looks for the English heading to be gone rather than for Thai words, so the test does not
    // depend on the wording of the translation.
    EXPECT_EQ(v.text("studio-sidebar").find("Your servers"), std::string::npos);
    EXPECT_EQ(gui::element(*v.window, "studio-root").style.text.font_family, std::string(i18n::font_family(i18n::Language::th)));
    LanguageScope back("en");
}

TEST(StudioFrame, APressOnAHeaderButtonWithTheMenuOpenClosesItAndStillClicks) {
    StudioView v;
    v.load(user_with_roles({{"alpha", "owner"}}), three_servers(), "alpha");
    v.set([](Studio& s, gui::Context<Studio>&) { s.language_menu_open = true; });
    // One click must do both: close the menu and still reach the button, which logs Closed. A menu
    // that swallowed the press would leave the events empty.
    v.click("studio-header/close-studio");
    EXPECT_FALSE(v.get<bool>([](const Studio& s) { return s.language_menu_open; }));
    EXPECT_EQ(v.events(), std::vector<studio::StudioEvent>{studio::StudioEvent::Closed});
}

TEST(StudioFrame, TheHeaderMovesTheWindowExceptOverItsControls) {
    StudioView v;
    v.load(user_with_roles({}), {});
    auto& header = gui::element(*v.window, "studio-header");
    // Counts the moves recorded by the headless platform window. test_app needs a view built
    // without a caller's app, as here.
    auto moves = [&] { return v.test_app().platform_window(*v.window).moves; };
    const int before = moves();
    // A point 300 right of the header's left edge and 18 below its top, clear of the controls,
    // where a press must start exactly one move.
    gui::press(*v.window, gui::Point{header.bounds.left() + 300, header.bounds.top() + 18});
    gui::release(*v.window, gui::Point{header.bounds.left() + 300, header.bounds.top() + 18});
    EXPECT_EQ(moves(), before + 1);
    for (const char* control : {"studio-header/reload-studio", "studio-header/close-studio", "studio-language/toggle"}) {
        SCOPED_TRACE(control);
        // Read anew for each control, so a move started by one does not also fail the next.
        const int at = moves();
        gui::press(*v.window, control);
        gui::release(*v.window, control);
        EXPECT_EQ(moves(), at);
    }
}

}  // namespace
}  // namespace studio::testing
