// Theme colours of a city page.
#include "main/views/theme.h"

#include <array>
#include <string_view>

#include "core/unicode.h"
#include "service/session.h"
#include "ui/color_text.h"
#include "ui/palette.h"

namespace ui {

namespace {

// Resolves a server's theme texts to colour numbers and answers small questions a city page has
// about its server. resolve_theme_colors first swaps a complete older palette for the current
// defaults and then parses whichever texts remain, so both cases share one path.
struct Palette {
    std::string_view background, background_end, text;
};

// Pages saved before the current look carry one of these; they show with today's defaults.
constexpr std::array<Palette, 2> older_palettes{{
    {"191b20", "101114", "f3f4f6"},
    {"fbd0e1", "fff6fa", "402532"},
}};
constexpr Palette current_defaults{"271D35", "1B1426", "F7F0FC"};

// Accents that came with the older palettes.
constexpr std::array<std::string_view, 2> older_accents{"EF6098", "B8F65D"};

// Only six-character texts can match, in either letter case; "#191b20" has seven and is left as
// the server gave it.
bool same_colour_text(std::string_view a, std::string_view b) { return a.size() == 6 && core::ascii_iequals(a, b); }

}  // namespace

ThemeColors resolve_theme_colors(const model::Server& server) {
    std::string_view background = server.theme.background;
    std::string_view background_end = server.theme.background_end;
    std::string_view text = server.theme.text;
    bool older_accent = false;
    // All three colours must match one older palette. A page that changed even one of them counts
    // as customised and keeps its own colours and accent.
    for (const Palette& older : older_palettes) {
        if (same_colour_text(background, older.background) && same_colour_text(background_end, older.background_end) &&
            same_colour_text(text, older.text)) {
            background = current_defaults.background;
            background_end = current_defaults.background_end;
            text = current_defaults.text;
            for (const auto accent : older_accents) older_accent = older_accent || server.accent == accent;
            break;
        }
    }
    ThemeColors colors;
    colors.accent = older_accent ? accent_color : parse_hex_color(server.accent, accent_color);
    colors.text = parse_hex_color(text, text_color);
    colors.background = parse_hex_color(background, panel_color);
    colors.background_end = parse_hex_color(background_end, window_color);
    return colors;
}

std::uint32_t play_text_color(std::uint32_t accent) {
    const float r = static_cast<float>((accent >> 16) & 0xFF);
    const float g = static_cast<float>((accent >> 8) & 0xFF);
    const float b = static_cast<float>(accent & 0xFF);
    // The weights add up to 1, so the result lies between 0 and 255. 0xB8F65D gives about 210 and
    // takes the window colour; 0xEF6098 gives about 145 and takes white.
    const float luminance = (0.587f * g + 0.299f * r) + 0.114f * b;
    return luminance > 150.0f ? window_color : 0xFFFFFF;
}

std::vector<std::filesystem::path> collect_optional_field(std::span<const model::BackgroundImage> backgrounds) {
    std::vector<std::filesystem::path> paths;
    for (const auto& image : backgrounds)
        if (image.image_path) paths.push_back(*image.image_path);
    return paths;
}

bool has_discord_invite(const model::Server& server) {
    // The test for a value must come first, since the link is dereferenced after it.
    return server.discord_url && service::is_discord_invite(*server.discord_url);
}

}  // namespace ui
