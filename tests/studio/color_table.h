// The run's custom colour table as a test finds and leaves it: read and written under its lock, as a
// dialog would, so a test can start from known swatches.
#pragma once

#include <gtest/gtest.h>

#include "platform/color_dialog.h"

namespace studio::testing {

inline void set_custom_color_table(const platform::CustomColorTable& table) {
    auto lease = platform::CUSTOM_COLORS.try_lock();
    ASSERT_TRUE(lease.has_value()) << "no colour dialog may be open between tests";
    lease->table() = table;
}

inline platform::CustomColorTable custom_color_table() {
    auto lease = platform::CUSTOM_COLORS.try_lock();
    if (!lease) {
        ADD_FAILURE() << "a colour dialog still holds the table";
        return {};
    }
    return lease->table();
}

inline platform::CustomColorTable white_custom_colors() {
    platform::CustomColorTable white;
    white.fill(0xFFFFFF);
    return white;
}

}  // namespace studio::testing
