// The builders both windows' views are made of: cards, scrims, title bars, server rows, dots, muted
// texts and the large shadow. Each window's own named builders put their sizes and colours on these.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "gui/element.h"
#include "gui/style.h"

namespace ui {

// A row whose items are centred on the cross axis and spread to both ends.
gui::Div spread_row();
// A card: 0.75 rem corners in the panel colour with a 1 px line border.
gui::Div card();
// Covers the whole window in `color` and takes every mouse event over it; its child is centred.
gui::Div scrim(gui::Hsla color);
// A window's title bar: 36 px of `background` with a line below, the window's drag area wherever no
// blocking element covers it. Its items stand in a row, centred on the cross axis.
gui::Div title_bar(gui::ElementId id, std::uint32_t background);
// A row of a server list: `mark` on the left, then `name` ("row-name", one line) over `detail` in
// the rest of the width.
gui::Div server_row(gui::ElementId id, std::uint32_t background, std::uint32_t border, gui::Div mark, gui::Div name,
                    gui::Div detail);
// A square `size` px wide that neither grows nor shrinks, with 0.5 rem corners and its content
// centred: the app mark, the Studio's letter mark, the box of a server's logo or letters.
gui::Div centred_square(float size);
// The square a server row shows its logo or letters in, its letters bold on the raised colour.
gui::Div mark_box(float size);
// A round dot `size` across, filled with `color`.
gui::Div dot(gui::Length size, std::uint32_t color);
// `text` in the muted colour at `size` (0.75 rem unless said).
gui::Div muted_text(std::string_view text, gui::Length size = gui::rem(0.75f));
// The soft shadow under dropdowns and dialogs.
std::vector<gui::BoxShadow> large_shadow();

}  // namespace ui
