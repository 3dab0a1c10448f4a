// The Studio drawn by the real Qt text system with the hardest texts a service can send as a server's
// name, categories, rules and updates and as member ids: at both window sizes, in its list, its pages
// and its dialogs, every text keeps to its card, a name stays on one line and a name that draws
// nothing shows the server's id.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/qt_testing.h"
#include "ui/hostile_texts.h"
#include "view_fixture.h"

namespace studio::testing {
namespace {

using gui::ElementId;
using gui::IdChain;
using ui::testing::HostileText;

constexpr const char* hostile_id = "hostile-city";

// A server whose every text from the service is `text`, listed first, among two plain ones.
std::vector<model::Server> servers_with(const std::string& text) {
    auto server = sample_server(hostile_id, text);
    server.category = text;
    server.categories = {text, "Jobs"};
    server.rules = {{text, text, text}, {"Stay in character", text, "Jobs"}};
    server.updates = {{text, text, ""}};
    return {server, sample_server("northside", "Northside Roleplay"), sample_server("sunset", "Sunset Beach")};
}

void open_on(StudioView& v, const std::string& text, StudioTab tab) {
    v.load(user_with_roles({}, true), servers_with(text), hostile_id);
    v.set([&](Studio& s, gui::Context<Studio>&) {
        s.tab = tab;
        s.members = Json{{"owner", text}, {"members", Json::array({Json{{"user_id", text}, {"role", "admin"}},
                                                                   Json{{"user_id", "234567890123456789"}, {"role", "editor"}}})}};
        s.confirm_remove = text;
    });
}

struct Screen {
    const char* name;
    std::function<void(StudioView&, const std::string&)> show;
    bool heading = true;  // a server is open: its name heads the page
};

const Screen screens[] = {
    {"the server list", [](StudioView& v, const std::string& text) { v.load(user_with_roles({}, true), servers_with(text)); }, false},
    {"the details page", [](StudioView& v, const std::string& text) { open_on(v, text, StudioTab::Details); }},
    {"the content page", [](StudioView& v, const std::string& text) { open_on(v, text, StudioTab::Content); }},
    {"the logo page", [](StudioView& v, const std::string& text) { open_on(v, text, StudioTab::Logo); }},
    {"the member roles page", [](StudioView& v, const std::string& text) { open_on(v, text, StudioTab::Members); }},
    {"the entry dialog with an error",
     [](StudioView& v, const std::string& text) {
         open_on(v, text, StudioTab::Content);
         v.act([&](Studio& s, gui::Window& w, gui::Context<Studio>& cx) {
             s.open_entry_editor(false, 0, w, cx);
             s.modal->error = "Failed: " + text;
         });
     }},
    {"the member dialog",
     [](StudioView& v, const std::string& text) {
         open_on(v, text, StudioTab::Members);
         v.act([&](Studio& s, gui::Window& w, gui::Context<Studio>& cx) { s.open_member_editor(text, "admin", w, cx); });
     }},
};

TEST(StudioHostileText, EveryTextKeepsToItsCardAndEveryNameToOneLine) {
    for (const gui::Size size : ui::testing::window_sizes) {
        for (const Screen& screen : screens) {
            gui::QtTestApp qt;
            StudioView plain(qt.app(), size);
            screen.show(plain, "Plain City");
            const ui::testing::LineCounts own_lines = ui::testing::line_counts(*plain.window);
            for (const HostileText& hostile : ui::testing::hostile_texts()) {
                SCOPED_TRACE(std::string(screen.name) + ", " + hostile.what + ", " + std::to_string(int(size.width)));
                StudioView v(qt.app(), size);
                screen.show(v, hostile.text);
                ui::testing::expect_texts_inside_their_boxes(*v.window);
                ui::testing::expect_own_texts_as_with_plain_data(*v.window, own_lines);
                const IdChain row = IdChain("studio-servers") / ElementId("server", 0) / "row-name";
                ui::testing::expect_one_line(*v.window, row);
                if (screen.heading) ui::testing::expect_one_line(*v.window, "server-heading/heading-name");
                if (v.has("category-chips"))
                    ui::testing::expect_one_line(*v.window, IdChain("category-chips") / ElementId("category-name", 0));
                if (hostile.invisible) {
                    EXPECT_EQ(v.text(row), gui::isolate(hostile_id));
                    if (screen.heading) EXPECT_EQ(v.text("server-heading/heading-name"), gui::isolate(hostile_id));
                }
            }
        }
    }
}

}  // namespace
}  // namespace studio::testing
