// Names as both windows draw them: isolated on one line, shown as their id when they draw nothing,
// and the first character a reader sees in one.
#include <gtest/gtest.h>

#include <string>

#include "ui/names.h"

namespace ui::testing {
namespace {

// FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE around what is drawn.
std::string isolated(std::string inner) { return "\u2068" + inner + "\u2069"; }

TEST(DisplayName, IsolatesTheNameOnOneLineAndShowsTheIdForANameThatDrawsNothing) {
    struct Case {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"a plain name", "Neon Harbour", isolated("Neon Harbour")},
        {"a right-to-left override loses its power", "\u202Enimda_mrofltalp", isolated("nimda_mrofltalp")},
        {"a right-to-left name stays whole", "\u05E2\u05D9\u05E8", isolated("\u05E2\u05D9\u05E8")},
        {"line breaks become spaces", "North\nShore\r\nCity", isolated("North Shore City")},
        {"zero-width characters only", "\u200B\u200C\u200D\uFEFF", isolated("neon-harbour")},
        {"direction controls only", "\u202E\u2066", isolated("neon-harbour")},
        {"white space only", " \t\u3000", isolated("neon-harbour")},
        {"empty", "", isolated("neon-harbour")},
        {"a zero-width space before a letter", "\u200Bx", isolated("\u200Bx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(display_name(c.name, "neon-harbour"), c.shown);
    }
    // An id that draws nothing either shows as nothing, still isolated.
    EXPECT_EQ(display_name("", ""), "");
}

TEST(FirstCluster, TakesTheFirstClusterAReaderSeesPassingOverWhatNeverDraws) {
    struct Case {
        const char* what;
        std::string text;
        std::string first;
    } cases[] = {
        {"a letter", "neon", "n"},
        {"a letter and its combining accents", "e\u0301\u0302cole", "e\u0301\u0302"},
        {"a flag", "\U0001F1F9\U0001F1ED\U0001F1EF\U0001F1F5", "\U0001F1F9\U0001F1ED"},
        {"an emoji with its modifier", "\U0001F600\U0001F3FDx", "\U0001F600\U0001F3FD"},
        {"after a right-to-left override", "\u202Eevil", "e"},
        {"after zero-width spaces and a byte-order mark", "\u200B\uFEFF\u200Bneon", "n"},
        {"nothing but what never draws", "\u200B\u2066\u2069", ""},
        {"empty", "", ""},
        {"a space draws as a space", " x", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(first_cluster(c.text), c.first);
    }
}

}  // namespace
}  // namespace ui::testing
