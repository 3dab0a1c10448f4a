// The flexbox layout engine. `FlexAlgorithm::lay_out_flex_container` reads as the table of contents
// of the CSS Flexible Box Layout Module Level 1, §9 "Flex Layout Algorithm"; each step is one
// function named with the words of that algorithm and citing its section.
//
// Deviations from CSS, all deliberate:
// - Every box is a flex container (there is no block or inline layout); `display: none` removes a box.
//   Text is a leaf measured by the text system and takes part as a flex item, as an anonymous flex
//   item would.
// - Sizes, min and max sizes and flex bases are border-box sizes (box-sizing: border-box everywhere).
// - Auto margins count as 0; there is no baseline alignment, no order, no row-reverse/column-reverse,
//   no visibility: collapse (§9.4 step 10), and no aspect ratio.
// - An absolutely positioned box is placed against its parent's padding box, whether or not the
//   parent is positioned; its static position follows the parent's justify-content and its own
//   align-self as for a sole flex item (§4.1).
// - Percentages of padding and margin resolve against the parent's content width; percentage gaps
//   resolve against the container's content size in their axis, or 0 when it is indefinite.
// - The intrinsic (min-/max-content) main size of a container is the sum of its items' contributions
//   plus gaps (for a wrapping container under min-content, the largest contribution), a simplification
//   of §9.9.1 that matches browsers for the layouts the views build.
// - A column container wraps only when its height (or max-height) is definite.
// - Text is not an inline formatting context: a text leaf is one flex item. A leaf of centred or
//   right-aligned text grows to fill its row (set where the tree is built), and a line that ends in
//   "…" has a min-content width of 0. "\n" breaks a line; spaces are not collapsed. A word wider than
//   its line breaks between grapheme clusters, and its min-content width is its widest cluster, as
//   with `overflow-wrap: anywhere`; a text that asks for `overflow-wrap: normal` keeps its words whole.
// - Images and SVG icons have no intrinsic size: they take the size their style gives them.
#include "gui/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gui {

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

enum class Mode : unsigned char { ComputeSize, PerformLayout };

struct Inputs {
    KnownSize known;        // border-box sizes fixed by the parent
    KnownSize parent_size;  // the parent's content-box size, for percentages
    Axes<AvailableSpace> available;
    Mode mode = Mode::ComputeSize;
    // The node's own size, min and max size along its parent's main axis (x when `ignore_along_x`)
    // are ignored: its content size, for the flex base size and the automatic minimum. The cache
    // needs no axis: a node's parent, and so its main axis, is always the same.
    bool ignore_own_size = false;
    bool ignore_along_x = false;
};

Size compute_node(LayoutNode& node, Inputs in, float rem);

float clamp_size(float v, float mn, float mx) { return std::max(mn, std::min(v, mx)); }

template <typename T>
T& main_of(Axes<T>& a, bool row) { return row ? a.x : a.y; }
template <typename T>
T& cross_of(Axes<T>& a, bool row) { return row ? a.y : a.x; }
template <typename T>
const T& main_of(const Axes<T>& a, bool row) { return row ? a.x : a.y; }
template <typename T>
const T& cross_of(const Axes<T>& a, bool row) { return row ? a.y : a.x; }

float width_of(Size s, bool row_main, bool main) { return (row_main == main) ? s.width : s.height; }

Edges<float> resolve_edges(const Edges<Length>& e, float rem, std::optional<float> basis) {
    auto r = [&](Length l) { return l.resolve(rem, basis).value_or(0.0f); };
    return {r(e.top), r(e.right), r(e.bottom), r(e.left)};
}

bool is_scroll_container(const Style& s) {
    return s.overflow.x != Overflow::Visible || s.overflow.y != Overflow::Visible;
}

struct ResolvedBox {
    Edges<float> padding;
    Edges<float> border;
    Axes<float> min{0, 0};
    Axes<float> max{infinity, infinity};
    KnownSize size;
    float pb_x() const { return padding.left + padding.right + border.left + border.right; }
    float pb_y() const { return padding.top + padding.bottom + border.top + border.bottom; }
};

ResolvedBox resolve_box(const Style& s, KnownSize parent, float rem) {
    ResolvedBox b;
    b.padding = resolve_edges(s.padding, rem, parent.x);
    b.border = s.border_widths;
    b.min.x = s.min_size.x.resolve(rem, parent.x).value_or(0);
    b.min.y = s.min_size.y.resolve(rem, parent.y).value_or(0);
    b.max.x = s.max_size.x.resolve(rem, parent.x).value_or(infinity);
    b.max.y = s.max_size.y.resolve(rem, parent.y).value_or(infinity);
    b.size.x = s.size.x.resolve(rem, parent.x);
    b.size.y = s.size.y.resolve(rem, parent.y);
    // A box is never smaller than its padding and border.
    b.min.x = std::max(b.min.x, b.pb_x());
    b.min.y = std::max(b.min.y, b.pb_y());
    return b;
}

