// The user's UI language on POSIX systems: the message locale the environment selects.
#include "platform/locale.h"

#include <array>
#include <string_view>

#include "platform/env.h"

namespace platform {

namespace {

// "th_TH.UTF-8@latin" names the language "th_TH"; the codeset and the modifier say nothing about it.
std::string_view language_part(std::string_view locale) {
    return locale.substr(0, locale.find_first_of(".@"));
}

}  // namespace

std::optional<std::string> user_ui_locale_name() {
    // The order in which gettext asks for the message language.
    constexpr std::array<const char*, 4> variables{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : variables) {
        const auto value = env_var(name);
        if (!value) continue;
        std::string_view locale = *value;
        // LANGUAGE is a list of preferences separated by ":"; the first one is wanted.
        if (std::string_view(name) == "LANGUAGE") locale = locale.substr(0, locale.find(':'));
        locale = language_part(locale);
        if (locale.empty()) continue;
        if (locale == "C" || locale == "POSIX") return std::string("en");
        return std::string(locale);
    }
    return std::nullopt;
}

}  // namespace platform
