// Lookups over the compiled table: exact rows, numbered arguments, templates and default texts.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "i18n/i18n.h"

namespace {

using i18n::Language;

// Each test starts and ends in English, as the process does.
class Lookup : public testing::Test {
protected:
    void SetUp() override { use(Language::en); }
    void TearDown() override { use(Language::en); }
    // Switches language the way a saved code does, and fails if the system is asked. The enum
    // value is the index into `LANGUAGES`, so both must keep the same order. A failed `ASSERT`
    // leaves just this helper; the calling test goes on.
    static void use(Language language) {
        i18n::detect_language(i18n::LANGUAGES[static_cast<std::size_t>(language)].code, [] {
            ADD_FAILURE() << "a saved code must not ask the system";
            return std::optional<std::string>{};
        });
        ASSERT_EQ(i18n::current_language(), language);
    }
};

// The English text is the key of its row, so in English a lookup has to give back what it was
// given, for all rows of the table.
TEST_F(Lookup, EnglishReturnsEveryKeyItself) {
    for (const auto& row : i18n::translation_rows()) {
        EXPECT_EQ(i18n::tr(row.english()), row.english());
    }
}

// Case and trailing spaces are part of the key. A text without a row comes back as it is. A
// template is found here only by its own text, with the placeholder still in it.
TEST_F(Lookup, TrTakesTheCurrentColumnOfAnExactMatchOnly) {
    struct Case {
        const char* name;
        Language language;
        std::string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"thai sign out", Language::th, "Sign out", "ออกจากระบบ"},
        {"japanese play", Language::ja, "Play", "プレイ"},
        {"traditional chinese owner", Language::zh_tw, "Owner", "擁有者"},
        {"lower case is another text", Language::th, "sign out", "sign out"},
        {"trailing space is another text", Language::th, "Sign out ", "Sign out "},
        {"no row", Language::zh_cn, "Nothing like this", "Nothing like this"},
        {"template key itself", Language::ja, "Install update {0}", "アップデート {0} をインストール"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.language);
        EXPECT_EQ(i18n::tr(c.text), c.expected);
    }
}

TEST_F(Lookup, TrOfAMissReturnsTheGivenTextWithoutCopying) {
    const std::string text = "No row for this";
    // Equal pointers show that the result is a view of the caller's text, so that text must live
    // as long as the result is used.
    EXPECT_EQ(i18n::tr(text).data(), text.data());
}

