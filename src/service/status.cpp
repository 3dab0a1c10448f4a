// The FiveM status probe: "dynamic.json" over plain HTTP, read for "clients" and "sv_maxclients".
#include "service/status.h"

#include <limits>
#include <optional>
#include <vector>

#include "core/jobs.h"
#include "core/json.h"
#include "core/unicode.h"
#include "fivem/address.h"
#include "service/http.h"

namespace service {

namespace {

// A non-negative JSON integer, or a text of an optional "+" and decimal digits, within 64 bits.
std::optional<std::uint64_t> read_count(const core::json::Value& value) {
    // Tested first because is_number_integer is also true for unsigned values, and a count above
    // the signed 64-bit maximum would not survive the signed read below.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0) return static_cast<std::uint64_t>(number);
        return std::nullopt;
    }
    // Fractions, booleans, null, arrays and objects end here without a count.
    if (!value.is_string()) return std::nullopt;
    std::string_view text = value.get_ref<const std::string&>();
    // Removes one sign only: "+12" gives 12, "++12" fails at the second "+", and "+" alone is left
    // empty and refused.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t count = 0;
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, as unsigned overflow would wrap silently. With count at
        // 1844674407370955161, a digit of 5 reaches exactly the maximum and passes, while 6 lowers
        // the bound to 1844674407370955160 and is refused.
        if (count > (max - digit) / 10) return std::nullopt;
        count = count * 10 + digit;
    }
    return count;
}

// An absent key and an unreadable value both give nullopt, so read_status_counts reports either
// one as missing.
std::optional<std::uint64_t> member_count(const core::json::Value& document, const char* key) {
    if (!document.is_object()) return std::nullopt;
    const auto found = document.find(key);
    if (found == document.end()) return std::nullopt;
    return read_count(*found);
}

core::Result<ServerStatus::Online> probe(const model::Server& server, std::chrono::milliseconds timeout) {
    // Must come first, because the address is joined into the URL below as it stands.
    if (auto valid = fivem::check_server_address(server.address); !valid) return std::unexpected(valid.error());
    const auto started = std::chrono::steady_clock::now();

    HttpRequest request;
    request.url = "http://" + server.address + "/dynamic.json";
    request.timeout = timeout;
    // The extra byte tells a body of exactly 65536 bytes, which is accepted, from a longer one.
    // For a status of 400 or above the limit is 0, since only the status matters then.
    request.body_limit = [](int status) { return status < 400 ? max_status_body + 1 : 0; };
    const auto outcome = http_require_success(http_send(request));
    if (!outcome) return std::unexpected(outcome.error());

    const std::string& text = outcome->body;
    // An answer that fails both this check and the size check is reported as invalid UTF-8,
    // because this one runs first.
    if (!core::is_valid_utf8(text)) return core::fail("stream did not contain valid UTF-8");
    if (text.size() > max_status_body || outcome->body_truncated) return core::fail("Status response too large");
    const auto counts = read_status_counts(text);
    if (!counts) return std::unexpected(counts.error());

    // Taken after parsing, so the time covers the request, the body and the reading of the counts,
    // but not the address check.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return ServerStatus::Online{counts->players, counts->capacity, static_cast<std::uint64_t>(elapsed.count())};
}

}  // namespace

core::Result<ServerStatus::Online> read_status_counts(std::string_view text) {
    const auto document = core::json::parse_value(text);
    if (!document) return std::unexpected(document.error());
    const auto players = member_count(*document, "clients");
    if (!players) return core::fail("Missing player count");
    const auto capacity = member_count(*document, "sv_maxclients");
    if (!capacity) return core::fail("Missing server capacity");
    // The 0 is replaced in probe, which holds the start time.
    return ServerStatus::Online{*players, *capacity, 0};
}

void probe_server_status(const core::Sender<StatusMessage>& sender, const model::Server& server, std::uint64_t index,
                         std::chrono::milliseconds timeout) {
    auto online = probe(server, timeout);
    // A failed probe becomes an Unavailable message instead of a returned error, so the list
    // position still gets its answer.
    ServerStatus status{online ? ServerStatus{*online} : ServerStatus{ServerStatus::Unavailable{online.error().message()}}};
    // The receiver may be gone (a newer poll or a sign-out replaced it); the status is then dropped.
    (void)sender.send({index, std::move(status)});
}

void probe_status_batch(std::span<const model::Server> servers, std::uint64_t batch,
                        const core::Sender<StatusMessage>& sender, std::chrono::milliseconds timeout) {
    // Written by each worker before it ends and read only after all are joined.
    std::vector<char> sent(servers.size(), 0);
    const auto results = core::run_batch<bool>(servers.size(), [&](std::size_t position) -> core::Result<bool> {
        // Position 3 of batch 2 is sent as 2 * 8 + 3 = 19. Indexes of different batches stay apart
        // only while a batch holds at most 8 servers.
        probe_server_status(sender, servers[position], batch * probe_batch_size + position, timeout);
        // Set after the send, so a worker that ends earlier leaves 0 and is answered for below.
        // Each worker writes its own char; the packed bits of a vector<bool> would make
        // neighbouring writes race.
        sent[position] = 1;
        return true;
    });
    (void)results;
    // A worker that could not start or stopped early still owes its server one message.
    for (std::size_t position = 0; position < servers.size(); ++position) {
        if (sent[position]) continue;
        (void)sender.send({batch * probe_batch_size + position,
                           ServerStatus{ServerStatus::Unavailable{std::string(core::task_stopped_text)}}});
    }
}

}  // namespace service
