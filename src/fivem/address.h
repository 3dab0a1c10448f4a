// The "host:port" rule for a server's address, shared by the FiveM launch and the status probe.
#pragma once

#include <string_view>

#include "core/error.h"

namespace fivem {

// Nothing when the address is "host:port" with a host of 1 to 253 ASCII letters, digits, "-" and "." and
// a decimal port of 1 to 65535 (an optional leading "+", leading zeros allowed); else the error to show.
core::Status check_server_address(std::string_view address);

}  // namespace fivem
