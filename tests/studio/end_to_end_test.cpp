// The Studio in a real offscreen Qt window against the test service, worked through its view as a
// user would: clicks and keys go to the window, the colour and file dialogs are Qt's own, and every
// change is looked up on the service afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "gui/qt_testing.h"
#include "main/launcher.h"
#include "main/window.h"
#include "service/catalog.h"
#include "test-service/test_service.h"
#include "test_support.h"
#include "view_fixture.h"

namespace studio::testing {
namespace {

using namespace std::chrono_literals;
using gui::ElementId;
using test_service::Json;

// Plays complete editing sessions: open the server, change a field, a rule, the logo or a member's
// role, and compare the result with what the service stores. Jobs and Qt dialogs finish in real
// time, so the tests wait in loops that run Qt's events and redraw the window until the Studio's
// state shows the outcome. Most tests share a fixture with one server, its owner and one editor.
// The last one builds a launcher of its own and follows the saved change back into its server
// list.
constexpr const char* owner_id = "123456789012345678";
// Doubles as the label of the member's row, which shows the id.
constexpr const char* member_id = "234567890123456789";

// Puts the caret into a field by clicking it, selects what it holds and types over it.
void retype_field(gui::Window& window, gui::App& app, const studio::InputHandle& field, std::string_view text) {
    // The focus handle links the input to its element: the drawn node that tracks this handle is
    // the one to click.
    auto handle = field.read(app, [](const input::TextInput& t, gui::App&) { return t.focus_handle; });
    const gui::Node* node = nullptr;
    // A std::function so that the lambda can call itself. The walk covers the whole tree and does
    // not stop at a match, so the last matching node wins.
    std::function<void(const gui::Node&)> find = [&](const gui::Node& n) {
        if (n.interactivity && n.interactivity->tracked_focus == handle) node = &n;
        for (const auto& c : n.children) find(*c);
    };
    find(*window.root_node());
    ASSERT_NE(node, nullptr);
    gui::click_at(window, gui::center_of(*node));
    // Keys go to whatever has the focus, so typing must not start unless the click landed in the
    // field. The assertion leaves only this helper, not the calling test.
    ASSERT_TRUE(window.is_focused(handle));
    // Selecting everything first makes the typed text replace the old value instead of adding to
    // it.
    gui::key(window, "ctrl-a");
    gui::type_text(window, text);
}

class StudioEndToEnd : public ::testing::Test {
protected:
    // The users, the server and the roles are in place before the view is built, because the
    // Studio starts loading its server list with this token.
    StudioEndToEnd() {
        service.put_server(test_service::make_server("harbor", "Harbor City", service.address()));
        const std::string token = service.add_user(owner_id, "Ada");
        service.add_user(member_id, "Bo");
        service.set_owner("harbor", owner_id);
        service.set_member("harbor", member_id, "editor");
        view.emplace(qt.app(), gui::Size{1240, 780},
                     StudioView::Service{service.base_url(), model::Session{token, {owner_id, "Ada"}}});
        window = view->window;
        // EXPECT and not ASSERT, because a fatal assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(wait_until([](const Studio& s) { return !s.job && s.status == "Select a server to manage"; }));
    }

    // Lets Qt run (timers, the Studio's poll, the dialogs) until `done` holds; the jobs need real time.
    bool wait_until(const std::function<bool(const Studio&)>& done, std::chrono::seconds limit = 30s) {
        return test_support::wait_until([&] {
            qt.process_events();
            window->draw();
            return view->get<bool>(done);
        }, limit);
    }
    bool idle() {
        return wait_until([](const Studio& s) { return s.is_idle(); });
    }

