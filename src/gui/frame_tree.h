// The rendered frame as a window keeps it for input until the next one: the element tree, its
// elements in paint order with the deferred overlays, the hitboxes with what the pointer is over,
// and who each element is (the identities that more than one element claimed are reported).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gui/element.h"

namespace gui {

class FrameTree {
public:
    struct Hitbox {
        Node* node;
        Bounds bounds;
        bool blocks;
    };

    static constexpr std::uint64_t root_key = 0xC0FFEEull;
    // Who an element is across frames. One with an id is known by the chain of ids above it
    // (`id_scope`, the key of the nearest ancestor with an id), so that unnamed wrappers that come
    // and go around it do not change who it is; one without, by its place under its parent.
    static std::uint64_t child_key(std::uint64_t parent, std::uint64_t id_scope, const Node& child, std::size_t index);

    // Starts a new frame with its freshly built tree; the old one goes.
    void begin(std::unique_ptr<Node> root);
    Node* root() const { return root_.get(); }

    // The identity of an element with an id under `key`, its id chain: two elements under one chain
    // would share their scroll offset and press, so the later ones are told apart by their order,
    // and the view's author hears of it.
    std::uint64_t claim(const Node& node, std::uint64_t key);
    const std::vector<std::string>& duplicate_ids() const { return duplicate_ids_; }

    // Prepaint records each element drawn, in paint order, and gives it a hitbox when it takes
    // the mouse, scrolls or sets a cursor; overlays wait for their own pass.
    void add(Node& node);
    void defer_overlay(Node& node) { overlays_.push_back(&node); }
    // Puts the overlays the tree deferred in priority order; the overlays they defer in turn while
    // being prepainted join the end.
    void sort_overlays();
    const std::vector<Node*>& overlays() const { return overlays_; }
    const std::vector<Node*>& paint_order() const { return paint_order_; }
    const std::vector<Hitbox>& hitboxes() const { return hitboxes_; }
    // The first element with this id, in paint order.
    Node* find(const ElementId& id) const;

    // Which hitboxes lie under `pointer`, from the top down to the first that blocks the mouse.
    void compute_hover(Point pointer);
    bool is_hovered(const Node& node) const {
        return node.hitbox && *node.hitbox < hovered_.size() && hovered_[*node.hitbox];
    }
    // The hovered elements, topmost first.
    std::vector<Node*> hovered_from_top() const;
    // Whether an element with a hover look came under the pointer or left it since `before`.
    bool hover_look_changed(const std::vector<char>& before) const;
    const std::vector<char>& hover_flags() const { return hovered_; }

private:
    std::unique_ptr<Node> root_;
    std::vector<Node*> paint_order_;
    std::vector<Node*> overlays_;
    std::vector<Hitbox> hitboxes_;
    std::vector<char> hovered_;
    std::unordered_map<std::uint64_t, unsigned> claimed_;
    std::vector<std::string> duplicate_ids_;
    std::unordered_set<std::string> reported_duplicates_;
};

}  // namespace gui
