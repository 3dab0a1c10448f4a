// The "host:port" rule for a server's address.
#include "fivem/address.h"

#include <string>

namespace fivem {

namespace {

bool is_host_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_valid_host(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    for (const char c : host) {
        if (!is_host_byte(c)) return false;
    }
    return true;
}

// Any number of digits is accepted while the value stays within range, so "0080" is port 80.
bool is_valid_port(std::string_view port) {
    if (!port.empty() && port.front() == '+') port.remove_prefix(1);
    if (port.empty()) return false;
    unsigned long value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535) return false;
    }
    return value >= 1;
}

}  // namespace

core::Status check_server_address(std::string_view address) {
    // The host admits no ":", so splitting at the last one decides the same as splitting at the first.
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos) return core::fail("Address must be host:port");
    if (!is_valid_host(address.substr(0, colon)) || !is_valid_port(address.substr(colon + 1))) {
        return core::fail("Invalid server address: " + std::string(address));
    }
    return {};
}

}  // namespace fivem
