// Damage tracking by matching the pieces of two frames in order.
#include "gui/damage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "gui/hash.h"

namespace gui {

namespace {

// Feeds the numbers and texts a primitive is drawn from into one hash.
struct Hasher {
    std::uint64_t h = 0;
    Hasher& add(std::uint64_t v) {
        h = hash_mix(h, v);
        return *this;
    }
    Hasher& add(float v) { return add(std::uint64_t(std::bit_cast<std::uint32_t>(v))); }
    Hasher& add(bool v) { return add(std::uint64_t(v ? 1 : 2)); }
    Hasher& add(std::string_view s) { return add(std::uint64_t(s.size())).add(hash_text(s)); }
    Hasher& add(Point p) { return add(p.x).add(p.y); }
    Hasher& add(const Bounds& b) { return add(b.origin).add(b.size.width).add(b.size.height); }
    Hasher& add(Hsla c) { return add(c.h).add(c.s).add(c.l).add(c.a); }
    Hasher& add(const Corners<float>& c) {
        return add(c.top_left).add(c.top_right).add(c.bottom_right).add(c.bottom_left);
    }
    Hasher& add(const Edges<float>& e) { return add(e.top).add(e.right).add(e.bottom).add(e.left); }
    template <typename T>
    Hasher& add(const std::optional<T>& v) {
        if (!v) return add(std::uint64_t(0));
        return add(std::uint64_t(1)).add(*v);
    }
    Hasher& add(const Fill& f) {
        if (const auto* c = std::get_if<Hsla>(&f)) return add(std::uint64_t(1)).add(*c);
        const auto& g = std::get<LinearGradient>(f);
        add(std::uint64_t(2)).add(g.angle_degrees);
        for (const auto& stop : g.stops)
            add(stop.color).add(stop.percentage);
        return *this;
    }
    Hasher& add(const UnderlineStyle& u) { return add(u.color).add(u.thickness).add(u.wavy); }
    Hasher& add(const StrikethroughStyle& s) { return add(s.color).add(s.thickness); }
    Hasher& add(const TextRun& r) {
        add(std::uint64_t(r.len))
            .add(std::string_view(r.font.family))
            .add(r.font.weight.value)
            .add(r.font.italic);
        return add(r.color).add(r.background_color).add(r.underline).add(r.strikethrough);
    }
    Hasher& add(const ShapedLine& line) {
        add(std::string_view(line.text));
        if (line.layout) add(line.layout->font_size).add(line.layout->width);
        for (const auto& run : line.runs)
            add(run);
        return *this;
    }
};

// What a primitive is drawn from, so that two primitives with one hash paint the same pixels.
std::uint64_t look_of(const Primitive& primitive) {
    Hasher k;
    k.add(std::uint64_t(primitive.index() + 1));
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QuadPrimitive>) {
                k.add(v.bounds)
                    .add(v.background)
                    .add(v.border_widths)
                    .add(v.border_color)
                    .add(v.corner_radii);
            } else if constexpr (std::is_same_v<T, ShadowPrimitive>) {
                k.add(v.bounds).add(v.corner_radii).add(v.shadow.color).add(v.shadow.offset);
                k.add(v.shadow.blur_radius).add(v.shadow.spread_radius);
            } else if constexpr (std::is_same_v<T, TextPrimitive>) {
                k.add(v.origin).add(v.line_height).add(v.line);
            } else if constexpr (std::is_same_v<T, ImagePrimitive>) {
                k.add(v.bounds).add(std::string_view(v.path)).add(std::uint64_t(v.fit)).add(v.corner_radii);
            } else if constexpr (std::is_same_v<T, SvgPrimitive>) {
                k.add(v.bounds).add(std::string_view(v.asset)).add(v.color);
            } else if constexpr (std::is_same_v<T, PushClip>) {
                k.add(v.bounds).add(v.corner_radii);
            } else if constexpr (std::is_same_v<T, PushOpacity>) {
                k.add(v.bounds).add(v.opacity);
            }
        },
        primitive);
    return k.h;
}

struct Clip {
    Bounds bounds;       // what the clips let through, grown by a pixel for their own antialiasing
    std::uint64_t look;  // the clips themselves
};

// Reads the primitives from `i` until the end, or until the end of the group being read; each
// drawing primitive, and each group as a whole, becomes a piece in `out` when there is one, and what
// was read is mixed into `look`. Answers where reading stopped.
std::size_t read(const std::vector<Primitive>& primitives, std::size_t i, std::vector<Clip>& clips,
                 std::vector<DamageTracker::Piece>* out, std::uint64_t& look) {
    auto add_piece = [&](std::uint64_t piece_look, Bounds extent) {
        Bounds shown = extent.intersect(clips.back().bounds);
        if (out && !shown.empty()) out->push_back({hash_mix(clips.back().look, piece_look), shown});
        look = hash_mix(look, piece_look);
    };
    while (i < primitives.size()) {
        const Primitive& p = primitives[i];
        if (std::holds_alternative<PopOpacity>(p)) return i + 1;
        if (const auto* c = std::get_if<PushClip>(&p)) {
            std::uint64_t clip_look = look_of(p);
            clips.push_back(
                {clips.back().bounds.intersect(c->bounds.grown(1)), hash_mix(clips.back().look, clip_look)});
            look = hash_mix(look, clip_look);
            ++i;
        } else if (std::holds_alternative<PopClip>(p)) {
            if (clips.size() > 1) clips.pop_back();
            look = hash_mix(look, 0x9090);
            ++i;
        } else if (std::holds_alternative<PushOpacity>(p)) {
            std::uint64_t inner = look_of(p);
            std::size_t depth = clips.size();
            i = read(primitives, i + 1, clips, nullptr, inner);
            clips.resize(depth);
            add_piece(inner, *drawn_extent(p));
        } else {
            add_piece(look_of(p), drawn_extent(p).value_or(Bounds{}));
            ++i;
        }
    }
    return i;
}

