// The main window drawn by the real Qt text system with the hardest texts a service or a user can
// send as a city's name, category, subtitle, description, rules and updates, and as the user name:
// at both window sizes every text keeps to its card, a name stays on one line, a name that draws
// nothing shows its id, and a right-to-left override cannot turn the welcome line around.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/qt_testing.h"
#include "launcher_fixture.h"
#include "main/window.h"
#include "ui/hostile_texts.h"

namespace launcher::testing {
namespace {

using namespace gui;
using ui::testing::HostileText;

struct LauncherQtApp : QtTestApp {
    LauncherQtApp() : QtTestApp(std::make_shared<const launcher::Assets>()) {}
};
using Fixture = LauncherWindow<LauncherQtApp>;

constexpr const char* hostile_id = "hostile-city";

// A city whose every text from the service is `text`, listed first and selected.
model::Server hostile_city(const std::string& text) {
    model::Server server = city(hostile_id, text, text, "F58BC3");
    server.description = text;
    server.theme.subtitle = text;
    server.rules = {{text, text, text}, {"Be respectful", text, ""}};
    server.updates = {{text, text, text}};
    return server;
}

void signed_in_with(Launcher& l, const std::string& text) {
    sign_in_with_demo_cities(l);
    l.servers.insert(l.servers.begin(), hostile_city(text));
    l.statuses.insert(l.statuses.begin(), {service::ServerStatus::Checking{}});
    l.selected = 0;
}

// The loading panel after the welcome of a user of that name: the status line as the poll writes it
// (taken on the headless platform, as Qt's offscreen platform warns at the activation of the windows
// that follows a sign-in).
void welcomed(Fixture& f, const std::string& name) {
    WindowFixture headless([](Launcher&) {});
    welcome(headless, {"100000000000000001", name});
    const std::string status = headless.read([](const Launcher& l) { return l.status; });
    f.change([&](Launcher& l) {
        l.session = demo_session();
        l.catalog_rx = running<CatalogResult>();
        l.status = status;
    });
}

struct Screen {
    const char* name;
    std::function<void(Fixture&, const std::string&)> show;
    // What the screen is for (its control, its message), which no text may push out of the window.
    std::vector<const char*> in_view = {};
};

const Screen screens[] = {
    {"signed in with the sidebar and the city page", [](Fixture& f, const std::string& text) {
         f.change([&](Launcher& l) { signed_in_with(l, text); });
     },
     {"play"}},
    {"the rules", [](Fixture& f, const std::string& text) {
         f.change([&](Launcher& l) {
             signed_in_with(l, text);
             l.content = ContentPage::Rules;
         });
     }},
    {"the updates", [](Fixture& f, const std::string& text) {
         f.change([&](Launcher& l) {
             signed_in_with(l, text);
             l.content = ContentPage::Updates;
         });
     }},
    {"the loading panel after the welcome", [](Fixture& f, const std::string& text) { welcomed(f, text); }},
    {"the sign-in screen with the service's error", [](Fixture& f, const std::string& text) {
         f.change([&](Launcher& l) { l.status = "Sign-in failed: " + text; });
     },
     {"discord-sign-in", "sign-in-error"}},
};

TEST(HostileText, EveryTextKeepsToItsCardAndEveryNameToOneLine) {
    for (const Size size : ui::testing::window_sizes) {
        for (const Screen& screen : screens) {
            Fixture plain([](Launcher&) {}, size);
            screen.show(plain, "Plain City");
            const ui::testing::LineCounts own_lines = ui::testing::line_counts(*plain.window);
            for (const HostileText& hostile : ui::testing::hostile_texts()) {
                SCOPED_TRACE(std::string(screen.name) + ", " + hostile.what + ", " + std::to_string(int(size.width)));
                Fixture f([](Launcher&) {}, size);
                screen.show(f, hostile.text);
                ui::testing::expect_texts_inside_their_boxes(*f.window);
                ui::testing::expect_own_texts_as_with_plain_data(*f.window, own_lines);
                for (const char* id : screen.in_view)
                    EXPECT_TRUE(contains({{0, 0}, size}, element(*f.window, id).bounds)) << id << " leaves the window";
                if (!has_element(*f.window, "city-name")) continue;
                const IdChain card_name = IdChain("server-list") / ElementId("city", 0) / "row-name";
                ui::testing::expect_one_line(*f.window, "city-name");
                ui::testing::expect_one_line(*f.window, card_name);
                if (hostile.invisible) {
                    EXPECT_EQ(text_of(*f.window, "city-name"), isolate(hostile_id));
                    EXPECT_EQ(text_of(*f.window, card_name), isolate(hostile_id));
                }
            }
        }
    }
}

TEST(HostileText, TheWelcomeLineReadsInOrderWhateverTheUserNameHolds) {
    WindowFixture f([](Launcher&) {});
    welcome(f, {"100000000000000001", "\u202Enimda_mrofltalp"});
    const std::string line = text_of(*f.window, "catalog-status");
    EXPECT_EQ(line, "Welcome \u2068nimda_mrofltalp\u2069");
    EXPECT_EQ(line.find("\u202E"), std::string::npos);

    // A user name that draws nothing is welcomed by the user's id.
    WindowFixture blank([](Launcher&) {});
    welcome(blank, {"100000000000000001", "\u200B\u200D"});
    EXPECT_EQ(text_of(*blank.window, "catalog-status"), "Welcome \u2068" "100000000000000001\u2069");
}

}  // namespace
}  // namespace launcher::testing