    void click(const gui::IdChain& chain) {
        view->click(chain);
        qt.process_events();
    }
    void retype(const studio::InputHandle& field, std::string_view text) { retype_field(*window, qt.app(), field, text); }
    studio::InputHandle form_input(studio::FormKey key) {
        return view->get<studio::InputHandle>([&](const Studio& s) { return s.form->input(key); });
    }
    // Waits up to ten seconds for a visible top-level widget of the given class and returns null
    // if none comes. The result of the wait is not needed, since `found` already tells.
    template <typename Dialog>
    Dialog* open_dialog() {
        Dialog* found = nullptr;
        wait_until(
            [&](const Studio&) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) found = d;
                return found != nullptr;
            },
            10s);
        return found;
    }
    // Asks the service afresh on each call, so a value read before a save is not reused after it.
    // An unknown server gives a default Json.
    Json stored() { return service.server("harbor").value_or(Json()); }
    std::string status() {
        return view->get<std::string>([](const Studio& s) { return s.status; });
    }

    // Declared so that the view is destroyed first, then the Qt app, and the service last.
    test_service::TestService service;
    gui::QtTestApp qt;
    std::optional<StudioView> view;
    gui::Window* window = nullptr;
};

TEST_F(StudioEndToEnd, EditTheDetailsAndAColourAndSave) {
    click(gui::IdChain("studio-servers") / ElementId("server", 0));
    ASSERT_TRUE(view->get<bool>([](const Studio& s) { return s.form.has_value(); }));
    retype(form_input("name"), "Harbor City Reborn");

    click("choose-color-accent");
    auto* dialog = open_dialog<QColorDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(0x12, 0xAB, 0x5C));
    dialog->accept();
    ASSERT_TRUE(wait_until([](const Studio& s) { return !s.color_pick; }));
    // The button follows the draft, so it shows the new colour, with a '#', before anything is
    // saved.
    EXPECT_EQ(gui::text_of(*window, "choose-color-accent"), "#12AB5C");

    click("save-bar/save-server");
    // The save runs as a job; the service is only looked at once the Studio is idle again.
    ASSERT_TRUE(idle());
    EXPECT_EQ(status(), "Saved successfully");
    EXPECT_EQ(stored()["name"], "Harbor City Reborn");
    // Stored without the '#' that the button shows.
    EXPECT_EQ(stored()["accent"], "12AB5C");
    EXPECT_EQ(gui::text_of(*window, "server-heading/heading-name"), gui::isolate("Harbor City Reborn"));

    // Back in the launcher the catalogue is fetched again: it carries the change.
    click("studio-header/close-studio");
    // Fetched directly from the service, so this checks what any launcher would be sent, not what
    // this Studio holds.
    auto catalogue = service::fetch_servers(service.base_url());
    ASSERT_TRUE(catalogue);
    ASSERT_EQ(catalogue->size(), 1u);
    EXPECT_EQ(catalogue->front().name, "Harbor City Reborn");
    EXPECT_EQ(catalogue->front().accent, "12AB5C");
}

TEST_F(StudioEndToEnd, AddARuleThroughItsDialog) {
    click(gui::IdChain("studio-servers") / ElementId("server", 0));
    click(ElementId("tab", 1));
    click("add-rule");
    ASSERT_TRUE(gui::has_element(*window, "modal-card"));
    // The title field has the caret as the dialog opens.
    gui::type_text(*window, "No speeding in the harbour");
    // The input belongs to the open modal, so its handle is taken from the modal's variant.
    // `std::get` throws if another kind of modal is open.
    retype(view->get<studio::InputHandle>([](const Studio& s) {
               return std::get<studio::StudioModal::EntryEditor>(s.modal->modal.value).inputs.body;
           }),
           "Ten knots at most inside the breakwater.");
    // Submitting closes the modal and puts the rule on the page; the service is checked only after
    // the save below.
    click("modal-submit");
    EXPECT_FALSE(gui::has_element(*window, "modal-card"));
    // A substring search, because the card's text may hold more than the title.
    EXPECT_NE(gui::text_of(*window, ElementId("rule-card", 0)).find("No speeding in the harbour"), std::string::npos);
    click("save-server");
    ASSERT_TRUE(idle());
    const Json rules = stored()["rules"];
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]["title"], "No speeding in the harbour");
    EXPECT_EQ(rules[0]["body"], "Ten knots at most inside the breakwater.");
}

