// The colour swatches with Qt's real colour dialog on the offscreen platform: opened without a nested
// event loop, one at a time, its answer written into the form by the Studio's poll.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>

#include <chrono>
#include <thread>

#include "color_table.h"
#include "gui/qt_testing.h"
#include "platform/color_dialog.h"
#include "studio/color.h"
#include "studio/studio.h"
#include "test-service/test_service.h"
#include "test_support.h"

namespace studio::testing {
namespace {

// Opens Qt colour dialogs through the Studio's handler, accepts or rejects them, and waits for the
// Studio to drop its pending pick before looking at the form. The helper here collects the visible
// colour dialogs among Qt's top-level widgets, and the fixture hands one to a test only when
// exactly one is up. The custom colour table is shared by the whole process and stays locked while
// a dialog is open, so a test has to close its dialog and wait the pick out, or the next setup
// cannot reset the table.
std::vector<QColorDialog*> open_dialogs() {
    std::vector<QColorDialog*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QColorDialog*>(widget); dialog && dialog->isVisible()) dialogs.push_back(dialog);
    }
    return dialogs;
}

class QtColorDialog : public ::testing::Test {
public:
    // The server, its owner and the owner's token exist before the Studio entity is built, because
    // its session carries that token. The window draws an empty view: the tests call the Studio's
    // handlers directly, so nothing has to be clickable.
    QtColorDialog() {
        auto server = test_service::make_server("alpha", "Alpha", "127.0.0.1:30120");
        svc.put_server(server);
        svc.set_owner("alpha", "100000000000000001");
        const auto token = svc.add_user("100000000000000001", "Owner");
        window = &qt.open_window({800, 600}, [](gui::Window&, gui::App&) { return gui::AnyView{}; });
        studio.emplace(studio::new_studio_entity(qt.app(), svc.base_url(), {token, {"100000000000000001", "Owner"}}));
    }

    // Runs `fn` inside an entity update with the fixture's window. The inner lambda returns by
    // value, so a status read this way is a copy that stays usable after the update.
    template <typename F>
    decltype(auto) act(F fn) {
        return studio->update(qt.app(), [&](Studio& s, Studio::Cx& cx) { return fn(s, *window, cx); });
    }
    // Runs Qt's events and the Studio's poll until `done` holds (the job threads and Qt's timers
    // are real here).
    void until(const std::function<bool(const Studio&)>& done) {
        // `done` is checked first, so a condition that already holds costs no round. Otherwise
        // Qt's events run before the poll, which lets one round both close a dialog and collect
        // its answer.
        const bool came = test_support::wait_until([&] {
            if (studio->read(qt.app(), [&](const Studio& s, gui::App&) { return done(s); })) return true;
            qt.process_events();
            act([](Studio& s, gui::Window&, Studio::Cx& cx) { s.poll_jobs(cx); });
            return false;
        });
        // A timeout is recorded without ending the test, so the statements after a call to `until`
        // still run.
        if (!came) ADD_FAILURE() << "nothing came";
    }
    std::string text(studio::FormKey key) {
        return act([&](Studio& s, gui::Window&, Studio::Cx& cx) { return studio::form_text(*s.form, key, cx); });
    }
    // The handler returns without waiting for an answer, so Qt's events run once before the
    // dialogs are counted. Null means none or several are visible; callers assert on it.
    QColorDialog* choose(studio::FormKey key) {
        act([&](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_choose_color(key, w, cx); });
        qt.process_events();
        auto dialogs = open_dialogs();
        return dialogs.size() == 1 ? dialogs[0] : nullptr;
    }

    // The Studio's first job has to finish before a row is opened, since `servers.at(0)` throws on
    // an empty list.
    void SetUp() override {
        set_custom_color_table(white_custom_colors());
        until([](const Studio& s) { return !s.job; });
        act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_server_row(s.servers.at(0), w, cx); });
    }

    // Members are destroyed in reverse order: the Studio entity goes before the app and the
    // service it uses, and the temporary folder goes last.
    test_support::TempDir data{"orlo-studio-qt"};
    test_support::ScopedEnv data_env{"LOCALAPPDATA", data.path().string()};
    test_service::TestService svc;
    gui::QtTestApp qt;
    gui::Window* window = nullptr;
    std::optional<gui::Entity<Studio>> studio;
};