AvailableSpace shrink_available(AvailableSpace a, float by) {
    if (a.is_definite()) return AvailableSpace::definite(std::max(0.0f, a.value - by));
    return a;
}

struct FlexItem {
    LayoutNode* node = nullptr;
    const Style* style = nullptr;
    ResolvedBox box;
    Edges<float> margin;
    Align align_self = Align::Stretch;
    float flex_base_size = 0;
    float hypothetical_main = 0;
    float target_main = 0;
    float hypothetical_cross = 0;
    float target_cross = 0;
    float main_offset = 0;
    float cross_offset = 0;
    bool frozen = false;
    bool min_main_auto = false;
    std::optional<float> content_min_main;  // the automatic minimum size, computed when first needed
    float violation = 0;
};

struct FlexLine {
    std::size_t begin = 0;
    std::size_t end = 0;
    float cross_size = 0;
    float cross_offset = 0;
};

// The state the steps of §9 share for one container.
class FlexAlgorithm {
public:
    FlexAlgorithm(LayoutNode& node, const Inputs& in, const ResolvedBox& box, float rem)
        : node_(node), style_(*node.style), in_(in), box_(box), rem_(rem),
          row_(style_.direction == FlexDirection::Row) {}

    Size lay_out_flex_container() {
        // §9.1 Initial Setup: text and custom content are leaves already; nothing to wrap.
        // §9.2 Line Length Determination
        generate_flex_items();                                      // §9.2 step 1
        determine_available_main_and_cross_space();                 // §9.2 step 2
        determine_flex_base_size_and_hypothetical_main_size();      // §9.2 step 3
        determine_main_size_of_flex_container();                    // §9.2 step 4
        // §9.3 Main Size Determination
        collect_flex_items_into_flex_lines();                       // §9.3 step 5
        for (auto& line : lines_) resolve_flexible_lengths(line);  // §9.3 step 6, §9.7
        // §9.4 Cross Size Determination
        determine_hypothetical_cross_size_of_each_item();           // §9.4 step 7
        calculate_cross_size_of_each_flex_line();                   // §9.4 step 8
        handle_align_content_stretch();                             // §9.4 step 9
        determine_used_cross_size_of_each_flex_item();              // §9.4 step 11
        // §9.5 Main-Axis Alignment
        distribute_remaining_free_space();                          // §9.5 step 12
        // §9.6 Cross-Axis Alignment
        align_all_flex_items_along_cross_axis();                    // §9.6 steps 13-14
        determine_flex_container_used_cross_size();                 // §9.6 step 15
        align_all_flex_lines();                                     // §9.6 step 16
        if (in_.mode == Mode::PerformLayout) {
            lay_out_flex_items_at_their_final_positions();
            lay_out_absolutely_positioned_children();               // §4.1
        }
        return container_size();
    }

private:
    LayoutNode& node_;
    const Style& style_;
    Inputs in_;
    ResolvedBox box_;
    float rem_;
    bool row_;

    std::vector<FlexItem> items_;
    std::vector<FlexLine> lines_;
    Axes<AvailableSpace> item_available_;  // for the content box
    std::optional<float> inner_main_;
    std::optional<float> inner_cross_;
    float gap_main_ = 0;
    float gap_cross_ = 0;
    float container_main_ = 0;
    float container_cross_ = 0;

    float pb_main() const { return row_ ? box_.pb_x() : box_.pb_y(); }
    float pb_cross() const { return row_ ? box_.pb_y() : box_.pb_x(); }
    float padding_border_main_start() const {
        return row_ ? box_.padding.left + box_.border.left : box_.padding.top + box_.border.top;
    }
    float padding_border_cross_start() const {
        return row_ ? box_.padding.top + box_.border.top : box_.padding.left + box_.border.left;
    }
    KnownSize inner_known() const {
        KnownSize k;
        main_of(k, row_) = inner_main_;
        cross_of(k, row_) = inner_cross_;
        return k;
    }
    static float margin_main(const FlexItem& it, bool row) {
        return row ? it.margin.left + it.margin.right : it.margin.top + it.margin.bottom;
    }
    static float margin_cross(const FlexItem& it, bool row) {
        return row ? it.margin.top + it.margin.bottom : it.margin.left + it.margin.right;
    }
    float min_main(const FlexItem& it) const { return row_ ? it.box.min.x : it.box.min.y; }
    float max_main(const FlexItem& it) const { return row_ ? it.box.max.x : it.box.max.y; }
    float min_cross(const FlexItem& it) const { return row_ ? it.box.min.y : it.box.min.x; }
    float max_cross(const FlexItem& it) const { return row_ ? it.box.max.y : it.box.max.x; }

