// The rules a server page must meet before it is saved or after it is downloaded, and the two text
// helpers of the server form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "model/records.h"

namespace model {

// Success, or an error holding the message of the first rule that fails (no cause).
core::Status validate_server(const Server& server);

// A typed Discord invite link tidied: trimmed, with an accepted prefix in lower case and the code
// kept as typed. None for blank input. The code itself is not checked.
std::optional<std::string> normalize_discord_invite(std::string_view text);

// Exactly six ASCII hexadecimal digits.
bool is_hex_color(std::string_view text);

}  // namespace model
