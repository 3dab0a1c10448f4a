// What the window's frame pipeline and its input dispatch both need to know of a scroll container.
#pragma once

#include <algorithm>

#include "gui/element.h"

namespace gui::detail {

inline bool scrolls(const Style& s) { return s.overflow.x == Overflow::Scroll || s.overflow.y == Overflow::Scroll; }

// How far the container's content can scroll on each axis.
inline Point max_scroll_offset(const Node& node) {
    return {std::max(0.0f, node.layout.content_size.width - node.bounds.size.width),
            std::max(0.0f, node.layout.content_size.height - node.bounds.size.height)};
}

}  // namespace gui::detail
