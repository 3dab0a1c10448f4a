// The focused field's text input handler: typed text, input-method commits and pre-edits, the
// snapshot the input method queries, and input that arrives while the focus moves or an update runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"
#include "window_fixture.h"

namespace {

using namespace gui;
using namespace gui_test;

// The handler only records what it is asked to do, so the log shows which events became text and
// in which form. It is registered when the field is painted, hence a draw after each change of
// focus.
TEST(TextInput, TypedTextReachesTheFocusedHandlerButControlCharactersDoNot) {
    TestApp t;
    std::vector<std::string> log;
    FocusHandle field = t.app().focus_handle();
    auto view = t.app().new_entity<Scratch>([&](auto&) {
        return Scratch{[&log, field](Scratch&, Window&, Context<Scratch>&) {
                           return div().size_full().child(div().id("field").track_focus(field).w(px(100)).child(custom(FieldElement{field, &log})));
                       },
                       {}, false};
    });
    Window& w = t.open_view({300, 200}, view);
    type_text(w, "x");
    EXPECT_TRUE(log.empty()) << "no focused field, no handler";
    w.focus(field);
    w.draw();
    // The rest of the test has no meaning without a handler, so it ends here if there is none.
    ASSERT_NE(w.focused_input_handler(), nullptr);
    // Text arrives one character at a time and not byte by byte: "é" takes two bytes in UTF-8 but
    // makes a single entry.
    type_text(w, "hé");
    key(w, "tab", "\t");
    // The event carries the text "v", yet with ctrl held it is not typed, so the log has no
    // "replace v".
    key(w, "ctrl-v", "v");
    w.dispatch(ImeCommitEvent{"中", std::nullopt});
    // A pre-edit is still being composed, so it is marked and does not go in as committed text.
    w.dispatch(ImePreeditEvent{"ni", 2, std::nullopt});
    EXPECT_EQ(log, (std::vector<std::string>{"replace h", "replace é", "replace 中", "mark ni"}));
    auto& ime = w.platform_input_handler();
    EXPECT_TRUE(ime.has_focused_input());
    // The handler gives fixed answers, "ab" and a rectangle at {5, 6}; finding them here shows
    // that the input method's view is filled from the focused handler.
    EXPECT_EQ(ime.text(), "ab");
    EXPECT_EQ(ime.cursor_rectangle(), (Bounds{{5, 6}, {0, 20}}));
    w.blur();
    w.draw();
    EXPECT_EQ(w.focused_input_handler(), nullptr) << "the handler is kept only while its field is focused";
}

TEST(TextInput, TextTypedAfterTheFocusMovedNeverReachesTheFieldThatLostIt) {
    struct Case {
        const char* name;
        bool to_other;  // the focus moves to the other field, or nowhere
    };
    for (Case c : {Case{"focus moved to the other field", true}, Case{"focus cleared", false}}) {
        SCOPED_TRACE(c.name);
        TestApp t;
        // Each field writes to its own log, so a character that reaches the wrong one is seen.
        std::vector<std::string> first_log, second_log;
        FocusHandle first = t.app().focus_handle(), second = t.app().focus_handle();
        auto view = t.app().new_entity<Scratch>([&](auto&) {
            return Scratch{[&](Scratch&, Window&, Context<Scratch>&) {
                               return div().size_full().flex_col()
                                   .child(div().track_focus(first).child(custom(FieldElement{first, &first_log})))
                                   .child(div().track_focus(second).child(custom(FieldElement{second, &second_log})));
                           },
                           {}, false};
        });
        Window& w = t.open_view({300, 200}, view);
        w.focus(first);
        // Painting registers the handler of the first field, and the "a" typed next proves that it
        // is in use before the focus moves.
        w.draw();
        type_text(w, "a");
        // The focus moves and keys follow before the next frame is drawn, as a burst of Qt events can.
        if (c.to_other) w.focus(second);
        else w.blur();
        // The test draws nothing after the focus change, so the last frame it drew still had the
        // first field focused. Input must follow the focus as it is now.
        w.dispatch(KeyDownEvent{Keystroke{{}, "x", "x"}, false});
        w.dispatch(ImeCommitEvent{"y", std::nullopt});
        EXPECT_EQ(first_log, (std::vector<std::string>{"replace a"}));
        // With the focus cleared, both inputs are dropped and are not held for a later field.
        EXPECT_EQ(second_log, c.to_other ? (std::vector<std::string>{"replace x", "replace y"}) : std::vector<std::string>{});
        EXPECT_EQ(w.platform_input_handler().has_focused_input(), c.to_other);
    }
}

TEST(TextInput, InputArrivingDuringAnUpdateIsDeferredUntilItEnds) {
    TestApp t;
    std::vector<std::string> log;
    FocusHandle field = t.app().focus_handle();
    auto view = t.app().new_entity<Scratch>([&](auto&) {
        return Scratch{[&log, field](Scratch&, Window&, Context<Scratch>&) { return div().size_full().child(custom(FieldElement{field, &log})); }, {}, false};
    });
    Window& w = t.open_view({300, 200}, view);
    w.focus(field);
    w.draw();
    // The view is in the middle of an update while the event arrives, so calling the handler at
    // once would run it inside that update.
    view.update(t, [&](Scratch&, Context<Scratch>&) {
        w.dispatch(ImeCommitEvent{"a", std::nullopt});  // as Qt may call back synchronously
        // Logged after the dispatch has returned; if the text were delivered straight away,
        // "replace a" would come first.
        log.push_back("update ends");
    });
    // No draw or further event is needed: the waiting commit has been delivered by the time the
    // update call returns.
    EXPECT_EQ(log, (std::vector<std::string>{"update ends", "replace a"}));
}

}  // namespace
