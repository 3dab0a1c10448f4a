// The legal dialog's body (title row with the fixed date and "Close", the scrolling section cards,
// the contact line) and the sign-in panel's links that open it. The header above the body is the
// launcher's.
#pragma once

#include <cstdint>

#include "gui/element.h"
#include "legal/legal.h"
#include "model/records.h"

namespace ui {

// The date the documents carry, whatever the documents themselves say.
inline constexpr std::string_view legal_date = "2026-11-17";

// The document of `kind` in the current UI language; `on_close` runs on a click on "close-legal".
gui::Div legal_dialog_body(legal::LegalKind kind, gui::EventHandler<gui::ClickEvent> on_close);

gui::Div legal_section_card(const model::Section& section);

// The link at `position` of the sign-in panel that opens `kind`.
gui::Div legal_link_item(std::uint64_t position, legal::LegalKind kind, gui::EventHandler<gui::ClickEvent> on_click);

}  // namespace ui
