// The main window's own building blocks: the window root, the app mark, the standard and coloured
// buttons, and the looks its buttons, links and server cards take. The Studio draws none of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// The named looks of the main window's controls.
gui::StyleRefinement button_hover();
gui::StyleRefinement button_press();
gui::StyleRefinement color_button_hover();
gui::StyleRefinement color_button_press();
gui::StyleRefinement link_hover();
gui::StyleRefinement close_button_hover();
gui::StyleRefinement row_hover();

}  // namespace ui