using Trace = std::vector<std::vector<int>>;

// Follows the edits of a shortest edit script back from (x, y) = (n, m), marking the runs of equal
// pieces between them as kept; `trace` holds the furthest reach of each diagonal before each edit.
void mark_kept(const Trace& trace, int x, int y, int offset, std::vector<char>& a_kept,
               std::vector<char>& b_kept) {
    for (int e = int(trace.size()) - 1; e >= 0; --e) {
        const std::vector<int>& v = trace[std::size_t(e)];
        int k = x - y;
        bool came_down = k == -e || (k != e && v[k - 1 + offset] < v[k + 1 + offset]);
        int prev_k = came_down ? k + 1 : k - 1;
        int prev_x = v[prev_k + offset], prev_y = prev_x - prev_k;
        while (x > prev_x && y > prev_y) {
            --x, --y;
            a_kept[std::size_t(x)] = b_kept[std::size_t(y)] = 1;
        }
        x = prev_x;
        y = prev_y;
    }
}

// Marks the pieces of `a` and `b` that an order-keeping match of the two keeps, by Myers' algorithm
// (the shortest edit script); false when the match needs more than `max_edits` edits.
bool match_in_order(std::span<const DamageTracker::Piece> a, std::span<const DamageTracker::Piece> b,
                    std::vector<char>& a_kept, std::vector<char>& b_kept, int max_edits) {
    const int n = int(a.size()), m = int(b.size());
    const int limit = std::min(max_edits, n + m);
    const int offset = limit + 1;
    std::vector<int> v(std::size_t(2 * limit + 3), 0);
    Trace trace;
    for (int d = 0; d <= limit; ++d) {
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            bool down = k == -d || (k != d && v[k - 1 + offset] < v[k + 1 + offset]);
            int x = down ? v[k + 1 + offset] : v[k - 1 + offset] + 1;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y])
                ++x, ++y;
            v[k + offset] = x;
            if (x < n || y < m) continue;
            mark_kept(trace, n, m, offset, a_kept, b_kept);
            return true;
        }
    }
    return false;
}

// The rows of whole pixels that a piece can change, across the whole window. Painting the rows
// whole keeps every span of every shape starting where a whole-window paint starts it: Qt steps a
// gradient along its span, and a span cut short on the left comes out a shade apart.
struct Rows {
    float top, bottom;
};

Rows rows_of(const Bounds& b) {
    return {std::floor(b.top()), std::ceil(b.bottom())};
}

// The rows joined where they overlap or touch, in order from the top.
std::vector<Rows> merged(std::vector<Rows> rows) {
    std::sort(rows.begin(), rows.end(), [](const Rows& a, const Rows& b) { return a.top < b.top; });
    std::vector<Rows> out;
    for (const Rows& r : rows) {
        if (!out.empty() && r.top <= out.back().bottom)
            out.back().bottom = std::max(out.back().bottom, r.bottom);
        else
            out.push_back(r);
    }
    return out;
}

}  // namespace

std::vector<DamageTracker::Piece> DamageTracker::pieces_of(const Scene& scene) {
    std::vector<Piece> out;
    out.reserve(scene.primitives.size());
    std::vector<Clip> clips{{Bounds{{0, 0}, scene.size}, 0}};
    std::uint64_t look = 0;
    for (std::size_t i = 0; i < scene.primitives.size();)
        i = read(scene.primitives, i, clips, &out, look);
    return out;
}

Damage DamageTracker::track(const Scene& scene, bool whole) {
    std::vector<Piece> pieces = pieces_of(scene);
    std::vector<Piece> before = std::exchange(previous_, std::move(pieces));
    bool known = std::exchange(known_, true);
    if (whole || !known) return {};
    const std::vector<Piece>& now = previous_;
    // What both frames begin and end with is kept as it is; the rest is matched in order.
    std::size_t head = 0;
    while (head < before.size() && head < now.size() && before[head] == now[head])
        ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < now.size() - head &&
           before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    std::span<const Piece> old_middle(before.data() + head, before.size() - head - tail);
    std::span<const Piece> new_middle(now.data() + head, now.size() - head - tail);
    std::vector<char> old_kept(old_middle.size(), 0), new_kept(new_middle.size(), 0);
    if (!match_in_order(old_middle, new_middle, old_kept, new_kept, max_damage_edits)) return {};
    std::vector<Rows> rows;
    for (std::size_t i = 0; i < old_middle.size(); ++i)
        if (!old_kept[i]) rows.push_back(rows_of(old_middle[i].extent));
    for (std::size_t i = 0; i < new_middle.size(); ++i)
        if (!new_kept[i]) rows.push_back(rows_of(new_middle[i].extent));
    Damage damage{false, {}};
    float height = 0;
    for (const Rows& r : merged(std::move(rows))) {
        damage.rects.push_back({{0, r.top}, {std::ceil(scene.size.width), r.bottom - r.top}});
        height += r.bottom - r.top;
    }
    if (height > max_damage_share * scene.size.height) return {};
    return damage;
}

}  // namespace gui
