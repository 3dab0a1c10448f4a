// The user's UI language as the operating system names it.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The locale name of the user's UI language ("th-TH" on Windows, "th_TH" from a POSIX locale, "en"
// for the POSIX "C" locale), or none when the system gives none. Codesets and modifiers are not
// part of the name.
std::optional<std::string> user_ui_locale_name();

}  // namespace platform
