// The small builders the Studio's views are made of: buttons in three tones, a section heading, a
// panel card, a labelled text field, and the hover and press looks the Studio gives its buttons and
// server rows. They attach no click handler and hold no state; callers add both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gui/app.h"
#include "gui/element.h"
#include "input/text_input.h"

namespace studio {

enum class ButtonTone : std::uint8_t { Neutral = 0, Accent = 1, Danger = 2 };

// A Studio button with the fixed element id `id` and the translated `label`. A disabled one is only
// drawn so (dimmed, arrow cursor, no looks); the caller's click handler still runs.
gui::Div button(gui::ElementId id, std::string_view label, ButtonTone tone, bool enabled);
// A button of that tone without its label, for the few that hold more than one (the colour swatches).
gui::Div button_frame(gui::ElementId id, ButtonTone tone, bool enabled);
// The same with the id made of `name` and `index`, for the buttons of a list.
gui::Div indexed_button(std::string name, std::uint64_t index, std::string_view label, ButtonTone tone, bool enabled);
// One of a set of exclusive choices: the accent look when selected, the neutral one otherwise. The
// label is user data or a fixed text, shown as given.
gui::Div choice_button(std::string name, std::uint64_t index, std::string label, bool selected, bool enabled);

gui::Div heading(std::string_view text);
// An empty card for the caller's children.
gui::Div panel();
// The translated `label` above the field `input`, full width, able to shrink below the input's width.
gui::Div field(std::string_view label, const gui::Entity<input::TextInput>& input);
// A field's label line, also the label of a colour swatch.
gui::Div field_label(std::string_view label);
inline constexpr std::uint32_t field_label_color = 0xD0BFDC;

// While the pointer is over the element: these background, border and text colours (0x00RRGGBB).
gui::Div hover_look(gui::Div element, std::uint32_t background, std::uint32_t border, std::uint32_t text);
// While a left press that began on the element is held, on top of the hover look.
gui::Div press_look(gui::Div element, std::uint32_t background, std::uint32_t text);
// The server rows' hover look.
gui::Div row_hover_look(gui::Div element);

// What an enabled button or swatch does on a left press before its click: no field keeps the caret.
gui::Div release_focus_on_press(gui::Div element);

// The opacity of a control that cannot be used now.
inline constexpr float disabled_opacity = 0.42f;

}  // namespace studio
