// Hands a URL to the user's default browser.
#pragma once

#include <string_view>

#include "core/error.h"

namespace platform {

// Asks the desktop to open `url`, which the caller has checked, in the default browser. The error
// is the system's reason ("<text> (os error <code>)", or the opener's exit status). On POSIX the
// opener is `xdg-open`, or the program named by ORLO_BROWSER_OPENER (which tests point at a
// stand-in); it is started with an argument vector, never through a shell, and waited for a few
// seconds at most.
core::Status open_url_in_browser(std::string_view url);

}  // namespace platform