    // Sizes an item along the main axis under the given constraint, with its cross size fixed when the
    // container would stretch it to a definite cross size.
    float size_item_main(FlexItem& it, AvailableSpace main_avail, bool content_only = false) {
        Inputs child;
        child.ignore_own_size = content_only;
        child.ignore_along_x = row_;
        child.parent_size = inner_known();
        // A content size ignores the item's own main size only: content that wraps is measured at
        // the item's cross size, its own or the stretched one, held to its min and max.
        std::optional<float> cross = cross_of(it.box.size, row_);
        if (!cross && it.align_self == Align::Stretch && inner_cross_)
            cross = std::max(0.0f, *inner_cross_ - margin_cross(it, row_));
        if (cross) cross = clamp_size(*cross, min_cross(it), max_cross(it));
        cross_of(child.known, row_) = cross;
        main_of(child.available, row_) = shrink_available(main_avail, margin_main(it, row_));
        cross_of(child.available, row_) = shrink_available(cross_of(item_available_, row_), margin_cross(it, row_));
        Size s = compute_node(*it.node, child, rem_);
        return row_ ? s.width : s.height;
    }

    // §4.5 Automatic Minimum Size of Flex Items: the content-based minimum, capped by a definite
    // specified size; 0 for scroll containers.
    float used_min_main(FlexItem& it) {
        if (!it.min_main_auto) return min_main(it);
        if (!it.content_min_main) {
            float content = 0;
            if (!is_scroll_container(*it.style)) {
                content = size_item_main(it, AvailableSpace::min_content(), true);
                if (auto specified = main_of(it.box.size, row_)) content = std::min(content, *specified);
                content = std::min(content, max_main(it));
            }
            it.content_min_main = std::max(content, min_main(it));
        }
        return *it.content_min_main;
    }

    // §9.2 step 1: every in-flow child is a flex item.
    void generate_flex_items() {
        KnownSize inner_parent;
        if (in_.known.x) inner_parent.x = std::max(0.0f, *in_.known.x - box_.pb_x());
        if (in_.known.y) inner_parent.y = std::max(0.0f, *in_.known.y - box_.pb_y());
        items_.reserve(node_.children.size());
        for (LayoutNode* child : node_.children) {
            const Style& s = *child->style;
            if (s.display == Display::None || s.position == Position::Absolute) continue;
            FlexItem it;
            it.node = child;
            it.style = &s;
            it.box = resolve_box(s, inner_parent, rem_);
            it.margin = resolve_edges(s.margin, rem_, inner_parent.x);
            it.align_self = s.align_self.value_or(style_.align_items);
            it.min_main_auto = (row_ ? s.min_size.x : s.min_size.y).is_auto();
            items_.push_back(std::move(it));
        }
    }

    // §9.2 step 2: the space for the items is the container's content box, definite when its size is.
    void determine_available_main_and_cross_space() {
        if (in_.known.x) inner_known_axis(true, *in_.known.x - box_.pb_x());
        if (in_.known.y) inner_known_axis(false, *in_.known.y - box_.pb_y());
        item_available_.x = in_.known.x ? AvailableSpace::definite(std::max(0.0f, *in_.known.x - box_.pb_x()))
                                        : shrink_available(in_.available.x, box_.pb_x());
        item_available_.y = in_.known.y ? AvailableSpace::definite(std::max(0.0f, *in_.known.y - box_.pb_y()))
                                        : shrink_available(in_.available.y, box_.pb_y());
        KnownSize inner = inner_known();
        auto gap_x = style_.gap.x.resolve(rem_, inner.x).value_or(0);
        auto gap_y = style_.gap.y.resolve(rem_, inner.y).value_or(0);
        gap_main_ = row_ ? gap_x : gap_y;
        gap_cross_ = row_ ? gap_y : gap_x;
    }
    void inner_known_axis(bool x, float v) {
        v = std::max(0.0f, v);
        if (x == row_) inner_main_ = v;
        else inner_cross_ = v;
    }

    // §9.2 step 3: the flex base size from a definite flex-basis or main size, otherwise from the
    // item's max-content size; the hypothetical main size clamps it by the used min and max sizes.
    void determine_flex_base_size_and_hypothetical_main_size() {
        for (auto& it : items_) {
            std::optional<float> basis = it.style->basis.resolve(rem_, inner_main_);
            if (!basis) basis = main_of(it.box.size, row_);
            AvailableSpace main_avail = row_ ? AvailableSpace::max_content() : main_of(item_available_, row_);
            // The base size is the content's: the item's own min and max sizes clamp only the
            // hypothetical main size.
            float base = basis ? *basis : size_item_main(it, main_avail, true);
            it.flex_base_size = std::max(base, row_ ? it.box.pb_x() : it.box.pb_y());
            // A content-sized base is never below the content-based minimum, so that one is not needed.
            float mn = (it.min_main_auto && !basis) ? min_main(it) : used_min_main(it);
            it.hypothetical_main = clamp_size(it.flex_base_size, mn, max_main(it));
        }
    }

