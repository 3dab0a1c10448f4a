// The builders of the main window's screens, each a short function from the Launcher's state to an
// element tree; their listeners bind the Launcher's handlers with `gui::bind`.
#pragma once

#include "gui/bind.h"
#include "gui/element.h"
#include "main/launcher.h"

namespace launcher {

using Cx = Launcher::Cx;

// The window's screens.
gui::AnyElement sign_in_panel(const Launcher& launcher, Cx& cx);
gui::AnyElement catalog_state_panel(const Launcher& launcher, Cx& cx);
gui::AnyElement signed_in_layout(const Launcher& launcher, Cx& cx);
gui::AnyElement studio_screen(const Launcher& launcher, Cx& cx);
gui::AnyElement legal_screen(const Launcher& launcher, LegalKind kind, Cx& cx);

// Their parts.
gui::Div header_bar(const Launcher& launcher, Cx& cx);
gui::Div footer_bar(const Launcher& launcher);
gui::Div server_sidebar(const Launcher& launcher, Cx& cx);
gui::Div server_card(const model::Server& server, std::uint64_t position, bool selected, Cx& cx);
gui::Div city_page(const Launcher& launcher, Cx& cx);
gui::Div status_panel(const Launcher& launcher);
gui::Div updates_panel(const Launcher& launcher, Cx& cx);
gui::Div content_overlay(const Launcher& launcher, Cx& cx);

// The server the city page shows: the selection, or the last server when it lies beyond the list.
// The list must not be empty.
const model::Server& page_server(const Launcher& launcher);

// The selected server's probe result; `Checking` while it has none (the position is not clamped).
service::ServerStatus selected_status(const Launcher& launcher);

// The sign-in screen shows the status line only when it reports a failure.
bool is_error_status(std::string_view status);

}  // namespace launcher