// The text is translated first and filled in afterwards, which lets the placeholder move within
// the sentence. Arguments go in one after the other, so "{1}" brought in by the first is replaced
// by the second: "Failed: {0}" becomes "Failed: {1}", then "Failed: x". The argument being
// inserted is not searched for its own number, so "{0}{0}" stays. Placeholders without an argument
// stay, and spare arguments are dropped.
TEST_F(Lookup, TrArgsSubstitutesIntoTheTranslatedText) {
    struct Case {
        const char* name;
        Language language;
        std::string_view text;
        std::vector<std::string_view> args;
        std::string expected;
    };
    const Case cases[] = {
        {"one argument", Language::ja, "Welcome {0}", {"Mia"}, "ようこそ Mia"},
        {"placeholder moves", Language::ja, "Install update {0}", {"1.2.0"}, "アップデート 1.2.0 をインストール"},
        {"three arguments", Language::th, "{0} / {1} players · HTTP {2} ms", {"12", "64", "35"},
         "12 / 64 ผู้เล่น · HTTP 35 ms"},
        {"missing argument keeps its placeholder", Language::en, "{0} / {1} players · HTTP {2} ms", {"12", "64"},
         "12 / 64 players · HTTP {2} ms"},
        {"no arguments", Language::ja, "Welcome {0}", {}, "ようこそ {0}"},
        {"extra argument dropped", Language::zh_cn, "Welcome {0}", {"Mia", "extra"}, "欢迎 Mia"},
        {"argument holding its own placeholder", Language::en, "Welcome {0}", {"{0}{0}"}, "Welcome {0}{0}"},
        {"argument holding a later placeholder", Language::en, "Failed: {0}", {"{1}", "x"}, "Failed: x"},
        {"no row", Language::th, "Hello {0} and {1}", {"a", "b"}, "Hello a and b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.language);
        EXPECT_EQ(i18n::tr_args(c.text, c.args), c.expected);
    }
    use(Language::th);
    EXPECT_EQ(i18n::tr_args("Owner: {0}", {"Nok"}), "เจ้าของ: Nok");
    // A vector of owning strings must work as well as the braced list above.
    const std::vector<std::string> owned{"Nok"};
    EXPECT_EQ(i18n::tr_args("Owner: {0}", owned), "เจ้าของ: Nok");
}

// Works on finished messages, where the argument is already filled in. A template with one
// placeholder matches by the text around it, and the part between is translated in turn: "Failed:
// " is taken off, then "Could not save: ", and the rest has a row of its own. A part without a row
// stays as it is. Templates with several placeholders are not matched this way.
TEST_F(Lookup, TranslateUsesExactRowsAndNestedTemplates) {
    struct Case {
        const char* name;
        Language language;
        std::string_view text;
        std::string expected;
    };
    // "Failed: " matches its template with an empty part inside, but "Failed:" lacks the space
    // that belongs to the prefix and comes back unchanged.
    const Case cases[] = {
        {"exact", Language::zh_tw, "Server data synced", "伺服器資料已同步"},
        {"frame around a name", Language::ja, "Welcome Mia", "ようこそ Mia"},
        {"template key itself", Language::th, "Welcome {0}", "ยินดีต้อนรับ {0}"},
        {"three layers", Language::th, "Failed: Could not save: Logo must be at most 2 MB",
         "ล้มเหลว: บันทึกไม่สำเร็จ: โลโก้ต้องมีขนาดไม่เกิน 2 MB"},
        {"inner part without a row", Language::zh_cn, "Could not save: disk full", "无法保存：disk full"},
        {"empty framed part", Language::ja, "Failed: ", "失敗しました: "},
        {"suffix template", Language::zh_cn, "Could not open the color picker (Windows error 0x5)",
         "无法打开颜色选择器（Windows 错误 0x5）"},
        {"template row before the exact row", Language::zh_cn, "FiveM launch requested. Possible damaged mod: a.rpf",
         "已请求启动 FiveM。可能已损坏的模组：a.rpf"},
        {"earlier template wins over a later one", Language::th, "Welcome to / Mia", "ยินดีต้อนรับ to / Mia"},
        {"several placeholders is no template", Language::th, "12 / 64 players · HTTP 35 ms",
         "12 / 64 players · HTTP 35 ms"},
        {"no row and no template", Language::th, "Something else entirely", "Something else entirely"},
        {"prefix too short to frame", Language::th, "Failed:", "Failed:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.language);
        EXPECT_EQ(i18n::translate(c.text), c.expected);
    }
}

// One function call per layer could use up the stack at this depth, so the nesting must not be
// followed by plain recursion. The text is about 160,000 bytes long, which also makes repeated
// copying of the rest costly.
TEST_F(Lookup, TranslateHandlesDeeplyNestedMessages) {
    use(Language::th);
    constexpr int depth = 20000;
    std::string text;
    std::string expected;
    for (int i = 0; i < depth; ++i) {
        text += "Failed: ";
        expected += "ล้มเหลว: ";
    }
    text += "Server not found";
    expected += "ไม่พบเซิร์ฟเวอร์";
    EXPECT_EQ(i18n::translate(text), expected);
}

// Anything but the four exact names gives an empty string, not the given text as `tr` would. A
// caller can therefore tell an unknown role from a translated one.
TEST_F(Lookup, RoleLabelsOnlyForTheExactLowerCaseRoles) {
    struct Case {
        std::string_view role;
        std::string_view expected;
    };
    use(Language::zh_tw);
    const Case cases[] = {
        {"owner", "擁有者"}, {"admin", "管理員"}, {"editor", "編輯者"}, {"viewer", "檢視者"},
        {"Owner", ""},       {"", ""},           {"admin ", ""},     {"moderator", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(i18n::role_label(c.role), c.expected);
    }
}

// Only certain default texts are translated: "Sign out" has a row, yet it comes back unchanged.
// The Thai forms stand for the same defaults, so stored Thai text follows the language too, giving
// "Play" in English. A stored Thai subtitle even changes in Thai, to the wording of the current
// table.
TEST_F(Lookup, DefaultTextsIncludingTheStoredThaiForms) {
    struct Case {
        const char* name;
        Language language;
        std::string_view text;
        std::string expected;
    };
    const Case cases[] = {
        {"play", Language::zh_cn, "Play", "开始游戏"},
        {"stored thai play", Language::ja, "เข้าเซิร์ฟเวอร์", "プレイ"},
        {"stored thai play in english", Language::en, "เข้าเซิร์ฟเวอร์", "Play"},
        {"roleplay", Language::th, "Roleplay", "โรลเพลย์"},
        {"subtitle", Language::zh_tw, "A place for your next story", "開啟下一段故事的地方"},
        {"stored thai subtitle", Language::th, "พื้นที่เล็ก ๆ สำหรับเรื่องราวของคุณ", "พื้นที่สำหรับเรื่องราวต่อไปของคุณ"},
        {"trailing space", Language::zh_cn, "Play ", "Play "},
        {"other case", Language::zh_cn, "play", "play"},
        {"other text with a row", Language::zh_cn, "Sign out", "Sign out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.language);
        EXPECT_EQ(i18n::translate_default_text(c.text), c.expected);
    }
}

// Both functions take no language and follow the last switch, so each case switches first. The two
// Chinese forms need different fonts.
TEST_F(Lookup, FontAndCodeFollowTheCurrentLanguage) {
    struct Case {
        Language language;
        std::string_view code;
        std::string_view font;
    };
    const Case cases[] = {
        {Language::en, "en", "Segoe UI"},
        {Language::th, "th", "Leelawadee UI"},
        {Language::zh_cn, "zh-CN", "Microsoft YaHei UI"},
        {Language::ja, "ja", "Yu Gothic UI"},
        {Language::zh_tw, "zh-TW", "Microsoft JhengHei UI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        use(c.language);
        EXPECT_EQ(i18n::current_code(), c.code);
        EXPECT_EQ(i18n::language_font(), c.font);
    }
}

}  // namespace
