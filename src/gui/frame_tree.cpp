// The rendered frame's records: paint order, overlays, hitboxes, hover and identities.
#include "gui/frame_tree.h"

#include <algorithm>
#include <cstdio>

#include "gui/hash.h"
#include "gui/scroll_memory.h"

namespace gui {

namespace {

// Keeps flat lists over an element tree so that input can be resolved without walking it. `begin`
// empties the lists and takes the new tree, `add` appends nodes and their hitboxes in paint order,
// and `compute_hover` turns a pointer position into one flag per hitbox. The lists hold raw
// pointers into the tree `root_` owns, so they are good only until the next `begin`. `hovered_`
// outlives `begin` and matches the new hitboxes only once `compute_hover` has run again.
constexpr std::uint64_t by_id = 1, by_position = 2;

std::string id_chain_text(const Node& node) {
    std::string out;
    // Walks upward and prepends, so ids a, b, c from the outside in read "a/b/c"; ancestors
    // without an id are skipped.
    for (const Node* n = &node; n; n = n->parent)
        if (n->id) out = n->id->to_string() + (out.empty() ? "" : "/" + out);
    return out;
}

}  // namespace

std::uint64_t FrameTree::child_key(std::uint64_t parent, std::uint64_t id_scope, const Node& child, std::size_t index) {
    // The index is shifted by one so that a missing index (0) differs from index 0 (1).
    if (child.id)
        return hash_mix(hash_mix(id_scope, by_id),
                        hash_mix(hash_text(child.id->name), child.id->index ? *child.id->index + 1 : 0));
    return hash_mix(hash_mix(parent, by_position), index);
}

void FrameTree::begin(std::unique_ptr<Node> root) {
    paint_order_.clear();
    overlays_.clear();
    hitboxes_.clear();
    claimed_.clear();
    duplicate_ids_.clear();
    root_ = std::move(root);
}

std::uint64_t FrameTree::claim(const Node& node, std::uint64_t key) {
    unsigned& seen = claimed_[key];
    if (seen++ == 0) return key;
    std::string chain = id_chain_text(node);
    if (std::find(duplicate_ids_.begin(), duplicate_ids_.end(), chain) == duplicate_ids_.end()) {
        duplicate_ids_.push_back(chain);
#ifndef NDEBUG
        if (reported_duplicates_.insert(chain).second)
            std::fprintf(stderr, "gui: more than one element has the id chain \"%s\"\n", chain.c_str());
#endif
    }
    // `seen` is already counted up here: the second claimant gets `hash_mix(key, 2)`, the third
    // `hash_mix(key, 3)`.
    return hash_mix(key, seen);
}

void FrameTree::add(Node& node) {
    paint_order_.push_back(&node);
    node.hitbox.reset();
    if (node.interactivity || scrolls(node.style) || node.style.cursor) {
        bool blocks = node.interactivity && node.interactivity->block_mouse;
        // Taken before the push, so it is the index of the entry added next.
        node.hitbox = hitboxes_.size();
        hitboxes_.push_back({&node, node.visible, blocks});
    }
}

void FrameTree::sort_overlays() {
    // Stable, so overlays of equal priority keep the order they were deferred in; each must have a
    // priority set.
    std::stable_sort(overlays_.begin(), overlays_.end(), [](const Node* a, const Node* b) {
        return *a->overlay_priority < *b->overlay_priority;
    });
}

Node* FrameTree::find(const ElementId& id) const {
    for (Node* n : paint_order_)
        if (n->id && *n->id == id) return n;
    for (Node* n : overlays_)
        if (n->id && *n->id == id) return n;
    return nullptr;
}

void FrameTree::compute_hover(Point pointer) {
    hovered_.assign(hitboxes_.size(), 0);
    // With three hitboxes under the pointer and the middle one blocking, the flags become 0, 1, 1.
    for (std::size_t i = hitboxes_.size(); i-- > 0;) {
        if (!hitboxes_[i].bounds.contains(pointer)) continue;
        hovered_[i] = 1;
        if (hitboxes_[i].blocks) break;
    }
}

std::vector<Node*> FrameTree::hovered_from_top() const {
    std::vector<Node*> out;
    for (std::size_t i = hitboxes_.size(); i-- > 0;)
        if (i < hovered_.size() && hovered_[i]) out.push_back(hitboxes_[i].node);
    return out;
}

bool FrameTree::hover_look_changed(const std::vector<char>& before) const {
    for (std::size_t i = 0; i < hitboxes_.size(); ++i) {
        const Node& n = *hitboxes_[i].node;
        // Flags of another length can't be paired by index, so then any element with a hover look
        // counts as changed.
        if (before.size() == hovered_.size() && before[i] == hovered_[i]) continue;
        if (n.interactivity && n.interactivity->hover_look) return true;
    }
    return false;
}

}  // namespace gui