    // The item's contribution to the container's intrinsic main size (§9.9.1, simplified).
    float intrinsic_contribution(FlexItem& it, AvailableSpace constraint) {
        if (auto specified = main_of(it.box.size, row_))
            return clamp_size(*specified, min_main(it), max_main(it)) + margin_main(it, row_);
        float content = size_item_main(it, constraint);
        return clamp_size(content, min_main(it), max_main(it)) + margin_main(it, row_);
    }

    // §9.2 step 4: a definite main size is used as it is; otherwise the container takes its
    // fit-content size (decided by compute_node) or its content's size.
    void determine_main_size_of_flex_container() {
        if (inner_main_) {
            container_main_ = *inner_main_ + pb_main();
            return;
        }
        AvailableSpace constraint = main_of(in_.available, row_);
        float content = 0;
        float gaps = items_.empty() ? 0 : gap_main_ * float(items_.size() - 1);
        if (constraint.kind == AvailableSpace::Kind::MinContent) {
            for (auto& it : items_) {
                float c = intrinsic_contribution(it, AvailableSpace::min_content());
                content = style_.wrap == FlexWrap::Wrap ? std::max(content, c) : content + c;
            }
            if (style_.wrap != FlexWrap::Wrap) content += gaps;
        } else if (constraint.kind == AvailableSpace::Kind::MaxContent && row_) {
            for (auto& it : items_) content += intrinsic_contribution(it, AvailableSpace::max_content());
            content += gaps;
        } else {
            for (auto& it : items_) content += it.hypothetical_main + margin_main(it, row_);
            content += gaps;
        }
        float mn = row_ ? box_.min.x : box_.min.y, mx = row_ ? box_.max.x : box_.max.y;
        container_main_ = clamp_size(content + pb_main(), mn, mx);
        inner_main_ = std::max(0.0f, container_main_ - pb_main());
    }

