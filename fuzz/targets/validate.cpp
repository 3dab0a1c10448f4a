// The server page validator on any server the reader takes: it never fails to answer, and a server
// that passes also passes the address rule that the launch and the status probe apply.
#include <cstddef>
#include <cstdint>

#include "core/unicode.h"
#include "fivem/address.h"
#include "model/records.h"
#include "model/validate.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto server = model::Server::from_json_bytes(fuzz::bytes_of(data, size));
    if (!server) return 0;
    const auto valid = model::validate_server(*server);
    if (!valid) {
        FUZZ_CHECK(core::is_valid_utf8(valid.error().message()), valid.error().message());
        return 0;
    }
    const auto address = fivem::check_server_address(server->address);
    FUZZ_CHECK(address.has_value(), server->address + ": " + address.error().message());
    FUZZ_CHECK(model::is_hex_color(server->accent), server->accent);
    return 0;
}
