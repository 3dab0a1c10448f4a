// What the pieces of the Studio's view share within one frame: the values worked out once before any
// element is built, and the page builders that `Studio::render` puts together.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "gui/app.h"
#include "gui/bind.h"
#include "gui/element.h"
#include "gui/window.h"
#include "studio/roles.h"
#include "studio/studio.h"
#include "studio/view_blocks.h"

namespace studio::view {

struct Frame {
    Studio& studio;
    gui::Context<Studio>& cx;
    bool idle = false;  // no job and no colour dialog running
    UserRecord user;    // read once for the whole frame
    std::string role;   // the user's role for the open form's server; empty without a form
    bool can_manage = false;
    bool can_edit_content = false;
    bool can_manage_members = false;
};

Frame frame_of(Studio& studio, gui::Context<Studio>& cx);

// The pages, each appending its elements to the scroll area.
void details_page(Frame& frame, gui::Div& scroll);
void content_page(Frame& frame, gui::Div& scroll);
void logo_page(Frame& frame, gui::Div& scroll);
void backgrounds_page(Frame& frame, gui::Div& scroll);
void members_page(Frame& frame, gui::Div& scroll);
gui::Div save_bar(Frame& frame);

// The dialog layer while a dialog is open, and the focus step that runs before anything is built.
gui::AnyElement modal_layer(Frame& frame);
void refocus_dialog(Studio& studio, gui::Window& window);

}  // namespace studio::view
