// The user's UI language on Windows: the UI language's locale name, else the user's locale.
#include "platform/locale.h"

#include <windows.h>

#include <string_view>

#include "core/unicode.h"

namespace platform {

namespace {

// LOCALE_NAME_MAX_LENGTH, terminating nul included.
constexpr int locale_name_units = 85;

// The name in the first `count` units of `buffer`, where `count` is what the call answered: 2 to 85
// units counting the terminating nul. Zero (failure) or anything else gives none.
std::optional<std::string> name_from(const wchar_t* buffer, int count) {
    if (count < 2 || count > locale_name_units) return std::nullopt;
    const std::u16string_view units(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(count - 1));
    return core::from_utf16(units);
}

}  // namespace

std::optional<std::string> user_ui_locale_name() {
    wchar_t buffer[locale_name_units] = {};
    const LANGID ui_language = GetUserDefaultUILanguage();
    const int count = LCIDToLocaleName(MAKELCID(ui_language, SORT_DEFAULT), buffer, locale_name_units, 0);
    if (auto name = name_from(buffer, count)) return name;

    wchar_t fallback[locale_name_units] = {};
    return name_from(fallback, GetUserDefaultLocaleName(fallback, locale_name_units));
}

}  // namespace platform
