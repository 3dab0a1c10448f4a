// The flexbox layout engine: boxes with a Style, children and optional content measurement, laid out
// with CSS Flexbox semantics for the properties the views use. The deviations from CSS are listed at
// the top of layout.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gui/geometry.h"
#include "gui/style.h"

namespace gui {

// The room a box may take along one axis: a definite amount, or a min-/max-content constraint.
struct AvailableSpace {
    enum class Kind : unsigned char { Definite, MinContent, MaxContent };
    Kind kind = Kind::MaxContent;
    float value = 0;

    static AvailableSpace definite(float v) { return {Kind::Definite, v}; }
    static AvailableSpace min_content() { return {Kind::MinContent, 0}; }
    static AvailableSpace max_content() { return {Kind::MaxContent, 0}; }
    bool is_definite() const { return kind == Kind::Definite; }
    friend bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

using KnownSize = Axes<std::optional<float>>;

// Measures the content of a leaf (text, a custom element's content): its content-box size given the
// sizes already fixed and the space available for the content box.
using MeasureFn = std::function<Size(KnownSize known, Axes<AvailableSpace> available)>;

struct LayoutNode {
    const Style* style = nullptr;
    std::vector<LayoutNode*> children;
    MeasureFn measure;

    // Results: the border box relative to the parent's border box (before scrolling), and the extent
    // of the in-flow content measured from the border box's origin, for scroll containers.
    Bounds bounds;
    Size content_size;

    struct CacheEntry {
        KnownSize known;
        Axes<AvailableSpace> available;
        Size size;
        bool content_only = false;
        KnownSize parent_size;
    };
    std::array<CacheEntry, 16> cache{};
    std::uint8_t cache_count = 0;
    std::uint8_t cache_next = 0;
};

// Lays out the tree below `root` in a viewport of the given size (percentages of the root resolve
// against it); `rem_size` is the px size of one rem.
void compute_layout(LayoutNode& root, Size viewport, float rem_size);

}  // namespace gui