    // §9.3 step 5: a single line unless the container wraps and its main size limits the line.
    void collect_flex_items_into_flex_lines() {
        bool wraps = style_.wrap == FlexWrap::Wrap;
        if (wraps && !row_) {
            float max_h = box_.max.y;
            wraps = in_.known.y.has_value() || std::isfinite(max_h);
        }
        if (!wraps || items_.empty()) {
            lines_.push_back({0, items_.size()});
            return;
        }
        float limit = *inner_main_;
        FlexLine line{0, 0};
        float used = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            float outer = items_[i].hypothetical_main + margin_main(items_[i], row_);
            if (i > line.begin && used + gap_main_ + outer > limit) {
                line.end = i;
                lines_.push_back(line);
                line = {i, i};
                used = outer;
            } else {
                used += (i > line.begin ? gap_main_ : 0) + outer;
            }
        }
        line.end = items_.size();
        lines_.push_back(line);
    }

    // §9.7 Resolving Flexible Lengths.
    void resolve_flexible_lengths(FlexLine& line) {
        auto begin = items_.begin() + std::ptrdiff_t(line.begin), end = items_.begin() + std::ptrdiff_t(line.end);
        if (begin == end) return;
        float gaps = gap_main_ * float(line.end - line.begin - 1);
        // §9.7 step 1: determine the used flex factor.
        float hypothetical_sum = gaps;
        for (auto i = begin; i != end; ++i) hypothetical_sum += i->hypothetical_main + margin_main(*i, row_);
        bool growing = hypothetical_sum < *inner_main_;
        // §9.7 step 2: size inflexible items.
        for (auto i = begin; i != end; ++i) {
            float factor = growing ? i->style->grow : i->style->shrink;
            i->target_main = i->hypothetical_main;
            i->frozen = factor == 0 || (growing && i->flex_base_size > i->hypothetical_main) ||
                        (!growing && i->flex_base_size < i->hypothetical_main);
        }
        // §9.7 step 3: calculate initial free space.
        auto free_space = [&] {
            float used = gaps;
            for (auto i = begin; i != end; ++i)
                used += (i->frozen ? i->target_main : i->flex_base_size) + margin_main(*i, row_);
            return *inner_main_ - used;
        };
        float initial_free_space = free_space();
        // §9.7 step 4: loop.
        for (;;) {
            bool any_unfrozen = std::any_of(begin, end, [](const FlexItem& it) { return !it.frozen; });
            if (!any_unfrozen) break;  // §9.7 step 4a
            // §9.7 step 4b: calculate the remaining free space.
            float remaining = free_space();
            float factor_sum = 0;
            for (auto i = begin; i != end; ++i)
                if (!i->frozen) factor_sum += growing ? i->style->grow : i->style->shrink;
            if (factor_sum < 1) {
                float scaled = initial_free_space * factor_sum;
                if (std::abs(scaled) < std::abs(remaining)) remaining = scaled;
            }
            // §9.7 step 4c: distribute the free space proportional to the flex factors.
            if (remaining != 0) {
                if (growing) {
                    for (auto i = begin; i != end; ++i)
                        if (!i->frozen)
                            i->target_main = i->flex_base_size + remaining * (i->style->grow / factor_sum);
                } else {
                    float scaled_sum = 0;
                    for (auto i = begin; i != end; ++i)
                        if (!i->frozen) scaled_sum += i->style->shrink * inner_base(*i);
                    for (auto i = begin; i != end; ++i) {
                        if (i->frozen) continue;
                        float ratio = scaled_sum > 0 ? i->style->shrink * inner_base(*i) / scaled_sum : 0;
                        i->target_main = i->flex_base_size - std::abs(remaining) * ratio;
                    }
                }
            } else {
                for (auto i = begin; i != end; ++i)
                    if (!i->frozen) i->target_main = i->flex_base_size;
            }
            // §9.7 step 4d: fix min/max violations.
            float total_violation = 0;
            for (auto i = begin; i != end; ++i) {
                if (i->frozen) continue;
                float clamped = clamp_size(i->target_main, used_min_main(*i), max_main(*i));
                i->violation = clamped - i->target_main;
                total_violation += i->violation;
                i->target_main = clamped;
            }
            // §9.7 step 4e: freeze over-flexed items.
            for (auto i = begin; i != end; ++i) {
                if (i->frozen) continue;
                if (std::abs(total_violation) < 1e-4f || (total_violation > 0 && i->violation > 0) ||
                    (total_violation < 0 && i->violation < 0))
                    i->frozen = true;
            }
        }
    }
    float inner_base(const FlexItem& it) const {
        return std::max(0.0f, it.flex_base_size - (row_ ? it.box.pb_x() : it.box.pb_y()));
    }

    // §9.4 step 7: lay each item out with its used main size to find its cross size.
    void determine_hypothetical_cross_size_of_each_item() {
        for (auto& it : items_) {
            std::optional<float> cross = cross_of(it.box.size, row_);
            if (cross) {
                it.hypothetical_cross = clamp_size(*cross, min_cross(it), max_cross(it));
                continue;
            }
            Inputs child;
            child.parent_size = inner_known();
            main_of(child.known, row_) = it.target_main;
            main_of(child.available, row_) = AvailableSpace::definite(it.target_main);
            cross_of(child.available, row_) =
                shrink_available(cross_of(item_available_, row_), margin_cross(it, row_));
            Size s = compute_node(*it.node, child, rem_);
            it.hypothetical_cross = clamp_size(row_ ? s.height : s.width, min_cross(it), max_cross(it));
        }
    }

    // §9.4 step 8: a single line of a container with a definite cross size takes that size;
    // otherwise a line is as tall as its largest outer hypothetical cross size.
    void calculate_cross_size_of_each_flex_line() {
        if (lines_.size() == 1 && inner_cross_) {
            lines_[0].cross_size = *inner_cross_;
            return;
        }
        for (auto& line : lines_) {
            float largest = 0;
            for (std::size_t i = line.begin; i < line.end; ++i)
                largest = std::max(largest, items_[i].hypothetical_cross + margin_cross(items_[i], row_));
            line.cross_size = largest;
        }
        if (lines_.size() == 1) {
            float mn = (row_ ? box_.min.y : box_.min.x) - pb_cross();
            float mx = (row_ ? box_.max.y : box_.max.x) - pb_cross();
            lines_[0].cross_size = clamp_size(lines_[0].cross_size, std::max(0.0f, mn), mx);
        }
    }

    // §9.4 step 9: with align-content: stretch, lines share the container's leftover cross space.
    void handle_align_content_stretch() {
        if (!inner_cross_ || style_.align_content != Align::Stretch || lines_.size() < 2) return;
        float used = gap_cross_ * float(lines_.size() - 1);
        for (auto& l : lines_) used += l.cross_size;
        if (used >= *inner_cross_) return;
        float extra = (*inner_cross_ - used) / float(lines_.size());
        for (auto& l : lines_) l.cross_size += extra;
    }

    // §9.4 step 11: stretched items with an auto cross size fill their line.
    void determine_used_cross_size_of_each_flex_item() {
        for (auto& line : lines_) {
            for (std::size_t i = line.begin; i < line.end; ++i) {
                auto& it = items_[i];
                if (it.align_self == Align::Stretch && !cross_of(it.box.size, row_))
                    it.target_cross =
                        clamp_size(line.cross_size - margin_cross(it, row_), min_cross(it), max_cross(it));
                else
                    it.target_cross = it.hypothetical_cross;
            }
        }
    }

    // §9.5 step 12: justify-content places the leftover main space.
    void distribute_remaining_free_space() {
        for (auto& line : lines_) {
            std::size_t count = line.end - line.begin;
            if (count == 0) continue;
            float used = gap_main_ * float(count - 1);
            for (std::size_t i = line.begin; i < line.end; ++i) used += items_[i].target_main + margin_main(items_[i], row_);
            float free = *inner_main_ - used;
            float start = 0, between = 0;
            switch (style_.justify_content) {
                case Justify::FlexStart: break;
                case Justify::FlexEnd: start = free; break;
                case Justify::Center: start = free / 2; break;
                case Justify::SpaceBetween:
                    if (free > 0 && count > 1) between = free / float(count - 1);
                    break;
                // Overflowing lines fall back to the start (browsers' safe centre), not the centre.
                case Justify::SpaceAround:
                    if (free > 0) {
                        between = free / float(count);
                        start = between / 2;
                    }
                    break;
                case Justify::SpaceEvenly:
                    if (free > 0) {
                        between = free / float(count + 1);
                        start = between;
                    }
                    break;
            }
            float cursor = padding_border_main_start() + start;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                auto& it = items_[i];
                cursor += row_ ? it.margin.left : it.margin.top;
                it.main_offset = cursor;
                cursor += it.target_main + (row_ ? it.margin.right : it.margin.bottom) + gap_main_ + between;
            }
        }
    }

    // §9.6 steps 13 and 14: auto margins count as 0; align-self places each item in its line.
    void align_all_flex_items_along_cross_axis() {
        for (auto& line : lines_) {
            for (std::size_t i = line.begin; i < line.end; ++i) {
                auto& it = items_[i];
                float free = line.cross_size - it.target_cross - margin_cross(it, row_);
                float offset = 0;
                if (it.align_self == Align::FlexEnd) offset = free;
                else if (it.align_self == Align::Center) offset = free / 2;
                it.cross_offset = offset + (row_ ? it.margin.top : it.margin.left);
            }
        }
    }

    // §9.6 step 15: a definite cross size is used; otherwise the lines' total, clamped.
    void determine_flex_container_used_cross_size() {
        if (inner_cross_) {
            container_cross_ = *inner_cross_ + pb_cross();
            return;
        }
        float total = gap_cross_ * float(lines_.size() > 0 ? lines_.size() - 1 : 0);
        for (auto& l : lines_) total += l.cross_size;
        float mn = row_ ? box_.min.y : box_.min.x, mx = row_ ? box_.max.y : box_.max.x;
        container_cross_ = clamp_size(total + pb_cross(), mn, mx);
        inner_cross_ = std::max(0.0f, container_cross_ - pb_cross());
    }

    // §9.6 step 16: align-content places the lines in the container's cross space.
    void align_all_flex_lines() {
        float used = gap_cross_ * float(lines_.size() > 0 ? lines_.size() - 1 : 0);
        for (auto& l : lines_) used += l.cross_size;
        float free = *inner_cross_ - used;
        float start = 0;
        if (lines_.size() > 1 || style_.wrap == FlexWrap::Wrap) {
            if (style_.align_content == Align::FlexEnd) start = free;
            else if (style_.align_content == Align::Center) start = free / 2;
        }
        float cursor = padding_border_cross_start() + start;
        for (auto& l : lines_) {
            l.cross_offset = cursor;
            cursor += l.cross_size + gap_cross_;
        }
    }

    void lay_out_flex_items_at_their_final_positions() {
        float max_main_extent = 0, max_cross_extent = 0;
        for (auto& line : lines_) {
            for (std::size_t i = line.begin; i < line.end; ++i) {
                auto& it = items_[i];
                Inputs child;
                child.mode = Mode::PerformLayout;
                child.parent_size = inner_known();
                main_of(child.known, row_) = it.target_main;
                cross_of(child.known, row_) = it.target_cross;
                main_of(child.available, row_) = AvailableSpace::definite(it.target_main);
                cross_of(child.available, row_) = AvailableSpace::definite(it.target_cross);
                Size s = compute_node(*it.node, child, rem_);
                float cross = line.cross_offset + it.cross_offset;
                it.node->bounds = row_ ? Bounds{{it.main_offset, cross}, s} : Bounds{{cross, it.main_offset}, s};
                float main_end = it.main_offset + width_of(s, row_, true) + (row_ ? it.margin.right : it.margin.bottom);
                float cross_end = cross + width_of(s, row_, false) + (row_ ? it.margin.bottom : it.margin.right);
                max_main_extent = std::max(max_main_extent, main_end);
                max_cross_extent = std::max(max_cross_extent, cross_end);
            }
        }
        float end_main = row_ ? box_.padding.right + box_.border.right : box_.padding.bottom + box_.border.bottom;
        float end_cross = row_ ? box_.padding.bottom + box_.border.bottom : box_.padding.right + box_.border.right;
        Size content = row_ ? Size{max_main_extent + end_main, max_cross_extent + end_cross}
                            : Size{max_cross_extent + end_cross, max_main_extent + end_main};
        Size own = container_size();
        node_.content_size = {std::max(content.width, own.width), std::max(content.height, own.height)};
    }

    // §4.1 Absolutely-Positioned Flex Children, against the padding box.
    void lay_out_absolutely_positioned_children() {
        Size own = container_size();
        Size cb{own.width - box_.border.left - box_.border.right, own.height - box_.border.top - box_.border.bottom};
        KnownSize cb_known{cb.width, cb.height};
        for (LayoutNode* child : node_.children) {
            const Style& s = *child->style;
            if (s.display == Display::None || s.position != Position::Absolute) continue;
            ResolvedBox b = resolve_box(s, cb_known, rem_);
            Edges<float> margin = resolve_edges(s.margin, rem_, cb.width);
            auto l = s.inset.left.resolve(rem_, cb.width), r = s.inset.right.resolve(rem_, cb.width);
            auto t = s.inset.top.resolve(rem_, cb.height), bo = s.inset.bottom.resolve(rem_, cb.height);
            KnownSize known = b.size;
            if (!known.x && l && r) known.x = cb.width - *l - *r - margin.left - margin.right;
            if (!known.y && t && bo) known.y = cb.height - *t - *bo - margin.top - margin.bottom;
            if (known.x) known.x = clamp_size(*known.x, b.min.x, b.max.x);
            if (known.y) known.y = clamp_size(*known.y, b.min.y, b.max.y);
            Inputs measure;
            measure.parent_size = cb_known;
            measure.known = known;
            measure.available = {AvailableSpace::definite(std::max(0.0f, cb.width - l.value_or(0) - r.value_or(0))),
                                 AvailableSpace::definite(std::max(0.0f, cb.height - t.value_or(0) - bo.value_or(0)))};
            Size measured = compute_node(*child, measure, rem_);
            Inputs final_in = measure;
            final_in.mode = Mode::PerformLayout;
            final_in.known = {clamp_size(measured.width, b.min.x, b.max.x), clamp_size(measured.height, b.min.y, b.max.y)};
            Size size = compute_node(*child, final_in, rem_);
            float x, y;
            float outer_w = size.width + margin.left + margin.right, outer_h = size.height + margin.top + margin.bottom;
            if (l) x = box_.border.left + *l + margin.left;
            else if (r) x = box_.border.left + cb.width - *r - size.width - margin.right;
            else x = static_position(true, outer_w, s) + margin.left;
            if (t) y = box_.border.top + *t + margin.top;
            else if (bo) y = box_.border.top + cb.height - *bo - size.height - margin.bottom;
            else y = static_position(false, outer_h, s) + margin.top;
            child->bounds = {{x, y}, size};
        }
    }

    float static_position(bool x_axis, float outer, const Style& child_style) const {
        float start = x_axis ? box_.padding.left + box_.border.left : box_.padding.top + box_.border.top;
        float inner = x_axis ? (row_ ? *inner_main_ : *inner_cross_) : (row_ ? *inner_cross_ : *inner_main_);
        float free = inner - outer;
        bool main_axis = x_axis == row_;
        if (main_axis) {
            switch (style_.justify_content) {
                case Justify::FlexEnd: return start + free;
                case Justify::Center:
                case Justify::SpaceAround:
                case Justify::SpaceEvenly: return start + free / 2;
                default: return start;
            }
        }
        Align a = child_style.align_self.value_or(style_.align_items);
        if (a == Align::FlexEnd) return start + free;
        if (a == Align::Center) return start + free / 2;
        return start;
    }

    Size container_size() const {
        return row_ ? Size{container_main_, container_cross_} : Size{container_cross_, container_main_};
    }
};

