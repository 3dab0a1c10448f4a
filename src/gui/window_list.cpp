// Uniform lists in the frame pipeline: when a list is placed its size is known, and with its row
// pitch its scroll offset too, so only the rows that show are built, expanded and laid out, in a
// column of their own that puts them where the whole list's column would.
#include <algorithm>
#include <cmath>

#include "gui/box_model.h"
#include "gui/window.h"

namespace gui {

namespace {

// Rows with no height still take a pixel each, so that a list of them has a finite number in view.
constexpr float min_row_pitch = 1;

// The list's own style for a column of just its rows: its padding, borders, gap and alignment at
// its width, its height left to the rows.
Style column_of(const Style& list, float width) {
    Style s = list;
    s.size = {px(width), auto_length()};
    s.min_size = {};
    s.max_size = {};
    s.margin = Edges<Length>::all(px(0));
    s.overflow = {Overflow::Visible, Overflow::Visible};
    s.position = Position::Relative;
    return s;
}

// Where a list's rows go in its border box: the first row's top, the gap between rows, and what
// follows the last.
struct RowSpacing {
    float lead = 0;
    float gap = 0;
    float trail = 0;
};

// The part of the list's rows that shows, widened by the margin rows.
struct RowRange {
    std::size_t first = 0;
    std::size_t last = 0;
};

RowRange rows_in_view(float offset, float height, const RowSpacing& spacing, float pitch, std::size_t count) {
    float from = std::floor((offset - spacing.lead) / pitch);
    float to = std::ceil((offset + height - spacing.lead) / pitch);
    auto clamp = [&](float row) { return std::size_t(std::clamp(row, 0.0f, float(count))); };
    std::size_t first = clamp(from), last = clamp(to);
    return {first > list_margin_rows ? first - list_margin_rows : 0,
            std::min(count, last + list_margin_rows)};
}

}  // namespace

Point Window::place_list(Node& list) {
    const std::size_t count = list.list_rows->count;
    const Bounds content = content_box(list, list.style, rem_size_, viewport_size().width);
    RowSpacing spacing{content.top() - list.bounds.top(),
                       list.style.gap.y.resolve(rem_size_, std::nullopt).value_or(0),
                       list.bounds.bottom() - content.bottom()};
    float pitch = scroll_.row_pitch(list.key);
    if (count > 0 && pitch <= 0) {
        // A list not seen before: its first row tells the pitch, and the frame is built again.
        scroll_.set_row_pitch(list.key, std::max(min_row_pitch, build_list_rows(list, 0, 1, spacing.gap, 0)));
        another_pass_ = true;
        return {};
    }
    float extent = spacing.lead + spacing.trail + (count > 0 ? float(count) * pitch - spacing.gap : 0);
    list.layout.content_size = {list.bounds.size.width, std::max(extent, list.bounds.size.height)};
    Point offset = scroll_.place(list);
    if (count == 0) return offset;
    RowRange range = rows_in_view(offset.y, list.bounds.size.height, spacing, pitch, count);
    float measured =
        std::max(min_row_pitch, build_list_rows(list, range.first, range.last, spacing.gap, pitch));
    if (measured != pitch) {
        // The rows changed their height (another font, another rem): the frame is built again.
        scroll_.set_row_pitch(list.key, measured);
        another_pass_ = true;
    }
    return offset;
}

// Builds rows first to last - 1 as the list's children and lays them out; answers the pitch the
// first of them measures (`pitch` when there is none).
float Window::build_list_rows(Node& list, std::size_t first, std::size_t last, float gap, float pitch) {
    list.children.clear();
    std::vector<AnyElement> built;
    if (first < last) built = list.list_rows->build(first, last, *this, app_);
    for (std::size_t i = 0; i < built.size(); ++i) {
        std::unique_ptr<Node> row = std::move(built[i]).take_node();
        if (!row) continue;
        expand(*row, &list, FrameTree::child_key(list.key, list.key, *row, first + i), list.key,
               list.text_style);
        list.children.push_back(std::move(row));
    }
    // Laid out as the list's column lays out its children, then moved down to their rows.
    Style column = column_of(list.style, list.bounds.size.width);
    LayoutNode root;
    root.style = &column;
    for (auto& row : list.children)
        root.children.push_back(&row->layout);
    compute_layout(root, list.bounds.size, rem_size_);
    for (auto& row : list.children)
        row->layout.bounds.origin.y += float(first) * pitch;
    return list.children.empty() ? pitch : list.children.front()->layout.bounds.size.height + gap;
}

}  // namespace gui
