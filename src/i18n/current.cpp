// The process-wide UI language: its detection from the saved choice or the system, and its fonts.
#include <array>

#include "core/unicode.h"
#include "i18n/i18n.h"
#include "platform/locale.h"

namespace i18n {

namespace {

// Turns a saved choice or the system's locale into one of the five languages, publishes it in an
// atomic and answers questions about the current one. detect_language stores the value;
// current_language loads it, and current_code and language_font use that as an array index. Until
// detection has run, they answer for English.
struct LanguageLook {
    std::string_view font;
    std::string_view own_name;
};

// Indexed by the value of Language, so the rows must keep the enum's order: Language::ja is 3 and
// reads "Yu Gothic UI".
constexpr std::array<LanguageLook, language_count> looks{{
    {"Segoe UI", "English"},
    {"Leelawadee UI", "ไทย"},
    {"Microsoft YaHei UI", "简体中文"},
    {"Yu Gothic UI", "日本語"},
    {"Microsoft JhengHei UI", "繁體中文"},
}};

}  // namespace

std::atomic<Language> CURRENT_LANGUAGE{Language::en};
static_assert(std::atomic<Language>::is_always_lock_free);

// Relaxed order is enough because no other data is published through this value.
Language current_language() { return CURRENT_LANGUAGE.load(std::memory_order_relaxed); }

std::string_view current_code() { return LANGUAGES[static_cast<std::size_t>(current_language())].code; }

std::optional<Language> language_from_code(std::string_view code) {
    for (std::size_t i = 0; i < LANGUAGES.size(); ++i) {
        if (LANGUAGES[i].code == code) return static_cast<Language>(i);
    }
    return std::nullopt;
}

std::string_view font_family(Language language) { return looks[static_cast<std::size_t>(language)].font; }

std::string_view own_name(Language language) { return looks[static_cast<std::size_t>(language)].own_name; }

std::string_view language_font() { return font_family(current_language()); }

Language detect_language(std::string_view saved, const std::function<std::optional<std::string>()>& ask_os) {
    std::string code = "en";
    // A non-blank saved value settles the matter even when unknown: "fr" gives "en" without asking
    // the system. An empty ask_os is not called and leaves "en".
    if (!core::trim(saved).empty()) {
        code = normalize_language(saved);
    } else if (const auto locale = ask_os ? ask_os() : std::nullopt) {
        code = normalize_language(*locale);
    }
    // normalize_language answers only codes of LANGUAGES.
    const Language language = language_from_code(code).value_or(Language::en);
    CURRENT_LANGUAGE.store(language, std::memory_order_relaxed);
    return language;
}

Language detect_language(std::string_view saved) { return detect_language(saved, platform::user_ui_locale_name); }

}  // namespace i18n