bool same_known(const KnownSize& a, const KnownSize& b) { return a.x == b.x && a.y == b.y; }

// Whether the node's own box depends on its parent's size (percentages of size and padding).
bool depends_on_parent_size(const Style& s) {
    auto f = [](const Length& l) { return l.kind == Length::Kind::Fraction; };
    return f(s.size.x) || f(s.size.y) || f(s.min_size.x) || f(s.min_size.y) || f(s.max_size.x) || f(s.max_size.y) ||
           f(s.padding.top) || f(s.padding.right) || f(s.padding.bottom) || f(s.padding.left);
}

Size compute_uncached(LayoutNode& node, Inputs in, float rem) {
    const Style& s = *node.style;
    ResolvedBox box = resolve_box(s, in.parent_size, rem);
    if (in.ignore_own_size) {
        if (in.ignore_along_x) {
            box.size.x.reset();
            box.min.x = box.pb_x();
            box.max.x = infinity;
        } else {
            box.size.y.reset();
            box.min.y = box.pb_y();
            box.max.y = infinity;
        }
        in.ignore_own_size = false;
    }
    if (!in.known.x && box.size.x) in.known.x = clamp_size(*box.size.x, box.min.x, box.max.x);
    if (!in.known.y && box.size.y) in.known.y = clamp_size(*box.size.y, box.min.y, box.max.y);

    if (node.children.empty()) {
        Size content{0, 0};
        if (node.measure && (!in.known.x || !in.known.y)) {
            KnownSize known_content;
            if (in.known.x) known_content.x = std::max(0.0f, *in.known.x - box.pb_x());
            if (in.known.y) known_content.y = std::max(0.0f, *in.known.y - box.pb_y());
            content = node.measure(known_content, {shrink_available(in.available.x, box.pb_x()),
                                                   shrink_available(in.available.y, box.pb_y())});
        }
        float w = in.known.x.value_or(clamp_size(content.width + box.pb_x(), box.min.x, box.max.x));
        float h = in.known.y.value_or(clamp_size(content.height + box.pb_y(), box.min.y, box.max.y));
        if (in.mode == Mode::PerformLayout) node.content_size = {w, h};
        return {w, h};
    }

    if (in.mode == Mode::ComputeSize && in.known.x && in.known.y) return {*in.known.x, *in.known.y};

    // An auto width under a definite available width is the fit-content width.
    if (!in.known.x && in.available.x.is_definite()) {
        Inputs probe = in;
        probe.mode = Mode::ComputeSize;
        probe.available.x = AvailableSpace::max_content();
        float width = compute_node(node, probe, rem).width;
        if (width > in.available.x.value) {
            probe.available.x = AvailableSpace::min_content();
            float min_width = compute_node(node, probe, rem).width;
            width = std::max(min_width, in.available.x.value);
        }
        in.known.x = clamp_size(width, box.min.x, box.max.x);
    }
    FlexAlgorithm algorithm(node, in, box, rem);
    return algorithm.lay_out_flex_container();
}

