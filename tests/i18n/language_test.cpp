/*
 * Passes language tags, locale names and short codes to `normalize_language` and checks which of
 * the five codes comes back, with English for whatever is not recognised.
 */
#include "i18n/language.h"

#include <gtest/gtest.h>

namespace {

// The script comes before the region, an empty part inside a tag is passed over but one at the
// start is not, and the wide and no-break spaces are trimmed.
TEST(NormalizeLanguage, MapsTagsAndLocaleNamesToTheFiveCodes) {
    struct Case {
        const char* tag;
        const char* code;
    };
    const Case cases[] = {
        {"th-TH", "th"}, {"ja_JP", "ja"},       {"JP", "ja"},         {"cn", "zh-CN"},     {"TW", "zh-TW"},
        {"zh", "zh-CN"}, {"zh-Hant", "zh-TW"},  {"zh-Hans-TW", "zh-CN"}, {"zh-HK", "zh-TW"}, {"zh-MO", "zh-TW"},
        {"zh-SG", "zh-CN"}, {"zh-CHT", "zh-TW"}, {"zh-chs-tw", "zh-CN"}, {"en-GB", "en"},  {"fr-FR", "en"},
        {"", "en"},      {"   ", "en"},         {"tha", "en"},        {"-th", "en"},       {" \u3000th\u00A0", "th"},
        {"zh--tw", "zh-TW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(i18n::normalize_language(c.tag), c.code);
    }
}

}  // namespace
