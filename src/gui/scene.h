// A painted frame as a list of primitives in paint order, which the platform draws.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/color.h"
#include "gui/geometry.h"
#include "gui/style.h"
#include "gui/text.h"

namespace gui {

enum class ObjectFit : unsigned char { Fill, Contain, Cover };

struct QuadPrimitive {
    Bounds bounds;
    std::optional<Fill> background;
    Edges<float> border_widths;
    Hsla border_color;
    Corners<float> corner_radii;
};

struct ShadowPrimitive {
    Bounds bounds;  // of the element casting it
    Corners<float> corner_radii;
    BoxShadow shadow;
};

struct TextPrimitive {
    Point origin;  // top left of the line box
    float line_height = 0;
    ShapedLine line;
};

struct ImagePrimitive {
    Bounds bounds;
    std::string path;  // UTF-8
    ObjectFit fit = ObjectFit::Fill;
    Corners<float> corner_radii;
};

struct SvgPrimitive {
    Bounds bounds;
    std::string asset;  // name in the app's asset source
    std::optional<Hsla> color;  // every painted pixel takes this colour, keeping its alpha
};

struct PushClip {
    Bounds bounds;
    Corners<float> corner_radii;
};
struct PopClip {};

// Everything between a push and its pop is composed as one group drawn at `opacity`.
struct PushOpacity {
    Bounds bounds;
    float opacity = 1;
};
struct PopOpacity {};

using Primitive = std::variant<QuadPrimitive, ShadowPrimitive, TextPrimitive, ImagePrimitive, SvgPrimitive,
                               PushClip, PopClip, PushOpacity, PopOpacity>;

// What a frame changed against the frame shown before it: everything, or the rectangles (rows of
// whole logical pixels across the window, none when nothing changed) outside which the new frame's
// pixels are the old ones.
struct Damage {
    bool everything = true;
    std::vector<Bounds> rects;
    bool none() const { return !everything && rects.empty(); }
};

class Scene {
public:
    std::vector<Primitive> primitives;
    Size size;
    float scale_factor = 1;
    Damage damage;
    void clear() {
        primitives.clear();
        damage = {};
    }
};

// Where a primitive can change pixels, before its clips: its box, grown by what antialiasing,
// whole-pixel placement, glyphs reaching past their line and blurs add. Clips and the end of a
// group change none themselves; a group's start stands for the whole group.
std::optional<Bounds> drawn_extent(const Primitive& primitive);

// Where an image of `image` pixels goes inside `box` for a fit: the part of the image drawn and the
// rectangle it is drawn into (in the box's coordinates).
struct ImagePlacement {
    Bounds source;
    Bounds destination;
};
ImagePlacement place_image(Size image, Bounds box, ObjectFit fit);

}  // namespace gui
