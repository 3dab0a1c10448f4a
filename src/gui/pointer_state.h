// What a window knows of the pointer between events: where it is, the cursor shown, and the left
// press being held: the elements whose press look it shows and the ones a release may click.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "gui/element.h"
#include "gui/input.h"
#include "gui/style.h"

namespace gui {

class PointerState {
public:
    Point position{-1, -1};
    CursorStyle cursor = CursorStyle::Arrow;

    // A left press over `under` (the elements under the pointer that nothing above blocks) begins;
    // true when a press look now shows.
    bool begin_press(const MouseDownEvent& e, const std::vector<Node*>& under) {
        move_armed_ = false;
        pressed_.clear();
        clickable_.clear();
        for (Node* n : under) {
            if (!n->interactivity) continue;
            if (n->interactivity->active_look) pressed_.insert(n->key);
            if (!n->interactivity->click.empty()) clickable_.insert(n->key);
        }
        down_ = e;
        return !pressed_.empty();
    }
    // The press that a release now ends, if one is held.
    const std::optional<MouseDownEvent>& press() const { return down_; }
    // Whether the held press began on the element and has a click listener to run.
    bool clicks(const Node& node) const { return clickable_.contains(node.key); }
    bool is_pressed(const Node& node) const { return pressed_.contains(node.key); }
    // The press began on the drag area of a window whose move waits until the pointer moves.
    void arm_window_move() { move_armed_ = true; }
    // Whether the pointer, now at `at` with `held` down, has gone far enough from an armed press
    // for the move to start; a move without the left button held disarms it.
    bool window_move_due(Point at, std::optional<MouseButton> held, float distance) {
        if (!move_armed_ || !down_) return false;
        if (held != MouseButton::Left) {
            move_armed_ = false;
            return false;
        }
        Point d = at - down_->position;
        return std::abs(d.x) >= distance || std::abs(d.y) >= distance;
    }
    // The press ends; true when a press look showed.
    bool end_press() {
        move_armed_ = false;
        down_.reset();
        clickable_.clear();
        bool looked = !pressed_.empty();
        pressed_.clear();
        return looked;
    }

private:
    std::unordered_set<std::uint64_t> pressed_;    // with a press look
    std::unordered_set<std::uint64_t> clickable_;  // with click listeners
    std::optional<MouseDownEvent> down_;
    bool move_armed_ = false;
};

}  // namespace gui
