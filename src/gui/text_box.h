// The box a text element draws inside. Glyphs reach past their line box (accents, descenders, a
// stack of combining marks of any height) and a line that cannot break runs past its element; the
// window clips each text to the box of its container, so that what a text holds never draws over
// the elements around that box.
#pragma once

#include "gui/element.h"

namespace gui {

// The nearest ancestor of `text` that paints a box of its own (a background or a border), or that is
// placed apart from its parent (positioned absolutely, or a deferred overlay), since such an element
// may lie outside its ancestors' boxes. Null when there is none: the window is then the box.
const Node* text_container(const Node& text);

}  // namespace gui
