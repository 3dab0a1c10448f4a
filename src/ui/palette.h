// The fixed colours of the launcher's views, as 0x00RRGGBB values. Shared with the Studio, which uses
// the same window, panel, line and text colours.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr std::uint32_t window_color = 0x1B1426;   // window and header bar; the mark on the app mark
inline constexpr std::uint32_t panel_color = 0x271D35;    // panels, cards, dropdowns
inline constexpr std::uint32_t raised_color = 0x352741;   // buttons, toggles, row hover
inline constexpr std::uint32_t line_color = 0x503D62;     // borders and dividers
inline constexpr std::uint32_t text_color = 0xF7F0FC;
inline constexpr std::uint32_t muted_color = 0xBEAECF;
inline constexpr std::uint32_t accent_color = 0xF58BC3;
inline constexpr std::uint32_t error_color = 0xFFB1BB;

inline constexpr std::uint32_t button_hover_color = 0x47344F;
inline constexpr std::uint32_t button_hover_border_color = 0x886697;
inline constexpr std::uint32_t button_press_color = 0x563D63;
inline constexpr std::uint32_t on_accent_color = 0x29142A;      // text and marks on accent surfaces
inline constexpr std::uint32_t accent_hover_color = 0xFFB0D9;   // an accent surface under the pointer
inline constexpr std::uint32_t selected_row_color = 0x43243E;   // the selected row of a server list
inline constexpr std::uint32_t option_press_color = 0x96CE48;
inline constexpr std::uint32_t close_hover_color = 0x61303A;
inline constexpr std::uint32_t close_hover_text_color = 0xFFB8C1;

}  // namespace ui
