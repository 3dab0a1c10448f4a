// The UI language as Windows reports it. CTest starts this program with LC_ALL=th_TH.UTF-8, from which
// Wine takes the user's UI language.
#include "platform/locale.h"

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

#include "i18n/i18n.h"

namespace {

bool started_in_thai() {
    const char* locale = std::getenv("LC_ALL");
    return locale != nullptr && std::string_view(locale).starts_with("th_TH");
}

TEST(UiLanguage, IsReadFromWindows) {
    if (!started_in_thai()) GTEST_SKIP() << "needs LC_ALL=th_TH.UTF-8, as CTest sets it";
    EXPECT_EQ(platform::user_ui_locale_name(), "th-TH");
    EXPECT_EQ(i18n::detect_language(""), i18n::Language::th);
    EXPECT_EQ(i18n::detect_language("   "), i18n::Language::th);
    EXPECT_EQ(i18n::detect_language("ja"), i18n::Language::ja) << "a saved language wins";
}

}  // namespace
