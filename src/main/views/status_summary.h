// How a server's live status reads on the city page and in the status panel.
#pragma once

#include <cstdint>
#include <string>

#include "service/status.h"

namespace ui {

struct StatusSummary {
    std::string label;   // translated
    std::string detail;  // translated
    std::uint32_t dot = 0;
    friend bool operator==(const StatusSummary&, const StatusSummary&) = default;
};

// The probe's error text of an unavailable server is never shown.
StatusSummary status_summary(const service::ServerStatus& status);

}  // namespace ui
