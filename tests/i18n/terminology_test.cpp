// One word per language for the terms that recur across the table, so a screen never names the same
// action or thing two ways (the Japanese sign-in rows once said both サインイン and ログイン).
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "i18n/i18n.h"

namespace {

using i18n::Language;

struct Term {
    std::string_view name;
    // Lower-case English spellings; a row uses the term when one of them starts a word of its English.
    std::vector<std::string_view> english;
    // The one translation, in the order Thai, Simplified Chinese, Japanese, Traditional Chinese; empty
    // where a language words the term in more than one right way.
    std::array<std::string_view, 4> translations;
};

const std::vector<Term> terms{
    {"sign in", {"sign in", "sign-in", "log in", "login"}, {"เข้าสู่ระบบ", "登录", "サインイン", "登入"}},
    {"remove", {"remove"}, {"ลบ", "删除", "削除", "刪除"}},
    {"server", {"server"}, {"เซิร์ฟเวอร์", "服务器", "サーバー", "伺服器"}},
    {"background", {"background"}, {"พื้นหลัง", "背景", "背景", "背景"}},
    {"logo", {"logo"}, {"โลโก้", "标志", "ロゴ", "標誌"}},
    // Thai names a Discord ID as the Studio's field labels do; the other languages follow the English,
    // which says both "Discord ID" and "Discord user ID".
    {"Discord ID", {"discord id", "discord user id"}, {"ID ผู้ใช้ Discord", {}, {}, {}}},
};

struct Exception {
    std::string_view term;
    std::string_view english;
    std::string_view reason;
};

// Rows that use the English word in another sense, and so rightly another translation.
const std::vector<Exception> exceptions{
    {"background", "The background task stopped. Reload to check the result.",
     "work running behind the window, not a picture"},
    {"background", "Color selection must run on a background thread",
     "a thread behind the window, not a picture"},
};

constexpr std::array<Language, 4> translated{Language::th, Language::zh_cn, Language::ja, Language::zh_tw};

std::string lower_ascii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

bool uses(const Term& term, std::string_view english) {
    const std::string lowered = lower_ascii(english);
    for (std::string_view spelling : term.english) {
        for (auto at = lowered.find(spelling); at != std::string::npos; at = lowered.find(spelling, at + 1)) {
            if (at == 0 || !std::isalpha(static_cast<unsigned char>(lowered[at - 1]))) return true;
        }
    }
    return false;
}

bool excepted(const Term& term, std::string_view english) {
    return std::ranges::any_of(
        exceptions, [&](const Exception& e) { return e.term == term.name && e.english == english; });
}

TEST(TranslationTerminology, EveryRowUsingATermUsesItsOneTranslation) {
    for (const Term& term : terms) {
        SCOPED_TRACE(term.name);
        std::size_t rows_using = 0;
        for (const auto& row : i18n::translation_rows()) {
            if (!uses(term, row.english()) || excepted(term, row.english())) continue;
            ++rows_using;
            SCOPED_TRACE(row.english());
            for (std::size_t i = 0; i < translated.size(); ++i) {
                if (term.translations[i].empty()) continue;
                EXPECT_NE(row.text(translated[i]).find(term.translations[i]), std::string_view::npos)
                    << "expected \"" << term.translations[i] << "\" in \"" << row.text(translated[i]) << "\"";
            }
        }
        EXPECT_GT(rows_using, 1u) << "a term used once cannot split";
    }
}

TEST(TranslationTerminology, ExceptionsNameRowsThatUseTheTerm) {
    const auto rows = i18n::translation_rows();
    for (const Exception& exception : exceptions) {
        SCOPED_TRACE(exception.english);
        EXPECT_FALSE(exception.reason.empty());
        const auto term = std::ranges::find(terms, exception.term, &Term::name);
        ASSERT_NE(term, terms.end());
        const auto row = std::ranges::find(rows, exception.english, &i18n::TranslationRow::english);
        ASSERT_NE(row, rows.end()) << "no such row";
        EXPECT_TRUE(uses(*term, row->english()));
    }
}

// The theme's four colour swatches stand side by side, so each label names a colour in the same way:
// Thai puts the word for colour first, the other languages put it last.
TEST(TranslationTerminology, EverySwatchLabelNamesAColour) {
    struct Colour {
        Language language;
        std::vector<std::string_view> words;
        bool first;
    };
    const std::vector<Colour> colours{
        {Language::th, {"สี"}, true},
        {Language::zh_cn, {"色"}, false},
        {Language::ja, {"色", "カラー"}, false},
        {Language::zh_tw, {"色", "色彩"}, false},
    };
    const auto rows = i18n::translation_rows();
    for (std::string_view label : {"Accent", "Text", "Background", "Gradient end"}) {
        SCOPED_TRACE(label);
        const auto row = std::ranges::find(rows, label, &i18n::TranslationRow::english);
        ASSERT_NE(row, rows.end()) << "no such row";
        for (const Colour& colour : colours) {
            const std::string_view text = row->text(colour.language);
            EXPECT_TRUE(std::ranges::any_of(colour.words, [&](std::string_view word) {
                return colour.first ? text.starts_with(word) : text.ends_with(word);
            })) << "\"" << text << "\" does not name a colour";
        }
    }
}

}  // namespace
