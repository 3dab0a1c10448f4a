// The small builders the main window's views are made of (window root, app mark, the standard and
// coloured buttons) and the named hover and press looks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_text.h"
#include "gui/element.h"
#include "gui/style.h"

namespace ui {

// Fills the window: a clipped, relatively placed flex column in the window colour, with the text
// colour and the current UI language's font for everything inside.
gui::Div window_root();

// The square brand mark of `size` px: the mark in the window colour on the accent colour.
gui::Div app_mark(float size);

// The standard button holding `label` (already translated). It blocks the mouse for what lies
// beneath it; callers add the looks and the click listener.
gui::Div button(gui::ElementId id, std::string_view label);
// The standard button with `button_hover` and `button_press`, as most buttons of the main window are.
gui::Div button_with_looks(gui::ElementId id, std::string_view label);
// The same with the id made of `name` and `index`, for the buttons of a list.
gui::Div button_with_text(std::string name, std::uint64_t index, core::SharedText label);

// A standard button painted in `background` (also its border) with `text` labels. Disabled buttons
// only look so: opacity 0.6, the arrow cursor and no looks; a caller's listener still runs.
gui::Div color_button(gui::ElementId id, std::string_view label, std::uint32_t background, std::uint32_t text,
                      bool enabled);
gui::Div color_button_with_text(gui::ElementId id, std::string label, std::uint32_t background, std::uint32_t text,
                                bool enabled);

// ---- Shared by both windows' views ----

// A row whose items are centred on the cross axis and spread to both ends.
gui::Div spread_row();
// A card: 0.75 rem corners in the panel colour with a 1 px line border.
gui::Div card();
// Covers the whole window in `color` and takes every mouse event over it; its child is centred.
gui::Div scrim(gui::Hsla color);
// A window's title bar: 36 px of `background` with a line below, the window's drag area wherever no
// blocking element covers it. Its items stand in a row, centred on the cross axis.
gui::Div title_bar(gui::ElementId id, std::uint32_t background);
// A row of a server list: `mark` on the left, then `name` over `detail` in the rest of the width.
gui::Div server_row(gui::ElementId id, std::uint32_t background, std::uint32_t border, gui::Div mark, gui::Div name,
                    gui::Div detail);
// The square a server row shows its logo or letters in, `size` px wide, its content centred and bold.
gui::Div mark_box(float size);
// A round dot `size` across, filled with `color`.
gui::Div dot(gui::Length size, std::uint32_t color);
// `text` in the muted colour at `size` (0.75 rem unless said).
gui::Div muted_text(std::string_view text, gui::Length size = gui::rem(0.75f));
// The soft shadow under dropdowns and dialogs.
std::vector<gui::BoxShadow> large_shadow();

// The named looks.
gui::StyleRefinement button_hover();
gui::StyleRefinement button_press();
gui::StyleRefinement color_button_hover();
gui::StyleRefinement color_button_press();
gui::StyleRefinement menu_toggle_hover();
gui::StyleRefinement menu_toggle_press();
// The current language's option lights up differently from the others.
gui::StyleRefinement language_option_hover(std::string_view code);
gui::StyleRefinement language_option_press();
gui::StyleRefinement link_hover();
gui::StyleRefinement close_button_hover();
gui::StyleRefinement row_hover();

}  // namespace ui