TEST_F(QtColorDialog, ChosenColoursReachTheFormThroughThePoll) {
    struct Case {
        studio::FormKey key;
        QColor chosen;
        std::string text;
    } cases[] = {{"accent", QColor(255, 0, 0), "FF0000"}, {"text", QColor(0, 0, 5), "000005"}};
    // The second round also proves that a closed dialog makes room for the next. Its colour (0, 0,
    // 5) must become "000005", leading zeros kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QColorDialog* dialog = choose(c.key);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->testOption(QColorDialog::DontUseNativeDialog));
        EXPECT_FALSE(dialog->isModal() && dialog->windowModality() == Qt::ApplicationModal);
        dialog->setCurrentColor(c.chosen);
        dialog->accept();
        // Accepting only closes the dialog; the field is read after the poll has cleared the pick.
        until([](const Studio& s) { return !s.color_pick; });
        EXPECT_EQ(text(c.key), c.text);
        EXPECT_EQ(act([](Studio& s, gui::Window&, Studio::Cx&) { return s.status; }),
                  "Draft updated. Save changes to publish.");
    }
}

TEST_F(QtColorDialog, OpensOnTheFieldsColourAndCancelChangesNothing) {
    QColorDialog* dialog = choose("background");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currentColor(), QColor(0x27, 0x1D, 0x35));
    dialog->reject();
    until([](const Studio& s) { return !s.color_pick; });
    EXPECT_EQ(text("background"), "271D35");
    // A cancel must give the table's lock back too. The lease taken here is a temporary and ends
    // with the statement.
    EXPECT_TRUE(platform::CUSTOM_COLORS.try_lock().has_value());
}

TEST_F(QtColorDialog, SecondDialogIsRefusedWhileOneIsOpen) {
    QColorDialog* dialog = choose("accent");
    ASSERT_NE(dialog, nullptr);
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_choose_color("text", w, cx); });
    qt.process_events();
    EXPECT_EQ(open_dialogs().size(), 1u);
    // Whoever else asks meanwhile is told so.
    auto other = studio::open_color_prompt(qt.app(), 0xF58BC3);
    // The refusal is already in the channel, so no events or polls run before it is read.
    auto got = other.try_recv();
    ASSERT_TRUE(std::holds_alternative<studio::ColorMessage>(got));
    EXPECT_EQ(std::get<studio::ColorMessage>(got).error().message(), "Another color picker is already open");
    dialog->reject();
    until([](const Studio& s) { return !s.color_pick; });
}

// What the open dialog shows as its custom colours, 0x00RRGGBB.
std::vector<std::uint32_t> shown_custom_colors() {
    // `rgb()` returns 0xAARRGGBB; the mask drops the alpha byte so that values compare with the
    // table's colours.
    std::vector<std::uint32_t> shown;
    for (int i = 0; i < QColorDialog::customCount(); ++i) shown.push_back(QColorDialog::customColor(i).rgb() & 0xFFFFFF);
    return shown;
}

std::vector<std::uint32_t> as_rgb(const platform::CustomColorTable& table) {
    std::vector<std::uint32_t> rgb;
    for (std::uint32_t colorref : table) rgb.push_back(platform::from_colorref(colorref));
    return rgb;
}

TEST_F(QtColorDialog, ShowsTheRunsCustomColoursAndKeepsAnAddedOneForTheNextDialog) {
    platform::CustomColorTable seeded;
    // Entry 0 is 0x050A0F and entry 1 is 0x0A141E: the entries differ from one another, and red
    // and blue differ within each, so a wrong slot or byte order shows up.
    for (std::size_t i = 0; i < seeded.size(); ++i) seeded[i] = 0x050A0F * static_cast<std::uint32_t>(i + 1);
    set_custom_color_table(seeded);
    QColorDialog* dialog = choose("accent");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(shown_custom_colors(), as_rgb(seeded));
    EXPECT_EQ(shown_custom_colors()[0], 0x0F0A05u) << "the table's COLORREF shown as the colour it means";

    dialog->setCurrentColor(QColor(0x0A, 0x0B, 0x0C));
    gui::add_to_custom_colors(*dialog);
    dialog->reject();  // cancelled: the swatch stays all the same
    until([](const Studio& s) { return !s.color_pick; });
    EXPECT_EQ(text("accent"), "F58BC3");
    const platform::CustomColorTable kept = custom_color_table();
    // The slot that takes the new swatch is left open; exactly one entry may differ from the seed.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] != seeded[i]) changed.push_back(i);
    }
    ASSERT_EQ(changed.size(), 1u);
    // Red 0x0A, green 0x0B and blue 0x0C give 0x0C0B0A, with blue in the high byte.
    EXPECT_EQ(kept[changed[0]], 0x0C0B0Au) << "written back in the table's COLORREF order";

    // Qt's own process-wide swatches forgotten: what the next dialog shows comes from the table.
    for (int i = 0; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, QColor(Qt::white));
    dialog = choose("text");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(shown_custom_colors(), as_rgb(kept));
    dialog->reject();
    until([](const Studio& s) { return !s.color_pick; });
}

}  // namespace
}  // namespace studio::testing
