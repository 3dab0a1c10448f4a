// The session's requests: Discord sign-in through the browser, the session check, sign-out, and
// handing URLs to the default browser.
#pragma once

#include <chrono>
#include <string_view>

#include "core/error.h"
#include "model/records.h"

namespace service {

// How a sign-in waits. The defaults are the product's: a poll every 2 s for at most 300 s.
struct SignInTiming {
    std::chrono::milliseconds poll_interval = std::chrono::seconds(2);
    std::chrono::milliseconds deadline = std::chrono::seconds(300);
};

// Starts a desktop sign-in with the current UI language, opens the service's login page in the
// browser and polls until the service hands out the session. Blocks for up to the deadline.
core::Result<model::Session> discord_sign_in(std::string_view base, SignInTiming timing = {});

// Succeeds when the service accepts the token; SessionExpired for an answer 401.
core::Status fetch_me(std::string_view base, std::string_view token);

// Asks the service to end the session. Any status below 400 is success; the body is never read.
core::Status sign_out_request(std::string_view base, std::string_view token);

// Opens an http or https URL in the default browser. The text is handed over as given; it must not
// hold a space or a control character.
core::Status open_in_browser(std::string_view url);

// True for "https://discord.gg/CODE" or "https://discord.com/invite/CODE", exactly so written, with a
// CODE of 1 to 100 ASCII letters, digits, "-" and "_". The city page shows its Discord button only then.
bool is_discord_invite(std::string_view url);

// Opens a Discord invite link that `is_discord_invite` accepts.
core::Status open_discord_invite(std::string_view url);

}  // namespace service
