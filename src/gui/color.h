// Colours as the framework holds them (hue, saturation, lightness, alpha, each 0..1), and fills.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace gui {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // 0..1
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Hsla {
    float h = 0, s = 0, l = 0, a = 0;  // 0..1
    Rgba to_rgba() const;
    static Hsla from_rgba(Rgba c);
    Hsla with_alpha(float alpha) const { return {h, s, l, alpha}; }
    bool is_transparent() const { return a <= 0; }
    friend bool operator==(const Hsla&, const Hsla&) = default;
};

// 0x00RRGGBB, opaque; the top byte is ignored.
Hsla rgb(std::uint32_t hex);
// 0xRRGGBBAA.
Hsla rgba(std::uint32_t hex);
inline Hsla black() { return {0, 0, 0, 1}; }
inline Hsla white() { return {0, 0, 1, 1}; }
inline Hsla transparent_black() { return {0, 0, 0, 0}; }

struct ColorStop {
    Hsla color;
    float percentage = 0;  // 0..1 along the gradient line
    friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

// A CSS linear gradient: 0 degrees points up and angles turn clockwise.
struct LinearGradient {
    float angle_degrees = 180;
    std::vector<ColorStop> stops;
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

inline LinearGradient linear_gradient(float angle_degrees, ColorStop from, ColorStop to) {
    return {angle_degrees, {from, to}};
}
inline ColorStop color_stop(Hsla color, float percentage) { return {color, percentage}; }

using Fill = std::variant<Hsla, LinearGradient>;

}  // namespace gui
