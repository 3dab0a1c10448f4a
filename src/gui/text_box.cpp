// The container whose box a text element is clipped to.
#include "gui/text_box.h"

namespace gui {

namespace {

bool paints_box(const Style& s) {
    const bool border = s.border_color && (s.border_widths.top > 0 || s.border_widths.right > 0 ||
                                           s.border_widths.bottom > 0 || s.border_widths.left > 0);
    return s.background || border;
}

}  // namespace

const Node* text_container(const Node& text) {
    for (const Node* n = text.parent; n; n = n->parent) {
        if (paints_box(n->style) || n->style.position == Position::Absolute || n->overlay_priority) return n;
    }
    return nullptr;
}

}  // namespace gui
