// Cutting a table text into rows, and the stop for a malformed compiled table.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "i18n/i18n.h"

namespace {

// The input mixes CRLF, bare LF and a last line with no ending. The two blank lines between the
// first and second rows give no rows, which leaves three, and the spaces in " f " and "j "
// survive.
TEST(CollectTranslationRows, CutsLinesAndKeepsTextsAsTheyAre) {
    const auto rows = i18n::collect_translation_rows("a|b|c|d|e\r\n\r\n\n f |g|h|i|j \nk|l|m|n|o");
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].texts, (std::array<std::string_view, 5>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ((*rows)[1].texts, (std::array<std::string_view, 5>{" f ", "g", "h", "i", "j "}));
    EXPECT_EQ((*rows)[2].texts, (std::array<std::string_view, 5>{"k", "l", "m", "n", "o"}));
}

TEST(CollectTranslationRows, RowsPointIntoTheText) {
    const std::string text = "one|two|three|four|five\r\n";
    const auto rows = i18n::collect_translation_rows(text);
    ASSERT_TRUE(rows.has_value());
    // Equal addresses prove that a row views the text and holds no copy, so the text must outlive
    // its rows.
    EXPECT_EQ((*rows)[0].english().data(), text.data());
}

TEST(CollectTranslationRows, RejectsALineWithoutExactlyFiveTexts) {
    // One bad line rejects the whole text, even after a good one. A trailing bar counts as a
    // sixth, empty text, and in the last entry the lone "|" line makes only two.
    const char* texts[] = {"a|b|c|d\r\n", "a|b|c|d|e|f\r\n", "a|b|c|d|e\r\nno bars\r\n", "a|b|c|d|e|\r\n", "\r|b|c|d|e\r\n|\r\n"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto rows = i18n::collect_translation_rows(text);
        ASSERT_FALSE(rows.has_value());
        EXPECT_EQ(rows.error().message(), "Each translation must contain five languages");
    }
}

TEST(CollectTranslationRows, EmptyTextHasNoRows) {
    const auto rows = i18n::collect_translation_rows("");
    ASSERT_TRUE(rows.has_value());
    EXPECT_TRUE(rows->empty());
}

TEST(LoadTranslationsDeathTest, StopsTheProgramOnAMalformedTable) {
    // Four texts instead of five end the process, and the pattern is matched against what it wrote
    // to stderr.
    EXPECT_DEATH(i18n::load_translations("Play|เข้าเล่น|开始游戏|プレイ\r\n"), "Each translation must contain five languages");
}

}  // namespace
