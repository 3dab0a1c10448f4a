// Reading and writing theme colour texts.
#include "ui/color_text.h"

#include <cstdio>
#include <limits>

namespace ui {

// Converts between a colour field's text and its number, with `color_digits` removing the "#" for
// the parser as well. A sign alone is rejected early, since "+" would otherwise leave no digits
// and read as 0.
std::uint32_t parse_hex_color(std::string_view text, std::uint32_t fallback) {
    text = color_digits(text);
    if (text.empty()) return fallback;
    if (text == "+" || text == "-") return fallback;
    if (text.starts_with('+')) text.remove_prefix(1);
    std::uint64_t value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return fallback;
        value = value * 16 + digit;
        // Checked after each digit, so the 64-bit value can't overflow: "FFFFFFFF" passes,
        // "100000000" falls back.
        if (value > std::numeric_limits<std::uint32_t>::max()) return fallback;
    }
    return static_cast<std::uint32_t>(value);
}

std::string_view color_digits(std::string_view text) {
    while (text.starts_with('#')) text.remove_prefix(1);
    return text;
}

std::string hex_color_text(std::uint32_t value) {
    char digits[12];
    // Pads with zeros: 0x1A2B becomes "001A2B".
    std::snprintf(digits, sizeof digits, "%06X", static_cast<unsigned>(value));
    return digits;
}

}  // namespace ui
