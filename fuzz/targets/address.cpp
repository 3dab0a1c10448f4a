// The "host:port" rule of a server address against a plain reading of the rule: a host of 1 to 253
// ASCII letters, digits, "-" and ".", a ":" and a decimal port 1..65535 with an optional "+" and
// leading zeros.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "core/unicode.h"
#include "fivem/address.h"
#include "support.h"

namespace {

// The rule written out another way: a pattern for the host, then the port's value without its
// leading zeros.
bool reference(std::string_view address) {
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos || colon > 253) return false;
    static const std::regex host("[A-Za-z0-9.-]+");
    if (!std::regex_match(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), host)) return false;
    std::string_view port = address.substr(colon + 1);
    if (port.starts_with('+')) port.remove_prefix(1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const std::size_t significant = port.find_first_not_of('0');
    if (significant == std::string_view::npos) return false;  // zero
    const std::string_view digits = port.substr(significant);
    return digits.size() <= 5 && std::stoul(std::string(digits)) <= 65535;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view address = fuzz::bytes_of(data, size);
    const auto checked = fivem::check_server_address(address);
    FUZZ_CHECK(checked.has_value() == reference(address), checked ? "accepted" : checked.error().message());
    if (!checked) {
        const std::string& message = checked.error().message();
        FUZZ_CHECK(message == "Address must be host:port" || message.starts_with("Invalid server address: "), message);
    }
    return 0;
}