TEST_F(StudioEndToEnd, UploadALogoChosenInTheFilePrompt) {
    test_support::TempDir dir{"studio-logo"};
    // The bytes are kept so that the stored logo can be compared with the file exactly.
    const std::string bytes = test_service::images::png(128, 128);
    const auto file = dir.path() / "logo.png";
    test_support::write_file(file, bytes);
    click(gui::IdChain("studio-servers") / ElementId("server", 0));
    click(ElementId("tab", 2));
    EXPECT_EQ(gui::text_of(*window, "logo-status"), "No logo yet");
    click("upload-logo");
    auto* dialog = open_dialog<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    // The user goes to the folder, types the file's name and presses Open.
    dialog->setDirectory(QString::fromStdString(core::path_to_utf8(dir.path())));
    // Qt's own file dialog names its line edit "fileNameEdit"; a native dialog would have no such
    // child.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("logo.png");
    // `accept` is protected in QFileDialog, so it is called as a slot through the meta-object
    // system.
    QMetaObject::invokeMethod(dialog, "accept");
    // The upload needs no click on save, so its status text is what marks the end. On timeout the
    // last status is printed.
    ASSERT_TRUE(wait_until([](const Studio& s) { return s.status == "Logo updated"; }, 10s)) << status();
    EXPECT_EQ(service.logo("harbor"), bytes);
    EXPECT_EQ(gui::text_of(*window, "logo-status"), "This server has a logo");
    // The cached file is what the page shows now.
    EXPECT_TRUE(view->get<bool>([](const Studio& s) { return s.form->draft.logo_path.has_value(); }));
}

TEST_F(StudioEndToEnd, ChangeAMembersRole) {
    click(gui::IdChain("studio-servers") / ElementId("server", 0));
    click(ElementId("tab", 3));
    // The member rows are read only after the work started by opening this tab has finished.
    ASSERT_TRUE(idle());
    // The row's texts run together without separators: the id, the role "Editor", then the buttons
    // "Edit" and "Revoke".
    EXPECT_EQ(gui::text_of(*window, ElementId("member", 0)), gui::isolate(member_id) + "EditorEditRevoke");
    click(ElementId("edit-member", 0));
    click("modal-fields/admin");
    click("modal-submit");
    // The role goes to the service when the modal is submitted, with no click on save.
    ASSERT_TRUE(idle());
    EXPECT_FALSE(gui::has_element(*window, "modal-card"));
    const auto members = service.members("harbor");
    // Only the editor is listed; the owner is not counted among the members.
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].role, "admin");
    EXPECT_EQ(gui::text_of(*window, ElementId("member", 0)), gui::isolate(member_id) + "AdminEditRevoke");
}

