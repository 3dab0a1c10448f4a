// HSLA ↔ RGBA conversion.
#include "gui/color.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {
// Gives one channel for hue `t`, which the caller shifts by a third of a turn for red and blue;
// wrapping once is enough for hues in 0..1.
float hue_to_rgb(float p, float q, float t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0f / 6) return p + (q - p) * 6 * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}
}  // namespace

Rgba Hsla::to_rgba() const {
    if (s == 0) return {l, l, l, a};
    // `q` is the largest channel and `p` the smallest; their mean is `l`.
    float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    float p = 2 * l - q;
    return {hue_to_rgb(p, q, h + 1.0f / 3), hue_to_rgb(p, q, h), hue_to_rgb(p, q, h - 1.0f / 3), a};
}

Hsla Hsla::from_rgba(Rgba c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    float l = (mx + mn) / 2;
    // Greys leave here, since `d` would be a zero divisor below.
    if (mx == mn) return {0, 0, l, c.a};
    float d = mx - mn;
    float s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
    float h;
    // `h` counts sixths of a turn; the 6 keeps it from going negative: (1, 0, 0.5) gives -0.5 + 6
    // = 5.5, returned as about 0.917.
    if (mx == c.r)
        h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    else if (mx == c.g)
        h = (c.b - c.r) / d + 2;
    else
        h = (c.r - c.g) / d + 4;
    return {h / 6, s, l, c.a};
}

Hsla rgb(std::uint32_t hex) {
    return Hsla::from_rgba({((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f, 1.0f});
}

// 0xFF000080 becomes red with alpha 128 / 255, about 0.5.
Hsla rgba(std::uint32_t hex) {
    return Hsla::from_rgba({((hex >> 24) & 0xFF) / 255.0f, ((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f,
                            (hex & 0xFF) / 255.0f});
}

}  // namespace gui
