// The status probe of FiveM servers: each server's own "dynamic.json" for its player count,
// capacity and response time, probed in batches of up to eight at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/channel.h"
#include "core/error.h"
#include "model/records.h"

namespace service {

struct ServerStatus {
    // Not probed yet; with the largest index, also the poller's end-of-batch mark.
    struct Checking {
        friend bool operator==(const Checking&, const Checking&) = default;
    };
    struct Online {
        std::uint64_t players = 0;
        std::uint64_t capacity = 0;
        std::uint64_t response_ms = 0;  // whole milliseconds, truncated
        friend bool operator==(const Online&, const Online&) = default;
    };
    struct Unavailable {
        std::string error;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };

    std::variant<Checking, Online, Unavailable> state;

    friend bool operator==(const ServerStatus&, const ServerStatus&) = default;
};

// A status with the server's position in the list the poller was given.
using StatusMessage = std::pair<std::uint64_t, ServerStatus>;

inline constexpr std::chrono::milliseconds probe_timeout = std::chrono::seconds(4);
inline constexpr std::size_t probe_batch_size = 8;
// The largest status document read.
inline constexpr std::size_t max_status_body = 65536;

// The player count and capacity of a status document's text (already checked as UTF-8 and for size),
// with no response time; or the error the probe shows.
core::Result<ServerStatus::Online> read_status_counts(std::string_view text);

// Probes one server (only its `address` is used) and sends exactly one message (index, Online or
// Unavailable); a failed send is ignored.
void probe_server_status(const core::Sender<StatusMessage>& sender, const model::Server& server, std::uint64_t index,
                         std::chrono::milliseconds timeout = probe_timeout);

// Probes a batch of at most 8 servers at once, server i of batch k under index k * 8 + i, and
// returns when every probe has sent its message.
void probe_status_batch(std::span<const model::Server> servers, std::uint64_t batch,
                        const core::Sender<StatusMessage>& sender, std::chrono::milliseconds timeout = probe_timeout);

}  // namespace service