Size compute_node(LayoutNode& node, Inputs in, float rem) {
    // Where a size is fixed the space around it no longer matters; one form of the inputs lets the
    // cache answer the calls that differ only there.
    if (in.known.x) in.available.x = AvailableSpace::definite(*in.known.x);
    if (in.known.y) in.available.y = AvailableSpace::definite(*in.known.y);
    // Nothing reads the amount of a definite available height (heights are never fitted to the
    // room), only that it is definite.
    else if (in.available.y.is_definite()) in.available.y = AvailableSpace::definite(0);
    if (!depends_on_parent_size(*node.style)) in.parent_size = {};
    if (in.mode == Mode::ComputeSize) {
        for (std::uint8_t i = 0; i < node.cache_count; ++i) {
            const auto& e = node.cache[i];
            if (e.content_only == in.ignore_own_size && same_known(e.known, in.known) && e.available == in.available &&
                same_known(e.parent_size, in.parent_size))
                return e.size;
        }
    }
    Size size = compute_uncached(node, in, rem);
    if (in.mode == Mode::ComputeSize) {
        node.cache[node.cache_next] = {in.known, in.available, size, in.ignore_own_size, in.parent_size};
        node.cache_next = std::uint8_t((node.cache_next + 1) % node.cache.size());
        node.cache_count = std::uint8_t(std::min<std::size_t>(node.cache_count + 1u, node.cache.size()));
    }
    return size;
}

void clear_caches(LayoutNode& node) {
    node.cache_count = 0;
    node.cache_next = 0;
    for (LayoutNode* c : node.children) clear_caches(*c);
}

}  // namespace

void compute_layout(LayoutNode& root, Size viewport, float rem_size) {
    clear_caches(root);
    Inputs in;
    in.mode = Mode::PerformLayout;
    in.parent_size = {viewport.width, viewport.height};
    in.available = {AvailableSpace::definite(viewport.width), AvailableSpace::definite(viewport.height)};
    const Style& s = *root.style;
    ResolvedBox box = resolve_box(s, in.parent_size, rem_size);
    // The root fills the viewport's width unless it sets its own, like a block in a page.
    in.known.x = box.size.x ? clamp_size(*box.size.x, box.min.x, box.max.x) : clamp_size(viewport.width, box.min.x, box.max.x);
    if (box.size.y) in.known.y = clamp_size(*box.size.y, box.min.y, box.max.y);
    if (!in.known.y) {
        Inputs probe = in;
        probe.mode = Mode::ComputeSize;
        in.known.y = compute_node(root, probe, rem_size).height;
    }
    Size size = compute_node(root, in, rem_size);
    root.bounds = {{0, 0}, size};
}

}  // namespace gui
