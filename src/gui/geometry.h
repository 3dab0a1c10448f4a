// Points, sizes, bounds, per-side edges and per-corner radii in logical pixels of a window.
#pragma once

#include <algorithm>

namespace gui {

// Small value types for layout and hit testing, copied freely and owning nothing. `Bounds` stores
// an origin and a size and derives its right and bottom edges by addition, with y growing
// downward; its tests and combinations all work on those four edges. Sizes are not checked on
// construction, so a negative one can be stored, and `empty` reports it like a zero one. Equality
// is exact on the floats, with no tolerance.
struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point&, const Point&) = default;
    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
};

struct Size {
    float width = 0;
    float height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Bounds {
    Point origin;
    Size size;

    float left() const { return origin.x; }
    float top() const { return origin.y; }
    float right() const { return origin.x + size.width; }
    float bottom() const { return origin.y + size.height; }
    // Half open: a box at x 10 with width 5 holds 10 but not 15, so a point on the edge between
    // two adjoining boxes belongs to just one of them.
    bool contains(Point p) const { return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom(); }
    bool empty() const { return size.width <= 0 || size.height <= 0; }
    Bounds intersect(const Bounds& o) const {
        float l = std::max(left(), o.left()), t = std::max(top(), o.top());
        float r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        // Clamped because boxes that are apart give a negative span: x ranges 0 to 10 and 20 to 30
        // yield l = 20 and r = 10, hence width 0 instead of -10.
        return {{l, t}, {std::max(0.0f, r - l), std::max(0.0f, b - t)}};
    }
    Bounds offset(Point d) const { return {origin + d, size}; }
    // Larger by `by` on every side.
    Bounds grown(float by) const { return {{left() - by, top() - by}, {size.width + 2 * by, size.height + 2 * by}}; }
    // Whether the two share some area; a zero-sized box shares none.
    bool overlaps(const Bounds& o) const {
        return left() < o.right() && o.left() < right() && top() < o.bottom() && o.top() < bottom();
    }
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// The smallest box holding both; an empty box adds nothing.
inline Bounds unite(const Bounds& a, const Bounds& b) {
    // Tested before the edges are merged, since an empty box at 0,0 would otherwise stretch the
    // result to that corner. If both are empty the answer is `b`.
    if (a.empty()) return b;
    if (b.empty()) return a;
    float l = std::min(a.left(), b.left()), t = std::min(a.top(), b.top());
    float r = std::max(a.right(), b.right()), bo = std::max(a.bottom(), b.bottom());
    return {{l, t}, {r - l, bo - t}};
}

template <typename T>
struct Edges {
    // Declaration order is the order of brace initialisation: `{1, 2, 3, 4}` sets top, right,
    // bottom, left.
    T top{};
    T right{};
    T bottom{};
    T left{};
    static Edges all(T v) { return {v, v, v, v}; }
    friend bool operator==(const Edges&, const Edges&) = default;
};

template <typename T>
struct Corners {
    // Clockwise from the top left, which positional initialisers depend on.
    T top_left{};
    T top_right{};
    T bottom_right{};
    T bottom_left{};
    static Corners all(T v) { return {v, v, v, v}; }
    friend bool operator==(const Corners&, const Corners&) = default;
};

template <typename T>
struct Axes {
    T x{};
    T y{};
    friend bool operator==(const Axes&, const Axes&) = default;
};

}  // namespace gui
