// A window's scroll memory: the offset of each scroll container, kept under the container's identity
// across frames (and for a while after it stopped being drawn), set by the wheel and by views
// through a ScrollHandle, always clamped to what the content allows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "gui/app.h"
#include "gui/element.h"

namespace gui {

// How long a scroll container's offset is kept while the container is not drawn.
inline constexpr Duration scroll_offset_memory = std::chrono::minutes(2);

inline bool scrolls(const Style& s) {
    return s.overflow.x == Overflow::Scroll || s.overflow.y == Overflow::Scroll;
}

// How far the container's content can scroll on each axis.
inline Point max_scroll_offset(const Node& node) {
    return {std::max(0.0f, node.layout.content_size.width - node.bounds.size.width),
            std::max(0.0f, node.layout.content_size.height - node.bounds.size.height)};
}

class ScrollMemory {
public:
    // Starts placing a frame drawn at `now`.
    void begin_frame(Clock::time_point now);
    // Whether a container placed in this frame shows another offset than when it was drawn last.
    bool scrolled() const { return scrolled_; }
    // Ends placing it; once a second, forgets the containers away for longer than
    // `scroll_offset_memory`.
    void end_frame();
    // Gives a scroll container placed in this frame its offset: the one kept, or the one its
    // handle asks for, clamped to its content; the handle learns where it is.
    Point place(Node& node);
    // The offset kept for the element known by `key`; none is the origin.
    Point offset_of(std::uint64_t key) const;
    // Moves the container by a wheel's `delta` on the axes it scrolls; false when it is not placed
    // in this frame or cannot move that way.
    bool scroll_by(const Node& node, Point delta);
    // The distance from one row of a uniform list to the next as last measured, 0 when unknown.
    float row_pitch(std::uint64_t key) const;
    void set_row_pitch(std::uint64_t key, float pitch);

private:
    struct Entry {
        Point offset;
        Point shown;  // the offset it was drawn with last
        Clock::time_point drawn;
        float row_pitch = 0;
    };
    std::unordered_map<std::uint64_t, Entry> offsets_;
    Clock::time_point frame_time_;
    Clock::time_point pruned_;
    bool scrolled_ = false;
};

}  // namespace gui
