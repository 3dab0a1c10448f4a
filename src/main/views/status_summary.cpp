// The status line's label, detail and dot colour per probe result.
#include "main/views/status_summary.h"

#include <string_view>
#include <variant>

#include "i18n/i18n.h"
#include "ui/palette.h"

namespace ui {

namespace {

// Turns a probe result into display text by visiting the variant in status.state, with one
// Summarize overload for each alternative. There is no catch-all overload, so an alternative added
// to the variant does not compile until it gets its own text and dot colour.
constexpr std::uint32_t unavailable_dot = 0xF0B35D;

struct Summarize {
    // With 48 players, a capacity of 64 and 35 ms the English detail reads "48 / 64 players · HTTP
    // 35 ms". Numbered placeholders let a translation reorder the values.
    StatusSummary operator()(const service::ServerStatus::Online& online) const {
        const std::string players = std::to_string(online.players);
        const std::string capacity = std::to_string(online.capacity);
        const std::string response = std::to_string(online.response_ms);
        return {std::string(i18n::tr("Online")),
                i18n::tr_args("{0} / {1} players · HTTP {2} ms", {players, capacity, response}), accent_color};
    }
    StatusSummary operator()(const service::ServerStatus::Unavailable&) const {
        return {std::string(i18n::tr("Unavailable")), std::string(i18n::tr("Status unavailable. You can still try joining.")),
                unavailable_dot};
    }
    StatusSummary operator()(const service::ServerStatus::Checking&) const {
        return {std::string(i18n::tr("Checking")), std::string(i18n::tr("Loading server status…")), muted_color};
    }
};

}  // namespace

StatusSummary status_summary(const service::ServerStatus& status) { return std::visit(Summarize{}, status.state); }

}  // namespace ui