// The same through the launcher: open the Studio from it, rename the server and change its accent,
// save, and go back.
TEST(LauncherAndStudio, TheCatalogueShowsWhatTheStudioSavedAfterBackToLauncher) {
    // The environment is set before the launcher is created and stays in place until the app is
    // gone, because locals are destroyed in reverse order.
    test_service::TestService service;
    service.put_server(test_service::make_server("harbor", "Harbor City", service.address()));
    const std::string token = service.add_user(owner_id, "Ada");
    service.set_owner("harbor", owner_id);
    test_support::TempDir data{"studio-launcher"};
    test_support::ScopedEnv local("LOCALAPPDATA", core::path_to_utf8(data.path()));
    test_support::ScopedEnv api("ORLO_API_URL", service.base_url());

    gui::QtTestApp qt(std::make_shared<const launcher::Assets>());
    input::bind_text_input_keys(qt.app());
    // The session is put into the launcher directly, so the test starts signed in.
    auto entity = qt.app().new_entity<launcher::Launcher>([&](launcher::Launcher::Cx& cx) {
        launcher::Launcher l(cx);
        l.session = model::Session{token, {owner_id, "Ada"}};
        return l;
    });
    gui::Window& window = qt.open_view({1240, 780}, entity);
    auto wait = [&](const std::function<bool(const launcher::Launcher&)>& done) {
        return test_support::wait_until([&] {
            qt.process_events();
            window.draw();
            return entity.read(qt.app(), [&](const launcher::Launcher& l, gui::App&) { return done(l); });
        });
    };
    // An idle Studio alone is not enough: the list must have arrived as well, since the first row
    // is clicked next. Before the Studio is opened, `l.studio` is empty and this is false.
    auto studio_idle = [&](const launcher::Launcher& l) {
        return l.studio && l.studio->read(qt.app(), [](const Studio& s, gui::App&) { return s.is_idle() && !s.servers.empty(); });
    };
    entity.update(qt.app(), [](launcher::Launcher& l, launcher::Launcher::Cx& cx) {
        l.refresh_servers(cx);
        cx.notify();
    });
    // The receiver being gone says that the fetch has ended, and the size says that it brought the
    // server.
    ASSERT_TRUE(wait([](const launcher::Launcher& l) { return !l.catalog_rx && l.servers.size() == 1; }));

    gui::click(window, "sidebar/manage");
    ASSERT_TRUE(wait(studio_idle));
    EXPECT_TRUE(gui::has_element(window, "studio-root"));
    EXPECT_FALSE(gui::has_element(window, "sidebar"));
    gui::click(window, gui::IdChain("studio-servers") / ElementId("server", 0));
    // Copies the Studio's handle out of the launcher, so that the later steps can read the Studio
    // without going through it. The wait above guarantees that the optional is filled.
    auto opened = *entity.read(qt.app(), [](const launcher::Launcher& l, gui::App&) { return l.studio; });
    retype_field(window, qt.app(), opened.read(qt.app(), [](const Studio& s, gui::App&) { return s.form->input("name"); }),
                 "Harbor City Reborn");
    // Clicks land at a position in the window, so the colour button is brought into view first.
    studio::testing::reveal_in_page(window, "choose-color-accent");
    gui::click(window, "choose-color-accent");
    QColorDialog* dialog = nullptr;
    ASSERT_TRUE(wait([&](const launcher::Launcher&) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QColorDialog*>(w); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    dialog->setCurrentColor(QColor(0x12, 0xAB, 0x5C));
    dialog->accept();
    // The colour is in the draft only after the poll has taken the answer; saving earlier could
    // send the old accent.
    ASSERT_TRUE(wait([&](const launcher::Launcher&) {
        return opened.read(qt.app(), [](const Studio& s, gui::App&) { return !s.color_pick; });
    }));
    gui::click(window, "save-bar/save-server");
    ASSERT_TRUE(wait([&](const launcher::Launcher& l) {
        return studio_idle(l) && l.studio->read(qt.app(), [](const Studio& s, gui::App&) { return s.status == "Saved successfully"; });
    }));

    gui::click(window, "studio-header/close-studio");
    // The launcher may still hold the list from before, with "Harbor City". Asking for the new
    // name as well as a finished fetch keeps the old list from passing.
    ASSERT_TRUE(wait([](const launcher::Launcher& l) {
        return !l.studio && !l.catalog_rx && l.servers.size() == 1 && l.servers[0].name == "Harbor City Reborn";
    }));
    EXPECT_EQ(entity.read(qt.app(), [](const launcher::Launcher& l, gui::App&) { return l.servers[0].accent; }), "12AB5C");
    // The list's text holds more than the name, so it is searched and not compared whole.
    EXPECT_NE(gui::text_of(window, "sidebar/server-list").find("Harbor City Reborn"), std::string::npos);
}

}  // namespace
}  // namespace studio::testing
