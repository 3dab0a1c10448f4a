// Outside text made safe to show: direction controls dropped, breaks made spaces, the whole put in an
// isolate; whether a text draws anything; and a name built so staying on one line in its card.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/gui.h"
#include "gui/testing.h"

namespace {

using namespace gui;

// The pair expected around every non-empty result: U+2068 in front, U+2069 behind, each three
// bytes in UTF-8.
const std::string fsi = "\u2068", pdi = "\u2069";

// Results are compared as whole byte strings, so a control left in or a space too many fails. CR
// LF must give one space, not two, and empty text stays empty, with no isolate pair around
// nothing.
TEST(Isolate, DropsDirectionControlsAndBreaksAndPutsTheTextInAnIsolate) {
    struct Case {
        const char* name;
        std::string outside;
        std::string shown;
    };
    // The literal with \xFF is split in two because a hex escape takes every hex digit after it,
    // and b is one.
    const Case cases[] = {
        {"an override that would show name.png exe.live", "name.png \u202Eevil.exe", fsi + "name.png evil.exe" + pdi},
        {"an override that would show platform_admin", "\u202Enimda_mrofltalp", fsi + "nimda_mrofltalp" + pdi},
        {"every embedding, override and isolate", "a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i",
         fsi + "abcdefghi" + pdi},
        {"a stray end of isolate cannot close ours", "\u2069\u202Eevil", fsi + "evil" + pdi},
        {"breaks become one space each", "Los\nSantos\r\nRP\u2028City\u2029Two\rThree\u0085Four\tFive",
         fsi + "Los Santos RP City Two Three Four Five" + pdi},
        {"other controls are dropped", "a\u0007b\u001Bc\u007Fd\u009Be", fsi + "abcde" + pdi},
        {"marks of direction and right-to-left letters stay", "\u05E9\u05DC\u05D5\u05DD \u200F42",
         fsi + "\u05E9\u05DC\u05D5\u05DD \u200F42" + pdi},
        {"not UTF-8", "a\xFF" "b", fsi + "a\uFFFD" "b" + pdi},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isolate(c.outside), c.shown);
    }
}

// Each text is judged twice, raw and isolated, so the answer may depend neither on the added pair
// nor on the controls isolate() drops or turns into spaces.
TEST(Isolate, TellsTextThatDrawsSomethingFromTextThatDrawsNothing) {
    struct Case {
        const char* name;
        std::string text;
        bool visible;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"spaces of all kinds", " \u00A0\u2003\u3000\u202F", false},
        {"zero-width characters only", "\u200B\u200C\u200D\u2060\uFEFF", false},
        {"Hangul fillers", "\u3164\u115F\u1160\uFFA0", false},
        {"the blank braille pattern", "\u2800\u2800", false},
        {"soft hyphen, joiner and variation selectors", "\u00AD\u034F\uFE0F\U000E0100", false},
        {"direction controls and marks", "\u202E\u2066\u200E\u200F\u061C", false},
        {"controls and breaks", "\n\r\t\u0007\u2028", false},
        {"a tag sequence without its flag", "\U000E0067\U000E0062\U000E007F", false},
        {"unassigned and private", "\U0003FFFE\uE000", false},
        {"a letter among invisible ones", "\u200B\u200Ba\u3164", true},
        {"a combining mark alone draws", "\u0301", true},
        {"Han", "\u4E2D", true},
        {"an emoji", "\U0001F600", true},
        {"punctuation", ".", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(has_visible_character(c.text), c.visible);
        EXPECT_EQ(has_visible_character(isolate(c.text)), c.visible) << "the isolate itself draws nothing";
    }
}

// The id is what the test finds the name by. The name passes through isolate() at render time, so
// the card itself holds the raw text.
struct NameCard {
    std::string name;
    AnyElement render(Window&, Context<NameCard>&) {
        return div().w(px(200)).p(px(8)).bg(rgb(0x271D35)).child(div().id("name").truncate().child(isolate(name)));
    }
};

TEST(Isolate, ANameWithBreaksStaysOneLineInItsCard) {
    TestApp t;
    // Three breaks would give four lines if they were drawn as breaks, and the 300 letters after
    // them are far wider than the 200 px card, so both breaking and wrapping are tried.
    auto view = t.app().new_entity<NameCard>([](auto&) { return NameCard{"Los\nSantos\r\nRoleplay\n" + std::string(300, 'x')}; });
    Window& w = t.open_view({400, 300}, view);
    Node& name = element(w, "name");
    // Stops the test here unless there is exactly one child, since the next line indexes it.
    ASSERT_EQ(name.children.size(), 1u);
    EXPECT_EQ(name.children[0]->lines.size(), 1u);
    EXPECT_EQ(name.bounds.size.height, 20);  // one line of the default 16 px text
    // Holds for every text placed in the window: the box of its lines must lie within its
    // container.
    for (const TextPlacement& p : text_placements(w)) EXPECT_TRUE(contains(p.container, p.lines));
}

}  // namespace
