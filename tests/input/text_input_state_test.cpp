// The editing model driven without a UI: selection, splices, composition, clipboard, the key handlers
// and how often each notifies.
#include "input/text_input_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "core/unicode.h"

namespace {

using input::TextRange;
using input::TextInputState;

// Runs the editing model against a recorder that stands in for the clipboard, the character
// palette and redraw requests. A test builds a state, often through field, calls one or more
// methods with the recorder, and compares text, selection, direction flag and recorded calls.
// Ranges are UTF-8 byte offsets unless their name says UTF-16. The selection is a range plus a
// flag telling which end holds the caret, and many expectations follow from how select_to, move_to
// and replace_text treat that flag.
class RecordingEffects : public input::FieldEffects {
public:
    void notify() override { ++notifications; }
    void write_clipboard_text(std::string text) override {
        clipboard = std::move(text);
        ++clipboard_writes;
    }
    // Returns whatever was last written or seeded by the test. An empty optional means the
    // clipboard holds no text, which paste treats differently from an empty string.
    std::optional<std::string> read_clipboard_text() override { return clipboard; }
    void show_character_palette() override { ++palette_requests; }

    int notifications = 0;
    int clipboard_writes = 0;
    int palette_requests = 0;
    std::optional<std::string> clipboard;
};

// Assigns the fields directly instead of going through move_to or select_to, so a test can start
// from ranges those methods would have corrected, such as {5, 9} on a two-byte text.
TextInputState field(std::string_view text, TextRange selection, bool reversed = false) {
    TextInputState state(text);
    state.selected_range = selection;
    state.selection_reversed = reversed;
    return state;
}

TEST(TextInputState, StartsWithTheCaretBeforeTheText) {
    const TextInputState state("abc");
    EXPECT_EQ(state.content, "abc");
    EXPECT_EQ(state.selected_range, (TextRange{0, 0}));
    EXPECT_EQ(state.cursor_offset(), 0u);
    EXPECT_FALSE(state.marked_range);
    EXPECT_FALSE(state.selection_reversed);
    EXPECT_FALSE(state.is_selecting);

    const TextInputState search = TextInputState::with_placeholder(core::SharedText::literal("Search servers"));
    EXPECT_TRUE(search.content.empty());
    EXPECT_EQ(search.placeholder, "Search servers");
}

TEST(TextInputState, SelectToMovesTheCaretEndAndExchangesWhenCrossing) {
    RecordingEffects fx;
    TextInputState state = field("abcdefgh", {5, 5});
    // The caret end moves from 5 to 2, which would give {5, 2}; the ends are exchanged and the
    // flag set, so the caret is now the start of the range.
    state.select_to(2, fx);
    EXPECT_EQ(state.selected_range, (TextRange{2, 5}));
    EXPECT_TRUE(state.selection_reversed);
    EXPECT_EQ(state.cursor_offset(), 2u);

    // With the flag set it is the start that moves: {7, 5} becomes {5, 7} and the flag clears. The
    // anchor stays at 5 throughout.
    state.select_to(7, fx);
    EXPECT_EQ(state.selected_range, (TextRange{5, 7}));
    EXPECT_FALSE(state.selection_reversed);
    EXPECT_EQ(state.cursor_offset(), 7u);

    state.select_to(5, fx);  // equal ends are no reason to exchange
    EXPECT_EQ(state.selected_range, (TextRange{5, 5}));
    EXPECT_FALSE(state.selection_reversed);
    EXPECT_EQ(fx.notifications, 3);
}

// A collapsed range has its caret at the same place whichever end the flag names, so move_to can
// leave the flag alone.
TEST(TextInputState, MoveToKeepsTheDirectionFlagWhichThenDoesNotMatter) {
    RecordingEffects fx;
    TextInputState reversed = field("abcdefgh", {2, 5}, true);
    reversed.move_to(3, fx);
    EXPECT_TRUE(reversed.selection_reversed);
    EXPECT_EQ(reversed.selected_range, (TextRange{3, 3}));

    TextInputState forward = field("abcdefgh", {3, 3}, false);
    // Here the start moves, giving {6, 3}, which is exchanged to {3, 6} with the flag cleared. The
    // forward field moves its end and reaches the same state directly.
    reversed.select_to(6, fx);
    forward.select_to(6, fx);
    EXPECT_EQ(reversed.selected_range, forward.selected_range);
    EXPECT_EQ(reversed.cursor_offset(), forward.cursor_offset());
}

// The range to replace is the explicit UTF-16 one if given, else the composition, else the
// selection. It is put in order and brought onto character boundaries before the splice.
TEST(TextInputState, ReplaceTextPicksItsRange) {
    struct Case {
        const char* name;
        std::string text;
        TextRange selection;
        std::optional<TextRange> marked;
        std::optional<TextRange> range_utf16;
        std::string inserted;
        std::string content;
        // The selection collapses to the start of the replaced range plus the byte length of what
        // was inserted, after any repair: "\xFF" at 2 becomes the three-byte U+FFFD, so the caret
        // lands at 5.
        TextRange caret;
    };
    const Case cases[] = {
        {"typing over the selection", "hello", {1, 3}, {}, {}, "X", "hXlo", {2, 2}},
        {"the composition wins over the selection", "hello", {0, 1}, TextRange{2, 4}, {}, "yy", "heyyo", {4, 4}},
        {"an explicit range wins over both", "hello", {0, 1}, TextRange{2, 4}, TextRange{4, 5}, "!", "hell!", {5, 5}},
        {"backspace at the start", "abc", {0, 0}, {}, {}, "", "abc", {0, 0}},
        {"a UTF-16 offset inside a surrogate pair takes the whole character",
         "a\U0001F600b", {0, 0}, {}, TextRange{2, 2}, "-", "a\U0001F600-b", {6, 6}},
        {"a UTF-16 range past the end is clamped", "ab", {0, 0}, {}, TextRange{1, 40}, "c", "ac", {2, 2}},
        // Mended: a range given end first used to splice the text in twice.
        {"a reversed UTF-16 range is put in order", "abcd", {0, 0}, {}, TextRange{3, 1}, "X", "aXd", {2, 2}},
        {"a reversed selection is put in order", "abcd", {3, 1}, {}, {}, "X", "aXd", {2, 2}},
        // Mended: offsets from an older text are brought back onto this one.
        {"a selection past the end is clamped", "ab", {5, 9}, {}, {}, "c", "abc", {3, 3}},
        {"a selection inside a character is clamped", "\u00E9t\u00E9", {1, 4}, {}, {}, "", "\u00E9", {0, 0}},
        {"invalid UTF-8 from outside is repaired", "ab", {2, 2}, {}, {}, "\xFF", "ab\uFFFD", {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEffects fx;
        TextInputState state = field(c.text, c.selection);
        state.marked_range = c.marked;
        state.replace_text(c.range_utf16, c.inserted, fx);
        EXPECT_EQ(state.content, c.content);
        EXPECT_EQ(state.selected_range, c.caret);
        // Replacing text ends the composition even when an explicit range pointed somewhere else.
        EXPECT_FALSE(state.marked_range);
        // One notification is due per call, also when the text did not change, as with a backspace
        // at the start.
        EXPECT_EQ(fx.notifications, 1);
    }
}

TEST(TextInputState, ReplaceTextKeepsTheDirectionFlag) {
    RecordingEffects fx;
    TextInputState state = field("abcd", {1, 3}, true);
    // The selection collapses to {2, 2} but the flag stays set; a later select_to sorts the
    // direction out.
    state.replace_text(std::nullopt, "x", fx);
    EXPECT_TRUE(state.selection_reversed);
}

TEST(TextInputState, ReplaceTextLeavesEarlierReadersTheirText) {
    RecordingEffects fx;
    TextInputState state("abc");
    // This copy is held across the edit. An edit that wrote into shared storage in place would
    // change it too.
    const core::SharedText before = state.content;
    state.replace_text(std::nullopt, "x", fx);
    EXPECT_EQ(before, "abc");
    EXPECT_EQ(state.content, "xabc");
}

TEST(TextInputState, ReplaceAndMarkTextPlacesCompositionAndSelection) {
    struct Case {
        const char* name;
        std::string text;
        TextRange selection;
        std::optional<TextRange> marked;
        std::optional<TextRange> range_utf16;
        std::string inserted;
        // Counted in UTF-16 units from the start of the inserted text, not of the field: {0, 99}
        // with "ab" inserted at 1 is clamped to all of "ab" and stored as {1, 3}. Without it the
        // caret goes behind the insertion.
        std::optional<TextRange> selection_utf16;
        std::string content;
        // Covers exactly the inserted text in bytes. Inserting an empty text leaves no composition
        // at all, not an empty range.
        std::optional<TextRange> marked_after;
        TextRange selection_after;
    };
    // Unlike replace_text, which collapses the selection, this call may leave one whose start lies
    // after its end: {2, 1} is stored as given, so code that later uses selected_range has to
    // order it first.
    const Case cases[] = {
        {"a kana over the caret", "abcd", {2, 2}, {}, {}, "\u304B", {}, "ab\u304Bcd", TextRange{2, 5}, {5, 5}},
        {"an empty text ends the composition", "ab\u304Bcd", {5, 5}, TextRange{2, 5}, {}, "", TextRange{0, 1},
         "abcd", {}, {2, 2}},
        {"a selection inside a surrogate pair takes the character", "", {0, 0}, {}, {}, "\U0001F600x",
         TextRange{1, 1}, "\U0001F600x", TextRange{0, 5}, {4, 4}},
        {"a selection past the text selects all of it", "..", {1, 1}, {}, {}, "ab", TextRange{0, 99}, ".ab.",
         TextRange{1, 3}, {1, 3}},
        {"the IME's selection order is kept", "", {0, 0}, {}, {}, "abc", TextRange{2, 1}, "abc", TextRange{0, 3}, {2, 1}},
        {"the next composition replaces the last", "ab\u304Bcd", {5, 5}, TextRange{2, 5}, {}, "\u304C\u304D", {},
         "ab\u304C\u304Dcd", TextRange{2, 8}, {8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEffects fx;
        TextInputState state = field(c.text, c.selection);
        state.marked_range = c.marked;
        state.replace_and_mark_text(c.range_utf16, c.inserted, c.selection_utf16, fx);
        EXPECT_EQ(state.content, c.content);
        EXPECT_EQ(state.marked_range, c.marked_after);
        EXPECT_EQ(state.selected_range, c.selection_after);
        EXPECT_EQ(fx.notifications, 1);
    }
}

// clear_composition drops the mark, so the replacement falls back to the selection {2, 1}. Ordered
// to {1, 2}, it replaces just the "b". Used unordered, the text up to 2 and the text from 1 would
// both be kept, giving "abXbc".
TEST(TextInputState, TypingAfterAReversedImeSelectionDoesNotDuplicateText) {
    RecordingEffects fx;
    TextInputState state;
    state.replace_and_mark_text(std::nullopt, "abc", TextRange{2, 1}, fx);
    state.clear_composition();
    state.replace_text(std::nullopt, "X", fx);
    EXPECT_EQ(state.content, "aXc");
}

TEST(TextInputState, ClipboardOperations) {
    struct Case {
        const char* name;
        std::function<void(TextInputState&, RecordingEffects&)> act;
        TextRange selection;
        std::optional<std::string> clipboard_before;
        std::string content_after;
        TextRange selection_after;
        // Seeded and expected clipboard are compared in full, so the cases without a selection
        // prove that "old" survives instead of being overwritten with an empty text.
        std::optional<std::string> clipboard_after;
        int writes;
        int notifications;
    };
    auto copy = [](TextInputState& s, RecordingEffects& fx) { s.on_copy(fx); };
    auto cut = [](TextInputState& s, RecordingEffects& fx) { s.on_cut(fx); };
    auto paste = [](TextInputState& s, RecordingEffects& fx) { s.on_paste(fx); };
    // Paste changes only the line feeds: "x\r\ny\n" becomes "x\r y ", still five bytes, so the
    // caret moves from 1 to 6. An empty clipboard text still replaces the selection and notifies,
    // while a clipboard without text does nothing.
    const Case cases[] = {
        {"copy a selection", copy, {2, 4}, "old", "abcdef", {2, 4}, "cd", 1, 0},
        {"copy without a selection", copy, {3, 3}, "old", "abcdef", {3, 3}, "old", 0, 0},
        {"cut a selection", cut, {2, 4}, {}, "abef", {2, 2}, "cd", 1, 1},
        {"cut without a selection", cut, {3, 3}, "old", "abcdef", {3, 3}, "old", 0, 0},
        {"paste turns line feeds into spaces", paste, {1, 1}, "x\r\ny\n", "ax\r y bcdef", {6, 6}, "x\r\ny\n", 0, 1},
        {"paste over a selection", paste, {1, 5}, "Z", "aZf", {2, 2}, "Z", 0, 1},
        {"paste an empty text removes the selection", paste, {1, 5}, "", "af", {1, 1}, "", 0, 1},
        {"paste without text", paste, {1, 5}, {}, "abcdef", {1, 5}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEffects fx;
        fx.clipboard = c.clipboard_before;
        TextInputState state = field("abcdef", c.selection);
        c.act(state, fx);
        EXPECT_EQ(state.content, c.content_after);
        EXPECT_EQ(state.selected_range, c.selection_after);
        EXPECT_EQ(fx.clipboard, c.clipboard_after);
        EXPECT_EQ(fx.clipboard_writes, c.writes);
        EXPECT_EQ(fx.notifications, c.notifications);
    }
}

TEST(TextInputState, CutRemovesTheCompositionWhenThereIsOne) {
    RecordingEffects fx;
    TextInputState state = field("abcdef", {0, 2});
    state.marked_range = TextRange{4, 6};
    // The clipboard gets the selection {0, 2}, while the removal follows the same preference as
    // replace_text without an explicit range and takes the composition {4, 6}.
    state.cut(fx);
    EXPECT_EQ(fx.clipboard, "ab");
    EXPECT_EQ(state.content, "abcd");
}

TEST(TextInputState, KeyHandlers) {
    using Handler = void (TextInputState::*)(input::FieldEffects&);
    struct Case {
        const char* name;
        // The handlers share one signature, so a pointer to member lets a single table run them
        // all.
        Handler handler;
        std::string text;
        TextRange selection;
        bool reversed;
        std::string content_after;
        TextRange selection_after;
        // Backspace at 4 in "x" plus the cluster first selects back to 1, which sets the flag, and
        // the replacement then keeps it. Delete selects forward, so its flag stays clear.
        bool reversed_after;
        // Handlers built from two steps notify twice: backspace and delete without a selection
        // first select a cluster, then replace it. They do so even at the ends of the text, where
        // both steps change nothing.
        int notifications;
    };
    // Three bytes in all, one for the letter and two for the accent, so a step over it moves the
    // caret by 3.
    const std::string acute = "e\u0301";  // two code points, one cluster
    // Select all moves the caret to 0 and then selects to the end. From a reversed {1, 2} in "abc"
    // the second step gives {3, 0}, exchanged to {0, 3} with the flag cleared. In an empty text
    // both ends are 0, no exchange happens and the flag stays set.
    const Case cases[] = {
        {"right collapses a selection to its end", &TextInputState::right, "abcdefg", {2, 5}, true, "abcdefg", {5, 5}, true, 1},
        {"left collapses a selection to its start", &TextInputState::left, "abcdefg", {2, 5}, false, "abcdefg", {2, 2}, false, 1},
        {"left steps over a cluster", &TextInputState::left, acute + "x", {3, 3}, false, acute + "x", {0, 0}, false, 1},
        {"right steps over a cluster", &TextInputState::right, acute + "x", {0, 0}, false, acute + "x", {3, 3}, false, 1},
        {"right at the end still notifies", &TextInputState::right, "ab", {2, 2}, false, "ab", {2, 2}, false, 1},
        {"backspace removes the selection only", &TextInputState::backspace, "abcdefg", {2, 5}, false, "abfg", {2, 2}, false, 1},
        {"backspace removes a whole cluster", &TextInputState::backspace, "x" + acute, {4, 4}, false, "x", {1, 1}, true, 2},
        {"backspace at the start", &TextInputState::backspace, "abc", {0, 0}, false, "abc", {0, 0}, false, 2},
        {"delete removes the next cluster", &TextInputState::delete_, acute + "x", {0, 0}, false, "x", {0, 0}, false, 2},
        {"delete at the end", &TextInputState::delete_, "abc", {3, 3}, false, "abc", {3, 3}, false, 2},
        {"shift-left at the start", &TextInputState::select_left, "abc", {0, 0}, false, "abc", {0, 0}, false, 1},
        {"shift-right shrinks a leftward selection", &TextInputState::select_right, "abcdefg", {2, 5}, true, "abcdefg", {3, 5}, true, 1},
        {"shift-right past the anchor turns it rightward", &TextInputState::select_right, "abcdefg", {4, 5}, true, "abcdefg", {5, 5}, true, 1},
        {"select all", &TextInputState::select_all, "abc", {1, 2}, true, "abc", {0, 3}, false, 2},
        {"select all of nothing keeps the flag", &TextInputState::select_all, "", {0, 0}, true, "", {0, 0}, true, 2},
        {"home", &TextInputState::home, "abc", {1, 2}, false, "abc", {0, 0}, false, 1},
        {"end", &TextInputState::end, "abc", {1, 1}, false, "abc", {3, 3}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEffects fx;
        TextInputState state = field(c.text, c.selection, c.reversed);
        (state.*c.handler)(fx);
        EXPECT_EQ(state.content, c.content_after);
        EXPECT_EQ(state.selected_range, c.selection_after);
        EXPECT_EQ(state.selection_reversed, c.reversed_after);
        EXPECT_EQ(fx.notifications, c.notifications);
    }
}

TEST(TextInputState, ShiftRightContinuesPastTheAnchor) {
    RecordingEffects fx;
    TextInputState state = field("abcdefg", {2, 5}, true);
    // The steps give {3, 5}, {4, 5} and {5, 5}, all still flagged as reversed. The fourth moves
    // the start to 6, past the anchor, so the ends are exchanged to {5, 6} and the flag clears.
    for (int i = 0; i < 4; ++i) state.select_right(fx);
    EXPECT_EQ(state.selected_range, (TextRange{5, 6}));
    EXPECT_FALSE(state.selection_reversed);
    EXPECT_EQ(state.cursor_offset(), 6u);
}

TEST(TextInputState, CharacterPaletteOnlyAsksTheWindow) {
    RecordingEffects fx;
    // The state is const, so the compiler already rules out that the request changes the field.
    const TextInputState state = field("abc", {1, 2});
    state.show_character_palette(fx);
    EXPECT_EQ(fx.palette_requests, 1);
    EXPECT_EQ(fx.notifications, 0);
}

TEST(TextInputState, Utf16Views) {
    // a, U+1F600, b: 1 + 4 + 1 bytes, 1 + 2 + 1 UTF-16 units
    TextInputState state = field("a\U0001F600b", {1, 5});
    EXPECT_EQ(state.range_to_utf16({1, 5}), (TextRange{1, 3}));
    EXPECT_EQ(state.range_to_utf16({2, 2}), (TextRange{3, 3}));  // inside a character counts all of it
    // Offset 2 lies inside the surrogate pair and moves on to byte 5; offset 10 is past the end
    // and becomes the length, 6.
    EXPECT_EQ(state.range_from_utf16({2, 10}), (TextRange{5, 6}));
    const input::TextInRange answer = state.text_in_range({0, 2});
    EXPECT_EQ(answer.text, "a\U0001F600");
    // The end at 2 was widened to take in the whole pair. adjusted reports, in UTF-16 units, the
    // range the returned text really covers.
    EXPECT_EQ(answer.adjusted, (TextRange{0, 3}));
    const input::TextInRange reversed = state.text_in_range({3, 1});
    EXPECT_EQ(reversed.text, "\U0001F600");
    EXPECT_EQ(reversed.adjusted, (TextRange{1, 3}));

    // With no text, any offset clamps to 0.
    EXPECT_EQ(TextInputState().range_to_utf16({0, 4}), (TextRange{0, 0}));
    EXPECT_EQ(TextInputState().range_from_utf16({3, 4}), (TextRange{0, 0}));
}

TEST(TextInputState, Utf16ViewsOfALongTextFollowItThroughEdits) {
    // Long enough for the field to keep an index of its offsets, with characters of every width
    // across the places it marks.
    std::string text;
    // The conditions are tried in order, so a multiple of both 7 and 5 gives the emoji. The
    // characters take one to four bytes; i = 0 gives a four-byte one, which is why byte 4 below is
    // a boundary.
    for (int i = 0; i < 3000; ++i) text += i % 7 == 0 ? "\U0001F600" : i % 5 == 0 ? "\u00E9" : i % 3 == 0 ? "\u4E2D" : "ab";
    TextInputState state(text);
    RecordingEffects fx;
    // Compares the field's conversions with ones computed directly from a plain string. The
    // strides of 13 and 11 do not follow the character widths, so probes also land inside
    // characters, and the bounds allow offsets past the end. A failed ASSERT leaves only this
    // lambda, not the test.
    auto expect_walk = [&](const std::string& now) {
        for (std::size_t b = 0; b <= now.size() + 2; b += 13)
            ASSERT_EQ(state.utf16_offset(b), core::utf16_offset_from_utf8(now, b)) << b;
        const std::size_t units = core::utf16_offset_from_utf8(now, now.size());
        for (std::size_t u = 0; u <= units + 2; u += 11)
            ASSERT_EQ(state.byte_offset(u), core::utf8_offset_from_utf16(now, u)) << u;
    };
    expect_walk(text);
    // An edit near the start moves every later offset; the views follow the new text.
    state.selected_range = {4, 4};  // after the first character
    state.replace_text(std::nullopt, "\U0001F600\U0001F600x", fx);
    // The same edit is made by hand on the plain string, which stays the independent reference for
    // the next walk.
    text.insert(4, "\U0001F600\U0001F600x");
    expect_walk(text);
    // The text now starts with three emoji of two units each. Unit 5 is inside the third, so the
    // range grows to byte 12 and all three are removed whole.
    state.replace_text(TextRange{0, 5}, "", fx);
    text.erase(0, core::utf8_offset_from_utf16(text, 5));
    expect_walk(text);
    // A plain truth check keeps a failure from printing both long texts.
    EXPECT_TRUE(state.content == text);
}

TEST(TextInputState, ImeSelectionAndComposition) {
    RecordingEffects fx;
    TextInputState state = field("abcd", {3, 3});
    state.select_to(1, fx);
    EXPECT_EQ(state.selection_utf16(), (input::TextSelection{{1, 3}, true}));

    EXPECT_FALSE(state.composition_range_utf16());
    // With no range and no composition, the emoji replaces the selected "bc". It occupies bytes 1
    // to 5 but only two UTF-16 units, hence {1, 3} below.
    state.replace_and_mark_text(std::nullopt, "\U0001F600", std::nullopt, fx);
    EXPECT_EQ(state.composition_range_utf16(), (TextRange{1, 3}));

    const int before = fx.notifications;
    // Ends the composition but keeps its text. It takes no effects object, so the notification
    // count cannot move.
    state.clear_composition();
    EXPECT_FALSE(state.marked_range);
    EXPECT_EQ(state.content, "a\U0001F600d");
    EXPECT_EQ(fx.notifications, before);
}

TEST(TextInputState, SelectionOffsetsStayOnCharacterBoundaries) {
    RecordingEffects fx;
    TextInputState state("\u00E9\u00E9");
    // Each character is two bytes, so 3 moves back to 2, the start of the second one. The 99 below
    // is clamped to the length, 4.
    state.move_to(3, fx);  // inside the second é
    EXPECT_EQ(state.selected_range, (TextRange{2, 2}));
    state.select_to(99, fx);
    EXPECT_EQ(state.selected_range, (TextRange{2, 4}));
}

}  // namespace
