// The colour swatches on the framework's colour prompt (the stand-in for the Windows dialog), on the
// test platform's manual clock: the answer reaches the form only through the Studio's poll.
#include <gtest/gtest.h>

#include "color_table.h"
#include "fixture.h"
#include "platform/color_dialog.h"
#include "studio/color.h"

namespace studio::testing {
namespace {

using namespace std::chrono_literals;

// Takes a colour pick from the Studio's handler to the form without a dialog: the test platform
// records each prompt, and a test inspects it, then answers it, fails it or drops it. The pick
// stays pending until the manual clock is advanced and the poll handles the outcome. Answered
// prompts remain in the recorded list, so tests that loop over cases clear it before the next
// round. The fixture opens alpha and keeps beta as the server to switch to.
class ColorPicking : public StudioTest {
public:
    ColorPicking() {
        put_server("alpha");
        put_server("beta");
        open_server("alpha");
        // Without a native handle the Studio reports an error instead of prompting, so the window
        // gets one here.
        app.platform_window(*window_).handle = {gui::NativeWindowKind::X11, 42};
        set_custom_color_table(white_custom_colors());
    }
    void choose(studio::FormKey key) {
        act([&](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_choose_color(key, w, cx); });
    }
    // The user's answer, then two ticks: one hands it to the channel, one lets the poll take it.
    void answer(core::Result<std::optional<gui::Hsla>> answer) {
        // A failed assertion leaves only this helper: `settle` is skipped and the calling test
        // goes on.
        ASSERT_TRUE(app.platform().answer_color_prompt(std::move(answer)));
        settle();
    }
    void settle() {
        app.advance(studio::poll_period);
        app.advance(studio::poll_period);
    }
    bool pending() { return read([](const Studio& s) { return s.color_pick.has_value(); }); }
};

TEST_F(ColorPicking, ChosenColourReplacesTheFieldThroughThePoll) {
    struct Case {
        studio::FormKey key;
        std::uint32_t chosen;
        std::string text;
    } cases[] = {{"accent", 0xFF0000, "FF0000"}, {"text", 0x000005, "000005"}, {"background_end", 0x0A0B0C, "0A0B0C"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Spaces, repeated '#' signs and lower case are accepted as the starting colour: the
        // prompt below opens on F58BC3 while the field keeps its raw text.
        type(c.key, " ##f58bc3 ");
        choose(c.key);
        ASSERT_EQ(app.platform().color_prompts.size(), 1u);
        EXPECT_EQ(app.platform().color_prompts[0].options.initial, gui::rgb(0xF58BC3));
        EXPECT_EQ(text(c.key), " ##f58bc3 ");  // nothing changes before the poll
        answer(std::optional(gui::rgb(c.chosen)));
        EXPECT_EQ(text(c.key), c.text);
        EXPECT_EQ(status(), "Draft updated. Save changes to publish.");
        EXPECT_FALSE(pending());
        // The size check at the top of the loop expects one prompt per case.
        app.platform().color_prompts.clear();
    }
}

TEST_F(ColorPicking, CancelChangesNothing) {
    // A marker text, so that any status written by the cancel would be noticed.
    act([](Studio& s, gui::Window&, Studio::Cx&) { s.status = "before"; });
    choose("accent");
    // An empty optional inside a successful result is a cancel; a failure is an error result and
    // does reach the status line.
    answer(std::optional<gui::Hsla>());
    EXPECT_EQ(text("accent"), "F58BC3");
    EXPECT_EQ(status(), "before");
    EXPECT_FALSE(pending());
}

TEST_F(ColorPicking, ColourForAServerNoLongerOpenIsDropped) {
    choose("accent");
    // Beta is opened while the prompt for alpha is still waiting, so the green answered next
    // belongs to a form that is gone.
    act([](Studio& s, gui::Window& w, Studio::Cx& cx) { s.on_server_row(s.servers[1], w, cx); });
    answer(std::optional(gui::rgb(0x00FF00)));
    EXPECT_EQ(text("accent"), "F58BC3");
    EXPECT_EQ(read([](const Studio& s) { return s.form->draft.id; }), "beta");
    // This is still the text from opening a server; an applied colour would have replaced it with
    // "Draft updated".
    EXPECT_EQ(status(), "Edit and save. Switching servers discards unsaved changes.");
}

TEST_F(ColorPicking, OneDialogAtATime) {
    choose("accent");
    choose("text");  // refused while one is pending
    EXPECT_EQ(app.platform().color_prompts.size(), 1u);
    // Another Studio of the same run finds the custom colours' lock held.
    auto refused = studio::open_color_prompt(app, 0xF58BC3);
    auto got = refused.try_recv();
    ASSERT_TRUE(std::holds_alternative<studio::ColorMessage>(got));
    ASSERT_FALSE(std::get<studio::ColorMessage>(got));
    EXPECT_EQ(std::get<studio::ColorMessage>(got).error().message(), "Another color picker is already open");
    answer(std::optional(gui::rgb(0xFF0000)));
    EXPECT_TRUE(platform::CUSTOM_COLORS.try_lock().has_value());  // released when the dialog closed
}

TEST_F(ColorPicking, CustomColoursComeFromTheRunsTableAndWhatTheUserLeftIsKept) {
    // The table holds COLORREF (0x00BBGGRR); the prompt is offered and answers 0x00RRGGBB.
    platform::CustomColorTable seeded;
    // Red sits in the low byte here and in the high byte of `offered`: entry 5 is 0x0000FA in the
    // table and 0xFA0000 in the prompt.
    for (std::size_t i = 0; i < seeded.size(); ++i) seeded[i] = 0x0000FF - static_cast<std::uint32_t>(i);
    gui::CustomColors offered;
    for (std::size_t i = 0; i < offered.size(); ++i) offered[i] = (0xFF - static_cast<std::uint32_t>(i)) << 16;
    gui::CustomColors edited = offered;
    // The same edit in both byte orders: 0x0A0B0C in the prompt is 0x0C0B0A in the table.
    edited[5] = 0x0A0B0C;
    platform::CustomColorTable edited_table = seeded;
    edited_table[5] = 0x0C0B0A;

    // `close` ends the prompt in one of five ways. Only answers that carry `edited` may change the
    // table, whether a colour was chosen or not.
    struct Case {
        const char* name;
        std::function<void(ColorPicking&)> close;
        bool edit_kept;
    } cases[] = {
        {"a colour chosen after adding a swatch",
         [&](ColorPicking& t) { t.app.platform().answer_color_prompt(std::optional(gui::rgb(0xFF0000)), edited); },
         true},
        {"a cancel after adding a swatch",
         [&](ColorPicking& t) { t.app.platform().answer_color_prompt(std::optional<gui::Hsla>(), edited); }, true},
        {"a colour, swatches untouched",
         [](ColorPicking& t) { t.app.platform().answer_color_prompt(std::optional(gui::rgb(0x00FF00))); }, false},
        {"a failure", [](ColorPicking& t) { t.app.platform().answer_color_prompt(core::fail("no dialog")); }, false},
        {"the dialog went away", [](ColorPicking& t) { t.app.platform().drop_color_prompt(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded again for each case, since the cases that keep an edit leave slot 5 changed.
        set_custom_color_table(seeded);
        choose("accent");
        ASSERT_EQ(app.platform().color_prompts.size(), 1u);
        EXPECT_EQ(app.platform().color_prompts[0].options.custom_colors, std::optional(offered));
        c.close(*this);
        settle();
        ASSERT_FALSE(pending());
        EXPECT_EQ(custom_color_table(), c.edit_kept ? edited_table : seeded);

        // The next dialog of the run offers what this one left, from the table.
        app.platform().custom_colors = gui::CustomColors{};
        choose("text");
        // Two, because the first prompt is still in the recorded list.
        ASSERT_EQ(app.platform().color_prompts.size(), 2u);
        EXPECT_EQ(app.platform().color_prompts[1].options.custom_colors, std::optional(c.edit_kept ? edited : offered));
        // Closing the second prompt releases the table's lock, which the next round needs in order
        // to seed it.
        answer(std::optional<gui::Hsla>());
        app.platform().color_prompts.clear();
    }
}

TEST_F(ColorPicking, FailuresGoToTheStatusLine) {
    // `arrange` runs before the prompt is requested and `settle` after it. A missing handle fails
    // at once and needs no tick, a bad initial colour takes one, and an answered or dropped prompt
    // gets two.
    struct Case {
        const char* name;
        std::function<void(ColorPicking&)> arrange;
        std::function<void(ColorPicking&)> settle;
        std::string status;
    } cases[] = {
        {"no window handle",
         [](ColorPicking& t) { t.app.platform_window(*t.window_).handle = {}; }, [](ColorPicking&) {},
         "Could not access the launcher window"},
        {"initial above FFFFFF", [](ColorPicking& t) { t.type("accent", "1234567"); },
         [](ColorPicking& t) { t.app.advance(studio::poll_period); }, "Invalid initial color"},
        {"prompt failed", [](ColorPicking&) {},
         [](ColorPicking& t) { t.answer(core::fail("The colour picker gave no colour")); },
         "The colour picker gave no colour"},
        {"prompt ended without answer", [](ColorPicking&) {},
         [](ColorPicking& t) {
             // The prompt goes away without sending anything, so the poll finds a channel that
             // ended and must clear the pick itself.
             t.app.platform().drop_color_prompt();
             t.app.advance(studio::poll_period);
             t.app.advance(studio::poll_period);
         },
         "The background task stopped. Reload to check the result."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handle and the field are restored each round, because earlier cases empty the one
        // and put "1234567" in the other.
        app.platform_window(*window_).handle = {gui::NativeWindowKind::X11, 42};
        type("accent", "F58BC3");
        c.arrange(*this);
        choose("accent");
        c.settle(*this);
        EXPECT_EQ(status(), c.status);
        EXPECT_FALSE(pending());
        // `name` is a C string; the string_view makes this compare text and not pointers. 1234567
        // has seven hex digits and so exceeds FFFFFF, and the rejected text stays in the field.
        EXPECT_EQ(text("accent"), c.name == std::string_view("initial above FFFFFF") ? "1234567" : "F58BC3");
        app.platform().color_prompts.clear();
    }
}

TEST_F(ColorPicking, OnlyOwnersAndAdminsOfTheOpenServerMayPick) {
    svc.set_member("alpha", member_id, "editor");
    open_server("alpha", member_token_, member_id);
    // A valid handle leaves the editor role as the reason for the refusal.
    app.platform_window(*window_).handle = {gui::NativeWindowKind::X11, 42};
    choose("accent");
    EXPECT_FALSE(pending());
    EXPECT_TRUE(app.platform().color_prompts.empty());
}

}  // namespace
}  // namespace studio::testing
