// The translation table and its lookups, the process-wide UI language and its detection.
// Every user-visible text is written in English and looked up here when it is drawn; the English
// text is the key, and a text without a row is shown unchanged.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "i18n/language.h"

namespace i18n {

// The UI languages; the value is the index into `LANGUAGES` and the translation table's column.
enum class Language : std::uint8_t { en = 0, th = 1, zh_cn = 2, ja = 3, zh_tw = 4 };

inline constexpr std::size_t language_count = LANGUAGES.size();

// The current UI language. Written only by `detect_language` (on the UI thread); read by every
// lookup on any thread, so it is one lock-free word.
extern std::atomic<Language> CURRENT_LANGUAGE;

Language current_language();
// The current language's code from `LANGUAGES` ("en", "th", "zh-CN", "ja", "zh-TW").
std::string_view current_code();
// The index of a code of `LANGUAGES` compared byte for byte, or none.
std::optional<Language> language_from_code(std::string_view code);

// The font family each language is drawn in, and each language's name in that language; neither
// is translated.
std::string_view font_family(Language language);
std::string_view own_name(Language language);
// The current language's font family.
std::string_view language_font();

// One line of the translation table: the texts in `Language` order, pointing into the compiled
// table (nothing is copied).
struct TranslationRow {
    std::array<std::string_view, language_count> texts;

    std::string_view english() const { return texts[0]; }
    std::string_view text(Language language) const { return texts[static_cast<std::size_t>(language)]; }
};

// Cuts a table text into rows: lines end at a line feed (a carriage return before it belongs to the
// line ending), empty lines are skipped, and every other line must hold exactly five texts separated
// by "|" (not trimmed). Fails with "Each translation must contain five languages" otherwise.
core::Result<std::vector<TranslationRow>> collect_translation_rows(std::string_view text);

// The rows of a table text that is part of the program; a malformed one is a programming error
// and stops the program with "Each translation must contain five languages".
std::vector<TranslationRow> load_translations(std::string_view text);

// `TRANSLATIONS`: the rows of the compiled table, built on the first call from any thread and kept
// for the process's life.
std::span<const TranslationRow> translation_rows();

// The current language's text of the first row whose English text equals `english` byte for byte,
// or `english` itself. The result may point into `english`, so keep that alive while using it.
std::string_view tr(std::string_view english);

// `tr` of `english`, then "{0}", "{1}", ... replaced in turn by the arguments. A placeholder without
// an argument stays; an argument without a placeholder is dropped.
std::string tr_args(std::string_view english, std::span<const std::string_view> args);
std::string tr_args(std::string_view english, std::initializer_list<std::string_view> args);
std::string tr_args(std::string_view english, std::span<const std::string> args);

// Translates by exact row, or by the first one-placeholder template row whose fixed parts frame
// `text`, the framed part translated the same way ("Failed: Could not save: …" translates all the
// layers). A text that fits nothing comes back unchanged.
std::string translate(std::string_view text);

// Makes a language current and returns it: `saved`, when not blank, through `normalize_language`;
// otherwise the user's UI locale from `ask_os` (none, or a name no language matches, is English).
// The saved preference is never changed here.
Language detect_language(std::string_view saved, const std::function<std::optional<std::string>()>& ask_os);
// The same, asking the operating system for the user's UI locale.
Language detect_language(std::string_view saved);

// The translated label of a member role given exactly as "owner", "admin", "editor" or "viewer";
// an empty text for anything else.
std::string_view role_label(std::string_view role);

// The current language's form of the built-in default texts a server page may carry ("Play",
// "Roleplay", "A place for your next story", and two older stored Thai forms); any other text
// unchanged.
std::string translate_default_text(std::string_view text);

}  // namespace i18n
