// Theme colour texts, read and written one way for both windows: a colour field's text as a 0x00RRGGBB
// value, and a value as the text a colour field holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// A theme colour text as 0x00RRGGBB: any leading "#" skipped, one optional "+", then hexadecimal
// digits that fit in 32 bits; anything else answers `fallback`. Three digits are not expanded.
std::uint32_t parse_hex_color(std::string_view text, std::uint32_t fallback);

// `text` after its leading "#" characters: the digits a colour field is saved with.
std::string_view color_digits(std::string_view text);

// `value` in upper-case hexadecimal without "#", at least six digits; a value above 0xFFFFFF keeps
// every digit.
std::string hex_color_text(std::uint32_t value);

}  // namespace ui
