// Choosing the UI language from the saved code or the system, and the POSIX locale stand-in.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "platform/locale.h"

namespace {

using i18n::Language;

// The current language is shared by the whole process, so each test puts English back; otherwise
// its choice would leak into the next one.
class Detect : public testing::Test {
protected:
    void TearDown() override { i18n::CURRENT_LANGUAGE.store(Language::en); }
};

// `detect_language` both returns the language and stores it, so both are checked. Blanks around
// the code, case and underscores do not matter. An unknown code such as "fr" gives English and
// does not fall back to the system, which would have said Japanese here.
TEST_F(Detect, ASavedCodeIsUsedWithoutAskingTheSystem) {
    struct Case {
        const char* saved;
        Language expected;
    };
    const Case cases[] = {
        {"th", Language::th},       {" ja ", Language::ja},   {"zh-TW", Language::zh_tw},
        {"zh_hk", Language::zh_tw}, {"cn", Language::zh_cn},  {"fr", Language::en},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        int asked = 0;
        const Language got = i18n::detect_language(c.saved, [&] {
            ++asked;
            return std::optional<std::string>("ja-JP");
        });
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(i18n::current_language(), c.expected);
        EXPECT_EQ(asked, 0);
    }
}

// A code of spaces or tabs counts as none. The system's name goes through the same mapping: Hong
// Kong gives traditional Chinese, but in "zh-Hans-TW" the script decides before the region. An
// unknown name, or none, gives English.
TEST_F(Detect, ABlankCodeFollowsTheSystem) {
    struct Case {
        const char* name;
        const char* saved;
        std::optional<std::string> system;
        Language expected;
    };
    const Case cases[] = {
        {"empty code, thai system", "", "th-TH", Language::th},
        {"spaces, hong kong", "   ", "zh-HK", Language::zh_tw},
        {"tab, simplified", "\t", "zh-Hans-TW", Language::zh_cn},
        {"unknown system language", "", "de-DE", Language::en},
        {"system gives nothing", "", std::nullopt, Language::en},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects Japanese, so a call that returned the right language but forgot to store
        // it would be caught.
        i18n::CURRENT_LANGUAGE.store(Language::ja);
        int asked = 0;
        const Language got = i18n::detect_language(c.saved, [&] {
            ++asked;
            return c.system;
        });
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(i18n::current_language(), c.expected);
        // Asked exactly once, also when the system has no answer.
        EXPECT_EQ(asked, 1);
    }
}

// The locale variables of the environment, set for one case and put back afterwards.
class PosixLocale : public Detect {
protected:
    // The position in this list ties each name to its saved value, so `SetUp` and `TearDown` must
    // walk it in the same order.
    static constexpr const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override {
        for (const char* name : names) {
            // The text is copied at once, because a later `setenv` may change or free what
            // `getenv` points to. An unset variable is kept as `nullopt`, apart from an empty one.
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Variables that were unset are removed again, not left empty. The base class is called by
    // name because this override replaces its `TearDown`, and the language must be reset too.
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(names); ++i) set(names[i], saved_[i]);
        Detect::TearDown();
    }
    // `nullopt` removes the variable, while an empty string sets it to nothing; the cases below
    // need both. The 1 makes `setenv` replace an old value.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    std::vector<std::optional<std::string>> saved_;
};

// The order is LANGUAGE, LC_ALL, LC_MESSAGES, LANG. The codeset after the dot and the modifier
// after the at sign are cut, so "zh_TW.Big5@stroke" gives "zh_TW". LANGUAGE is a list of which the
// first entry counts; if that is empty, as in ":fr", the next variable is asked and "fr" is not
// used. C and POSIX count as English.
TEST_F(PosixLocale, TakesTheFirstVariableThatNamesALocale) {
    using V = std::optional<std::string>;
    struct Case {
        const char* name;
        // An empty initialiser means unset, which is not the same as "".
        V language, lc_all, lc_messages, lang;
        V expected;
    };
    const Case cases[] = {
        {"nothing set", {}, {}, {}, {}, {}},
        {"lang with codeset", {}, {}, {}, "th_TH.UTF-8", "th_TH"},
        {"c locale", {}, {}, {}, "C", "en"},
        {"c locale with codeset", {}, {}, {}, "C.UTF-8", "en"},
        {"posix locale", {}, "POSIX", {}, "ja_JP", "en"},
        {"modifier", {}, "de_DE@euro", {}, {}, "de_DE"},
        {"codeset and modifier", {}, {}, "zh_TW.Big5@stroke", "th_TH", "zh_TW"},
        {"language list first entry", "ja_JP:en_US", "th_TH.UTF-8", {}, {}, "ja_JP"},
        {"empty values are skipped", "", "", "", "zh_HK.UTF-8", "zh_HK"},
        {"empty first entry of the list", ":fr", {}, {}, "th", "th"},
        {"lc_all over lc_messages", {}, "zh_CN.GB18030", "ja_JP.UTF-8", {}, "zh_CN"},
    };
    // Each case writes all four variables, so nothing remains from the case before or from the
    // shell that started the tests.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set("LANGUAGE", c.language);
        set("LC_ALL", c.lc_all);
        set("LC_MESSAGES", c.lc_messages);
        set("LANG", c.lang);
        EXPECT_EQ(platform::user_ui_locale_name(), c.expected);
    }
}

// Without a function to ask, `detect_language` reads the locale variables itself. The last check
// has LANG at "C", yet the saved "th" wins.
TEST_F(PosixLocale, DetectionWithoutASavedCodeReadsTheEnvironment) {
    set("LANGUAGE", std::nullopt);
    set("LC_ALL", std::nullopt);
    set("LC_MESSAGES", std::nullopt);
    set("LANG", "zh_HK.UTF-8");
    EXPECT_EQ(i18n::detect_language(""), Language::zh_tw);
    set("LANG", "C");
    EXPECT_EQ(i18n::detect_language(" "), Language::en);
    EXPECT_EQ(i18n::detect_language("th"), Language::th);
}

}  // namespace
