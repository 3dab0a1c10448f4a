// The scroll memory of a window.
#include "gui/scroll_memory.h"

#include <utility>

namespace gui {

// Call before placing anything: `now` stamps the entries of this frame, and end_frame measures
// their age against it.
void ScrollMemory::begin_frame(Clock::time_point now) {
    frame_time_ = now;
    scrolled_ = false;
}

void ScrollMemory::end_frame() {
    // Looking once a second keeps the cost off most frames.
    if (frame_time_ - pruned_ < std::chrono::seconds(1)) return;
    pruned_ = frame_time_;
    std::erase_if(offsets_,
                  [&](const auto& entry) { return frame_time_ - entry.second.drawn > scroll_offset_memory; });
}

// Needs the node's layout and bounds to be final, since the limits come from them. A key seen for
// the first time gets a new entry.
Point ScrollMemory::place(Node& node) {
    Entry& entry = offsets_[node.key];
    entry.drawn = frame_time_;
    ScrollHandle* handle = node.interactivity && node.interactivity->tracked_scroll
                               ? &*node.interactivity->tracked_scroll
                               : nullptr;
    // Taking the request clears it, so it applies once and later wheel moves are not undone by the
    // next frame.
    if (handle && handle->state_->requested)
        entry.offset = *std::exchange(handle->state_->requested, std::nullopt);
    const Style& s = node.style;
    Point max = max_scroll_offset(node);
    Point& offset = entry.offset;
    // Clamped anew each frame because content can shrink: 500 of content in a 300 box allows 200,
    // so a kept 250 becomes 200. An axis that does not scroll returns to 0.
    offset.x = s.overflow.x == Overflow::Scroll ? std::clamp(offset.x, 0.0f, max.x) : 0;
    offset.y = s.overflow.y == Overflow::Scroll ? std::clamp(offset.y, 0.0f, max.y) : 0;
    if (handle) {
        handle->state_->offset = offset;
        handle->state_->max = max;
    }
    // Compared after clamping, so a wheel move, a request and shrunken content all count.
    if (entry.shown != offset) scrolled_ = true;
    entry.shown = offset;
    return offset;
}

Point ScrollMemory::offset_of(std::uint64_t key) const {
    auto it = offsets_.find(key);
    return it == offsets_.end() ? Point{} : it->second.offset;
}

float ScrollMemory::row_pitch(std::uint64_t key) const {
    auto it = offsets_.find(key);
    return it == offsets_.end() ? 0 : it->second.row_pitch;
}

void ScrollMemory::set_row_pitch(std::uint64_t key, float pitch) {
    Entry& entry = offsets_[key];
    entry.row_pitch = pitch;
    // Without this stamp, an entry created here would look long unused and be dropped at the next
    // pruning.
    entry.drawn = frame_time_;
}

bool ScrollMemory::scroll_by(const Node& node, Point delta) {
    auto entry = offsets_.find(node.key);
    if (entry == offsets_.end()) return false;  // not placed in this frame
    Point& offset = entry->second.offset;
    Point max = max_scroll_offset(node);
    Point before = offset;
    // A positive delta moves toward the start: offset 30 with delta 50 stops at 0. `shown` stays
    // as it was, so the next place call notices the move.
    if (node.style.overflow.y == Overflow::Scroll) offset.y = std::clamp(offset.y - delta.y, 0.0f, max.y);
    if (node.style.overflow.x == Overflow::Scroll) offset.x = std::clamp(offset.x - delta.x, 0.0f, max.x);
    return offset != before;
}

}  // namespace gui
