// The embedded legal documents: their form in every language, and the lookups the dialog uses.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "embedded/assets.h"
#include "i18n/i18n.h"
#include "legal/legal.h"

namespace {

using i18n::Language;
using legal::LegalKind;

// Listed in the order of the Language values, because EachLanguageHasItsOwnDocuments uses one
// index for both. A new language has to take the same position in each.
constexpr std::array<std::string_view, 5> paths{"legal/en.json", "legal/th.json", "legal/zh-CN.json", "legal/ja.json",
                                                "legal/zh-TW.json"};

// The exact English headings in section order. A change to a heading in legal/en.json has to be
// repeated here.
constexpr std::array<std::string_view, 8> english_terms{
    "1. About this service",
    "2. Your account and third-party services",
    "3. Accounts and administrator permissions",
    "4. Starting and restarting FiveM",
    "5. Server pages, images and content rights",
    "6. Acceptable use and access changes",
    "7. Availability and responsibility",
    "8. Ending use, updates and contact",
};

constexpr std::array<std::string_view, 10> english_privacy{
    "1. Scope and contact",
    "2. Discord identity and purposes",
    "3. Sessions and browser cookies",
    "4. Information stored on your computer",
    "5. Server content, roles and public visibility",
    "6. Image storage and service providers",
    "7. Network requests and game processes",
    "8. Logs, retention and deletion limits",
    "9. Your choices and applicable rights",
    "10. Notice updates",
};

// Returns a value and so cannot use ASSERT. A missing asset is reported with its path, and the
// caller goes on with an empty text.
std::string_view embedded_text(std::string_view path) {
    const auto text = embedded::assets(path);
    EXPECT_TRUE(text.has_value()) << path;
    return text.value_or("");
}

// Stores the language directly, without any detection. The setting is global, so it lasts until
// the next call.
void use(Language language) { i18n::CURRENT_LANGUAGE.store(language); }

// Sets English before and after each test, so neither an earlier test nor this one leaves its
// language to the next.
class Legal : public testing::Test {
protected:
    void SetUp() override { use(Language::en); }
    void TearDown() override { use(Language::en); }
};

// Checks the form that all languages share. The numbers in with_contact are section numbers and
// count from 1, not from 0.
void expect_sections(const model::Document& document, std::size_t count, const std::vector<std::size_t>& with_contact) {
    // Stops here on a wrong count, since the loop indexes up to count.
    ASSERT_EQ(document.sections.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& section = document.sections[i];
        SCOPED_TRACE(section.heading);
        EXPECT_TRUE(section.heading.starts_with(std::to_string(i + 1) + ". "));
        // Something must follow the number, its dot and the space: the heading of section 10 needs
        // more than 2 + 2 = 4 bytes.
        EXPECT_GT(section.heading.size(), std::to_string(i + 1).size() + 2);
        EXPECT_FALSE(section.body.empty());
        EXPECT_EQ(section.body.find_first_of("\r\n"), std::string::npos) << "a body is one paragraph";
        // The placeholder has to be replaced by the real contact while loading.
        EXPECT_EQ(section.body.find("{contact}"), std::string::npos);
        const bool gives_contact = std::ranges::find(with_contact, i + 1) != with_contact.end();
        // Works in both directions: the contact must appear in the listed sections and must be
        // absent from the others.
        EXPECT_EQ(section.body.find(ORLO_LEGAL_CONTACT) != std::string::npos, gives_contact);
    }
}

// The same section numbers hold for each language, so a translation may not move the contact to
// another section.
TEST_F(Legal, EveryLanguageHoldsEightTermsAndTenPrivacySections) {
    for (std::string_view path : paths) {
        SCOPED_TRACE(path);
        const model::Documents documents = legal::load_documents(embedded_text(path));
        expect_sections(documents.terms, 8, {1, 8});
        expect_sections(documents.privacy, 10, {1, 9, 10});
    }
}

// Compares each file byte for byte with its own parsed and reprinted form. Different indentation,
// bare line feeds or a missing final line break make it fail.
TEST_F(Legal, TextsArePrettyPrintedWithCarriageReturnLineFeed) {
    for (std::string_view path : paths) {
        SCOPED_TRACE(path);
        const std::string_view text = embedded_text(path);
        const auto value = core::json::parse_value(text);
        ASSERT_TRUE(value.has_value()) << value.error().message();
        auto printed = core::json::to_text(*value, 2);
        ASSERT_TRUE(printed.has_value());
        std::string expected;
        for (char c : *printed) {
            // A line break inside a JSON string is written as an escape, so this touches only the
            // breaks of the layout.
            if (c == '\n') expected += '\r';
            expected += c;
        }
        expected += "\r\n";
        EXPECT_EQ(text, expected);
    }
}

TEST_F(Legal, EnglishHeadingsAreTheFixedOnes) {
    const model::Documents documents = legal::load_documents(embedded_text("legal/en.json"));
    // The sizes are asserted before the loops, which index the sections by the length of the
    // expected lists.
    ASSERT_EQ(documents.terms.sections.size(), english_terms.size());
    ASSERT_EQ(documents.privacy.sections.size(), english_privacy.size());
    for (std::size_t i = 0; i < english_terms.size(); ++i) EXPECT_EQ(documents.terms.sections[i].heading, english_terms[i]);
    for (std::size_t i = 0; i < english_privacy.size(); ++i) {
        EXPECT_EQ(documents.privacy.sections[i].heading, english_privacy[i]);
    }
}

TEST_F(Legal, TitlesFollowTheCurrentLanguage) {
    EXPECT_EQ(legal::title(LegalKind::Terms), "Terms of Service");
    EXPECT_EQ(legal::title(LegalKind::Privacy), "Privacy Policy");
    use(Language::th);
    EXPECT_EQ(legal::title(LegalKind::Terms), "ข้อกำหนดการให้บริการ");
    use(Language::ja);
    EXPECT_EQ(legal::title(LegalKind::Privacy), "プライバシーポリシー");
}

// Compares addresses as well as texts. A reference taken in one language has to stay valid, and
// lead to the same record, after switching away and back.
TEST_F(Legal, DocumentIsTheCurrentLanguagesRecord) {
    const model::Document& terms = legal::document(LegalKind::Terms);
    ASSERT_EQ(terms.sections.size(), 8u);
    EXPECT_EQ(terms.sections[0].heading, "1. About this service");

    use(Language::th);
    const model::Document& thai_privacy = legal::document(LegalKind::Privacy);
    ASSERT_EQ(thai_privacy.sections.size(), 10u);
    EXPECT_TRUE(thai_privacy.sections[0].heading.starts_with("1. "));
    EXPECT_NE(thai_privacy.sections[0].heading, english_privacy[0]);
    EXPECT_NE(&legal::document(LegalKind::Terms), &terms);

    use(Language::en);
    EXPECT_EQ(&legal::document(LegalKind::Terms), &terms) << "switching back returns the stored record";
    use(Language::th);
    EXPECT_EQ(&legal::document(LegalKind::Privacy), &thai_privacy);
}

// Ties the parts together: the current-language lookup, the lookup by language and a fresh parse
// of the file at the same index must agree.
TEST_F(Legal, EachLanguageHasItsOwnDocuments) {
    std::set<std::string> first_headings;
    for (std::size_t i = 0; i < i18n::language_count; ++i) {
        const auto language = static_cast<Language>(i);
        use(language);
        const model::Documents& documents = legal::documents(language);
        EXPECT_EQ(&legal::document(LegalKind::Terms), &documents.terms);
        EXPECT_EQ(&legal::document(LegalKind::Privacy), &documents.privacy);
        EXPECT_EQ(documents, legal::load_documents(embedded_text(paths[i])));
        first_headings.insert(documents.terms.sections.at(0).heading);
    }
    // A set keeps no duplicates, so two languages with the same first heading would make it
    // smaller than the number of languages.
    EXPECT_EQ(first_headings.size(), i18n::language_count);
}

TEST_F(Legal, ContactAddressIsTheBuildSetting) { EXPECT_EQ(legal::contact_address(), ORLO_LEGAL_CONTACT); }

// A death test runs the call in a separate process, so the test program goes on. The first text
// lacks its last brace. The second is well-formed JSON without the privacy part and ends with the
// same message.
TEST(LegalDeathTest, InvalidEmbeddedTextStopsTheProgram) {
    EXPECT_DEATH(legal::load_documents("{\"terms\": {\"sections\": []}"), "Embedded legal documents must be valid JSON");
    EXPECT_DEATH(legal::load_documents("{\"terms\": {\"sections\": []}}"), "Embedded legal documents must be valid JSON");
}

}  // namespace
