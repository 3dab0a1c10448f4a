// A city page's colours: the theme's colour texts resolved (older built-in palettes mapped onto
// today's defaults), the readable text colour on the accent, and which background images are cached.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "model/records.h"

namespace ui {

struct ThemeColors {
    std::uint32_t background = 0;
    std::uint32_t background_end = 0;
    std::uint32_t text = 0;
    std::uint32_t accent = 0;
    friend bool operator==(const ThemeColors&, const ThemeColors&) = default;
};

ThemeColors resolve_theme_colors(const model::Server& server);

// The window colour on a light accent, white on a dark one.
std::uint32_t play_text_color(std::uint32_t accent);

// The cached files of the background images, in list order; images not cached are skipped.
std::vector<std::filesystem::path> collect_optional_field(std::span<const model::BackgroundImage> backgrounds);

// The server links an invite that the Discord button may open.
bool has_discord_invite(const model::Server& server);

}  // namespace ui
