// What a window knows of the pointer between events: where it is, the cursor shown, and the left
// press being held: the elements whose press look it shows and the ones a release may click.
#pragma once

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
    // The press ends; true when a press look showed.
    bool end_press() {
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
};

}  // namespace gui
