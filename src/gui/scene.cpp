// Image placement for the object-fit modes, and where primitives can paint.
#include "gui/scene.h"

#include <algorithm>

namespace gui {

namespace {

// Antialiased edges, and shapes cached as images placed at whole device pixels, reach a little
// past their boxes.
constexpr float edge_reach = 2;

// Gathers the call operators of several lambdas in one object, so std::visit picks by overload
// resolution; the generic lambda in drawn_extent gets just the primitives that no exact overload
// takes.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace

std::optional<Bounds> drawn_extent(const Primitive& primitive) {
    return std::visit(
        Overloaded{
            [](const QuadPrimitive& q) -> std::optional<Bounds> { return q.bounds.grown(edge_reach); },
            [](const ShadowPrimitive& s) -> std::optional<Bounds> {
                const BoxShadow& sh = s.shadow;
                // A negative spread counts as 0, so it cannot shrink the extent. With offset {0,
                // 8}, blur 24 and no spread, the box moves 8 down and grows by 26, reaching 18
                // above the element and 34 below.
                float grow = std::max(0.0f, sh.spread_radius) + std::max(0.0f, sh.blur_radius);
                return s.bounds.offset(sh.offset).grown(grow + edge_reach);
            },
            [](const TextPrimitive& t) -> std::optional<Bounds> {
                // Glyphs reach past their line box: accents above, descenders and italics aside.
                float size = t.line.layout ? t.line.layout->font_size : 0;
                // Takes the larger of the two because glyphs can be taller than a tight line: font
                // size 20 in a line height of 16 reaches 22.
                float reach = std::max(size, t.line_height) + edge_reach;
                return Bounds{t.origin, {t.line.width(), t.line_height}}.grown(reach);
            },
            [](const ImagePrimitive& i) -> std::optional<Bounds> { return i.bounds.grown(edge_reach); },
            [](const SvgPrimitive& s) -> std::optional<Bounds> { return s.bounds.grown(edge_reach); },
            [](const PushOpacity& o) -> std::optional<Bounds> { return o.bounds.grown(edge_reach); },
            [](const auto&) -> std::optional<Bounds> { return std::nullopt; },
        },
        primitive);
}

ImagePlacement place_image(Size image, Bounds box, ObjectFit fit) {
    Bounds whole{{0, 0}, image};
    // Keeps zero sizes out of the divisions below, including Cover's division by scale.
    if (image.width <= 0 || image.height <= 0 || box.empty()) return {whole, box};
    float sx = box.size.width / image.width, sy = box.size.height / image.height;
    switch (fit) {
        case ObjectFit::Fill: return {whole, box};
        case ObjectFit::Contain: {
            // The smaller ratio fits both sides: a 200x100 image in a 100x100 box is drawn 100x50,
            // 25 below the top.
            float scale = std::min(sx, sy);
            Size drawn{image.width * scale, image.height * scale};
            Point origin{box.left() + (box.size.width - drawn.width) / 2, box.top() + (box.size.height - drawn.height) / 2};
            return {whole, {origin, drawn}};
        }
        case ObjectFit::Cover: {
            // The larger ratio leaves no gap: the same 200x100 image keeps scale 1 and shows its
            // middle 100x100, from x = 50.
            float scale = std::max(sx, sy);
            Size shown{box.size.width / scale, box.size.height / scale};
            Point origin{(image.width - shown.width) / 2, (image.height - shown.height) / 2};
            return {{origin, shown}, box};
        }
    }
    // Reached only when `fit` holds none of the enumerators; behaves as Fill.
    return {whole, box};
}

}  // namespace gui
