// Where an element's border, padding and content lie in the window, as the layout resolved them,
// and its corner radii: what placing, prepainting and painting an element share.
#pragma once

#include "gui/element.h"

namespace gui {

// The box inside the element's borders (its padding box).
Bounds inside_border(const Bounds& border_box, const Style& s);
// Where text and images go: inside the border and the padding.
Bounds content_box(const Node& node, const Style& s, float rem, float viewport_width);
// The corner radii in px, none larger than half the box's shorter side.
Corners<float> resolve_radii(const Corners<Length>& c, float rem, Size size);

}  // namespace gui
