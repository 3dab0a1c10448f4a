// Draws a scene with QPainter: quads with per-side borders and per-corner radii, CSS linear
// gradients, shadows, shaped lines with their decorations, images, tinted SVGs, clips and group
// opacity.
#include <QLinearGradient>
#include <QPainterPath>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "gui/qt/qt_backend.h"
#include "gui/qt/qt_text_system.h"

namespace gui::qt {

// A component outside 0 to 1 is clamped to the nearest ordinary colour; fromRgbF answers an alpha
// out of range with an invalid colour.
QColor to_qcolor(Hsla color) {
    Rgba c = color.to_rgba();
    return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                            std::clamp(c.a, 0.0f, 1.0f));
}

// Packs eight bits a component as red, green, blue, alpha from the top byte down, so opaque red is
// 0xff0000ff. Finer steps than 1/255 are lost.
Hsla from_qcolor(const QColor& color) {
    QColor c = color.toRgb();
    return rgba(std::uint32_t(c.red()) << 24 | std::uint32_t(c.green()) << 16 | std::uint32_t(c.blue()) << 8 |
                std::uint32_t(c.alpha()));
}

namespace {

QRectF to_rect(Bounds b) { return {b.origin.x, b.origin.y, b.size.width, b.size.height}; }

// Walks the outline clockwise from the end of the top-left corner. arcTo takes the box of the full
// circle and counts angles anticlockwise from the right, hence the sweeps of -90. In a box 100
// wide at the origin, a top-right radius of 8 gives a circle box starting at x = 84 and an arc
// from (92, 0) to (100, 8). The radii are used as given, so they must fit the sides.
QPainterPath rounded_path(Bounds b, Corners<float> r) {
    QPainterPath path;
    QRectF rect = to_rect(b);
    if (r.top_left <= 0 && r.top_right <= 0 && r.bottom_right <= 0 && r.bottom_left <= 0) {
        path.addRect(rect);
        return path;
    }
    float x = b.left(), y = b.top(), w = b.size.width, h = b.size.height;
    path.moveTo(x + r.top_left, y);
    path.lineTo(x + w - r.top_right, y);
    if (r.top_right > 0) path.arcTo(x + w - 2 * r.top_right, y, 2 * r.top_right, 2 * r.top_right, 90, -90);
    path.lineTo(x + w, y + h - r.bottom_right);
    if (r.bottom_right > 0)
        path.arcTo(x + w - 2 * r.bottom_right, y + h - 2 * r.bottom_right, 2 * r.bottom_right, 2 * r.bottom_right, 0, -90);
    path.lineTo(x + r.bottom_left, y + h);
    if (r.bottom_left > 0) path.arcTo(x, y + h - 2 * r.bottom_left, 2 * r.bottom_left, 2 * r.bottom_left, 270, -90);
    path.lineTo(x, y + r.top_left);
    if (r.top_left > 0) path.arcTo(x, y, 2 * r.top_left, 2 * r.top_left, 180, -90);
    path.closeSubpath();
    return path;
}

// The gradient's ends are in the same coordinates as `b`, so the brush only suits a shape painted
// at those bounds.
QBrush brush_for(const Fill& fill, Bounds b) {
    if (const auto* c = std::get_if<Hsla>(&fill)) return QBrush(to_qcolor(*c));
    const auto& g = std::get<LinearGradient>(fill);
    // CSS: 0deg points up, angles turn clockwise; the gradient line passes through the centre and is
    // long enough that the corners reach the 0% and 100% stops.
    double a = g.angle_degrees * std::numbers::pi / 180.0;
    double dx = std::sin(a), dy = -std::cos(a);
    // At 90 degrees the line is as long as the box is wide; at 45 degrees in a 100 by 100 box it
    // is about 141, the diagonal.
    double len = std::abs(b.size.width * dx) + std::abs(b.size.height * dy);
    QPointF c(b.left() + b.size.width / 2.0, b.top() + b.size.height / 2.0);
    QLinearGradient lg(c - QPointF(dx, dy) * (len / 2), c + QPointF(dx, dy) * (len / 2));
    // QGradient ignores a stop outside 0 to 1, so a stop at 1.2 is moved to 1 to keep its colour.
    for (const auto& stop : g.stops) lg.setColorAt(std::clamp(double(stop.percentage), 0.0, 1.0), to_qcolor(stop.color));
    return QBrush(lg);
}

bool square(const Corners<float>& r) {
    return r.top_left <= 0 && r.top_right <= 0 && r.bottom_right <= 0 && r.bottom_left <= 0;
}

// Takes the cheapest of three routes the shape allows: plain rectangles, one rounded rectangle
// with a stroke, or general paths when radii or border widths differ. The background is always
// painted before the border.
void paint_quad(QPainter& p, const QuadPrimitive& q) {
    const auto& w = q.border_widths;
    if (square(q.corner_radii)) {
        // Rectangles need no paths: plain fills are much cheaper.
        QRectF r = to_rect(q.bounds);
        if (q.background) p.fillRect(r, brush_for(*q.background, q.bounds));
        if (q.border_color.a > 0) {
            QColor c = to_qcolor(q.border_color);
            if (w.top > 0) p.fillRect(QRectF(r.left(), r.top(), r.width(), w.top), c);
            if (w.bottom > 0) p.fillRect(QRectF(r.left(), r.bottom() - w.bottom, r.width(), w.bottom), c);
            // The sides fill only the height between the top and bottom borders, so a translucent
            // border is not painted twice in the corners: 40 high with borders of 2 leaves 36.
            float inner_h = float(r.height()) - w.top - w.bottom;
            if (w.left > 0 && inner_h > 0) p.fillRect(QRectF(r.left(), r.top() + w.top, w.left, inner_h), c);
            if (w.right > 0 && inner_h > 0) p.fillRect(QRectF(r.right() - w.right, r.top() + w.top, w.right, inner_h), c);
        }
        return;
    }
    const auto& r = q.corner_radii;
    bool uniform_radii = r.top_left == r.top_right && r.top_left == r.bottom_right && r.top_left == r.bottom_left;
    bool uniform_border = w.top == w.right && w.top == w.bottom && w.top == w.left;
    if (uniform_radii && uniform_border) {
        // Qt's rounded rectangles and thin strokes are far cheaper than general paths.
        QRectF rect = to_rect(q.bounds);
        p.save();
        if (q.background) {
            p.setPen(Qt::NoPen);
            p.setBrush(brush_for(*q.background, q.bounds));
            p.drawRoundedRect(rect, r.top_left, r.top_left);
        }
        if (w.top > 0 && q.border_color.a > 0) {
            // A stroke is centred on its path, so the path moves in by half the width to keep the
            // border inside the bounds. A border of 2 on a radius of 8 is drawn 1 further in with
            // radius 7, which puts its outer edge back at 8.
            float half = w.top / 2;
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(to_qcolor(q.border_color), w.top));
            float inner = std::max(0.0f, r.top_left - half);
            p.drawRoundedRect(rect.adjusted(half, half, -half, -half), inner, inner);
        }
        p.restore();
        return;
    }
    QPainterPath outer = rounded_path(q.bounds, q.corner_radii);
    p.setPen(Qt::NoPen);
    if (q.background) p.fillPath(outer, brush_for(*q.background, q.bounds));
    if ((w.top > 0 || w.right > 0 || w.bottom > 0 || w.left > 0) && q.border_color.a > 0) {
        // Borders wider than the box leave an inner size of 0, and the ring then covers the whole
        // shape.
        Bounds inner{{q.bounds.left() + w.left, q.bounds.top() + w.top},
                     {std::max(0.0f, q.bounds.size.width - w.left - w.right),
                      std::max(0.0f, q.bounds.size.height - w.top - w.bottom)}};
        Corners<float> r = q.corner_radii;
        // Each inner corner loses the wider of its two adjoining borders: radius 10 between widths
        // 2 and 4 leaves 6, and a border wider than the radius leaves a square corner.
        Corners<float> ir{std::max(0.0f, r.top_left - std::max(w.top, w.left)),
                          std::max(0.0f, r.top_right - std::max(w.top, w.right)),
                          std::max(0.0f, r.bottom_right - std::max(w.bottom, w.right)),
                          std::max(0.0f, r.bottom_left - std::max(w.bottom, w.left))};
        QPainterPath ring = outer;
        ring.addPath(rounded_path(inner, ir));
        // Both outlines run clockwise, so a winding fill would cover the inside as well; odd-even
        // leaves it open.
        ring.setFillRule(Qt::OddEvenFill);
        p.fillPath(ring, QBrush(to_qcolor(q.border_color)));
    }
}

// Stacks filled shapes of growing size, each with an equal share of the alpha, so the middle lies
// under all of them and the rim under one. Without a blur there is a single step at exactly the
// spread.
void paint_shadow(QPainter& p, const ShadowPrimitive& s) {
    const BoxShadow& sh = s.shadow;
    Bounds b = s.bounds.offset(sh.offset);
    float blur = std::max(0.0f, sh.blur_radius);
    int steps = std::max(1, int(std::ceil(blur / 2)));
    QColor color = to_qcolor(sh.color);
    float alpha = float(color.alphaF()) / float(steps);
    p.setPen(Qt::NoPen);
    // A blur drawn as rings of falling alpha around the spread shape: cheap and close enough.
    for (int i = 0; i < steps; ++i) {
        // Steps are centred in equal slices from half a blur inside the spread shape to half a
        // blur outside. A blur of 8 with no spread gives four steps that grow by -3, -1, 1 and 3.
        float grow = sh.spread_radius - blur / 2 + blur * (float(i) + 0.5f) / float(steps);
        Bounds g{{b.left() - grow, b.top() - grow}, {b.size.width + 2 * grow, b.size.height + 2 * grow}};
        // The inner steps can shrink a small shape to nothing.
        if (g.empty()) continue;
        Corners<float> r{std::max(0.0f, s.corner_radii.top_left + grow), std::max(0.0f, s.corner_radii.top_right + grow),
                         std::max(0.0f, s.corner_radii.bottom_right + grow),
                         std::max(0.0f, s.corner_radii.bottom_left + grow)};
        QColor c = color;
        c.setAlphaF(std::clamp(alpha, 0.0f, 1.0f));
        p.fillPath(rounded_path(g, r), c);
    }
}

// The part of the line's x, from its origin, that the painter can still draw into.
std::pair<float, float> drawable_span(QPainter& p, float origin_x) {
    // Both branches give the painter's logical coordinates. An unclipped device 800 pixels wide at
    // scale 2 spans 0 to 400, which for a line starting at 50 is -50 to 350.
    QRectF area = p.hasClipping() ? p.clipBoundingRect()
                                  : p.transform().inverted().mapRect(QRectF(0, 0, p.device()->width(), p.device()->height()));
    return {float(area.left()) - origin_x, float(area.right()) - origin_x};
}

// Draws the glyphs of a line shaped whole, or the pieces of a long one that can show, with their
// baselines on the line's.
void draw_glyphs(QPainter& p, const LineLayout& l, QPointF top_left, std::pair<float, float> span) {
    // A line without pieces carries its glyphs in `native`, which must come from the Qt text
    // system for this cast to hold; a null one draws nothing.
    if (l.pieces.empty()) {
        if (const auto* native = static_cast<const NativeLine*>(l.native.get()))
            for (const auto& g : native->glyph_runs) p.drawGlyphRun(top_left, g);
        return;
    }
    for (const LinePiece& piece : l.pieces) {
        const LineLayout& pl = *piece.layout;
        if (piece.x + pl.width < span.first || piece.x > span.second) continue;
        // A piece can have a smaller ascent than the whole line. With 12 for the line and 10 for
        // the piece it is drawn 2 lower, which puts both baselines at 12.
        draw_glyphs(p, pl, top_left + QPointF(piece.x, l.ascent - pl.ascent), span);
    }
}

// Paints in layers along the whole line: the backgrounds of all runs, then the glyphs, then the
// underlines and strikethroughs. A glyph that leans into the next run is thus not covered by that
// run's background.
void paint_text(QPainter& p, const TextPrimitive& t) {
    const ShapedLine& line = t.line;
    if (!line.layout) return;
    const LineLayout& l = *line.layout;
    // Splits the spare height evenly above and below: a line height of 20 with ascent 11 and
    // descent 4 puts the top 2.5 down and the baseline 13.5 down.
    float top = t.origin.y + (t.line_height - (l.ascent + l.descent)) / 2;
    float baseline = top + l.ascent;
    std::size_t at = 0;
    for (const auto& run : line.runs) {
        // Runs follow one another without gaps, and one that reaches past the text is cut at its
        // end.
        std::size_t end = std::min(line.len(), at + run.len);
        float x0 = t.origin.x + l.x_for_index(at), x1 = t.origin.x + l.x_for_index(end);
        if (run.background_color)
            p.fillRect(QRectF(x0, t.origin.y, x1 - x0, t.line_height), to_qcolor(*run.background_color));
        at = end;
    }
    const std::pair<float, float> span = drawable_span(p, t.origin.x);
    bool one_colour = true;
    for (const auto& run : line.runs)
        if (!(run.color == line.runs.front().color)) one_colour = false;
    // With a single colour the glyphs are drawn once, without a clip. A line without runs is drawn
    // in black.
    if (one_colour || line.runs.empty()) {
        p.setPen(line.runs.empty() ? QColor(Qt::black) : to_qcolor(line.runs.front().color));
        draw_glyphs(p, l, QPointF(t.origin.x, top), span);
    } else {
        // Each colour over the stretch of the line its run covers.
        at = 0;
        for (const auto& run : line.runs) {
            std::size_t end = std::min(line.len(), at + run.len);
            float x0 = l.x_for_index(at), x1 = l.x_for_index(end);
            at = end;
            if (x1 <= x0) continue;
            p.save();
            // Only the sides of this clip are meant to cut. It reaches a line height above and
            // below the line, so tall accents and deep descenders stay whole. A glyph that
            // straddles two runs is drawn in both and shows each colour on its own side.
            p.setClipRect(QRectF(t.origin.x + x0, t.origin.y - t.line_height, x1 - x0, 3 * t.line_height), Qt::IntersectClip);
            p.setPen(to_qcolor(run.color));
            // The span is narrowed to the run, so a long line draws only the pieces this colour
            // can show.
            draw_glyphs(p, l, QPointF(t.origin.x, top), {std::max(span.first, x0), std::min(span.second, x1)});
            p.restore();
        }
    }
    at = 0;
    for (const auto& run : line.runs) {
        std::size_t end = std::min(line.len(), at + run.len);
        float x0 = t.origin.x + l.x_for_index(at), x1 = t.origin.x + l.x_for_index(end);
        if (run.underline && x1 > x0) {
            const auto& u = *run.underline;
            // On a whole pixel, so that a thin underline stays crisp.
            float y = std::round(baseline + std::max(1.0f, l.descent / 3));
            if (u.wavy) {
                QPainterPath wave;
                float amplitude = std::max(1.0f, u.thickness), period = 4 * amplitude;
                wave.moveTo(x0, y);
                // A zigzag whose points lie a quarter period apart, alternately above and below y.
                // A thickness of 2 gives an amplitude of 2, a period of 8 and a point every 2; the
                // last one is cut at x1.
                for (float x = x0; x < x1; x += period / 4)
                    wave.lineTo(std::min(x + period / 4, x1), y + ((int((x - x0) / (period / 4)) % 2) ? amplitude : -amplitude));
                p.setPen(QPen(to_qcolor(u.color), u.thickness));
                p.setBrush(Qt::NoBrush);
                p.drawPath(wave);
            } else {
                p.fillRect(QRectF(x0, y, x1 - x0, u.thickness), to_qcolor(u.color));
            }
        }
        if (run.strikethrough && x1 > x0) {
            const auto& s = *run.strikethrough;
            // The bar sits at 0.3 of the ascent above the baseline, so it follows the size of the
            // font.
            p.fillRect(QRectF(x0, baseline - l.ascent * 0.3f, x1 - x0, s.thickness), to_qcolor(s.color));
        }
        at = end;
    }
}

// At least one pixel each way, since a QImage of size 0 is null and cannot be painted on. A side
// of 33 at scale 1.25 is 41.25 and becomes 41.
QSize device_size(Bounds b, float scale) {
    return {std::max(1, int(std::lround(b.size.width * scale))), std::max(1, int(std::lround(b.size.height * scale)))};
}

// Larger rounded quads are painted directly rather than kept as images.
constexpr float max_cached_quad_area = 1.5e6f;

// The key holds the quad's numbers bit for bit: formatting them as text cost more than drawing
// most of the quads it found.
void append_bits(std::vector<std::uint32_t>& out, float v) { out.push_back(std::bit_cast<std::uint32_t>(v)); }

void append_color(std::vector<std::uint32_t>& out, Hsla c) {
    for (float v : {c.h, c.s, c.l, c.a}) append_bits(out, v);
}

// Whether the primitive can change a pixel of one of the rectangles; clips always count.
bool touches(const Primitive& primitive, std::span<const Bounds> rects) {
    std::optional<Bounds> extent = drawn_extent(primitive);
    // Clips come in pairs of save and restore, so passing over one by its position could unbalance
    // the painter.
    if (!extent) return true;
    for (const Bounds& r : rects)
        if (extent->overlaps(r)) return true;
    return false;
}

}  // namespace

std::size_t Renderer::QuadKeyHash::operator()(const QuadKey& key) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t v : key.words) h = (h ^ v) * 1099511628211ull;
    // Folds the high half into the low one, so it still counts where only the low bits are used.
    return std::size_t(h ^ (h >> 32));
}

// Writes into the caller's key, whose storage is reused from quad to quad. The position is left
// out, so equal quads at different places share one image; whatever else changes the pixels must
// be in the key.
void Renderer::make_quad_key(const QuadPrimitive& q, QSize size, QuadKey& key) {
    auto& out = key.words;
    out.clear();
    out.push_back(std::uint32_t(size.width()));
    out.push_back(std::uint32_t(size.height()));
    const auto& r = q.corner_radii;
    const auto& w = q.border_widths;
    for (float v : {r.top_left, r.top_right, r.bottom_right, r.bottom_left, w.top, w.right, w.bottom, w.left})
        append_bits(out, v);
    append_color(out, q.border_color);
    // Size, radii, widths and border colour always take 14 words, and a quad without a background
    // ends there. A solid one adds the mark 1 and its colour, a gradient the mark 2, its angle and
    // five words a stop, so the kinds cannot be confused.
    if (!q.background) return;
    if (const auto* c = std::get_if<Hsla>(&*q.background)) {
        out.push_back(1);
        append_color(out, *c);
        return;
    }
    const auto& g = std::get<LinearGradient>(*q.background);
    out.push_back(2);
    append_bits(out, g.angle_degrees);
    for (const auto& stop : g.stops) {
        append_bits(out, stop.percentage);
        append_color(out, stop.color);
    }
}

// Square quads are cheap enough to draw directly. The area counts device pixels: 1000 by 600 is
// cached at scale 1, but at scale 2 it comes to 2.4 million and is not. Refusing empty bounds also
// keeps cached_quad from dividing by zero.
bool Renderer::is_cached(const QuadPrimitive& q, float scale) {
    return !square(q.corner_radii) && !q.bounds.empty() &&
           q.bounds.size.width * q.bounds.size.height * scale * scale <= max_cached_quad_area;
}

// Looks among this frame's images, then the last frame's, and draws a new one only if `rasterise`
// is set; null is returned only when it is not. Finding an image in the last frame's map moves it
// into this one, which is what keeps it alive.
const QImage* Renderer::cached_quad(const QuadPrimitive& q, QSize size, bool rasterise) {
    make_quad_key(q, size, scratch_key_);
    auto it = quads_.find(scratch_key_);
    if (it != quads_.end()) return &it->second;
    if (auto old = quads_previous_.find(scratch_key_); old != quads_previous_.end()) {
        // The node moves across with its key: no copy.
        auto node = quads_previous_.extract(old);
        return &quads_.insert(std::move(node)).position->second;
    }
    if (!rasterise) return nullptr;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Stretches the quad to fill the rounded pixel size exactly: 33 units on 41 pixels are scaled
    // by 41/33, not 1.25.
    painter.scale(double(size.width()) / q.bounds.size.width, double(size.height()) / q.bounds.size.height);
    QuadPrimitive at_origin = q;
    at_origin.bounds.origin = {0, 0};
    paint_quad(painter, at_origin);
    // The painter must finish before the image is moved into the map.
    painter.end();
    return &quads_.emplace(scratch_key_, std::move(image)).first->second;
}

void Renderer::paint_cached_quad(QPainter& p, const QuadPrimitive& q, float scale) {
    // Rounded shapes are costly to rasterise; most repeat from frame to frame, so each is drawn once
    // into an image and blitted at a whole device pixel afterwards.
    if (!is_cached(q, scale)) {
        paint_quad(p, q);
        return;
    }
    QSize size = device_size(q.bounds, scale);
    const QImage* image = cached_quad(q, size, true);
    // The base painter scales by `scale`, so the position is rounded in device pixels and divided
    // back. A left edge of 10.3 at scale 1.5 is pixel 15.45, drawn at 15, which is 10 in logical
    // units. The size comes from whole pixels too, so nothing is resampled.
    QRectF target(std::round(q.bounds.left() * scale) / scale, std::round(q.bounds.top() * scale) / scale,
                  size.width() / scale, size.height() / scale);
    p.drawImage(target, *image);
}

// Marks as used what a passed-over primitive would have drawn. A quad is not rasterised for this,
// but an image may be decoded or scaled. Other primitives have nothing here that expires by frame.
void Renderer::keep_cached(const Primitive& primitive, float scale) {
    if (const auto* q = std::get_if<QuadPrimitive>(&primitive)) {
        if (is_cached(*q, scale)) cached_quad(*q, device_size(q->bounds, scale), false);
    } else if (const auto* i = std::get_if<ImagePrimitive>(&primitive)) {
        scaled_image(*i, scale);
    }
}

// The pointer leads into the image cache and is to be used before finish_frame, which may drop
// images. An empty result means there is nothing to draw.
Renderer::ScaledImage Renderer::scaled_image(const ImagePrimitive& v, float scale) {
    if (v.bounds.empty()) return {};
    std::optional<QSize> size = images_.image_size(v.path);
    if (!size) return {};  // nothing while decoding: drawn when it arrives
    ImagePlacement place = place_image({float(size->width()), float(size->height())}, v.bounds, v.fit);
    const QImage& image = images_.scaled(v.path, device_size(place.destination, scale), v.fit);
    // The size stays known after the pixels are dropped, so there can still be no picture while it
    // is decoded again.
    if (image.isNull()) return {};
    return {&image, place.destination};
}

// Draws one frame in scene order. `base` must already scale logical units by `scale`; an empty
// `only` draws everything, otherwise primitives that touch none of its rectangles are passed over.
// An opacity group is painted into a layer of its own and blended as a whole when it ends. The
// caches move on by a frame at the end, so this is to be called once a frame.
void Renderer::render(const Scene& scene, QPainter& base, const AssetSource* assets, float scale,
                      std::span<const Bounds> only) {
    struct Layer {
        QImage image;
        std::unique_ptr<QPainter> painter;
        Bounds bounds;
        float opacity;
    };
    // Each layer has a slot of its own that never moves: its painter paints into its image, and a
    // QImage moved while painted would be destroyed under its painter.
    std::vector<std::unique_ptr<Layer>> layers;
    auto current = [&]() -> QPainter& { return layers.empty() ? base : *layers.back()->painter; };
    base.setRenderHint(QPainter::Antialiasing, true);
    base.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // Passing over what paints none of `only`: the depth of the group being passed over.
    int skipping = 0;
    for (const Primitive& prim : scene.primitives) {
        // A group passed over takes all its contents with it, its clips included. Nested groups
        // raise the depth, so the pop that brings it back to 0 belongs to the push that started it
        // and never reaches `layers`.
        if (skipping > 0 || (!only.empty() && !touches(prim, only))) {
            // Its cached shapes and images are kept as if drawn: a later frame draws them again.
            if (std::holds_alternative<PushOpacity>(prim)) ++skipping;
            else if (skipping > 0 && std::holds_alternative<PopOpacity>(prim)) --skipping;
            else keep_cached(prim, scale);
            continue;
        }
        // Fetched anew for each primitive, since a group's push or pop changes which painter is
        // current.
        QPainter& p = current();
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QuadPrimitive>) {
                    paint_cached_quad(p, v, scale);
                } else if constexpr (std::is_same_v<T, ShadowPrimitive>) {
                    paint_shadow(p, v);
                } else if constexpr (std::is_same_v<T, TextPrimitive>) {
                    paint_text(p, v);
                } else if constexpr (std::is_same_v<T, ImagePrimitive>) {
                    ScaledImage scaled = scaled_image(v, scale);
                    if (!scaled.image) return;
                    // The rounded clip is for this image alone and goes with the restore. It
                    // follows the element's bounds, while the picture fills its placed
                    // destination, which can differ.
                    p.save();
                    if (v.corner_radii.top_left > 0 || v.corner_radii.top_right > 0 ||
                        v.corner_radii.bottom_left > 0 || v.corner_radii.bottom_right > 0)
                        p.setClipPath(rounded_path(v.bounds, v.corner_radii), Qt::IntersectClip);
                    p.drawImage(to_rect(scaled.destination), *scaled.image);
                    p.restore();
                } else if constexpr (std::is_same_v<T, SvgPrimitive>) {
                    if (v.bounds.empty()) return;
                    const QImage& img = svgs_.render(assets, v.asset, device_size(v.bounds, scale), v.color);
                    if (!img.isNull()) p.drawImage(to_rect(v.bounds), img);
                } else if constexpr (std::is_same_v<T, PushClip>) {
                    // The matching PopClip restores this state, on the same painter as long as
                    // clips and groups are properly nested.
                    p.save();
                    const auto& r = v.corner_radii;
                    if (r.top_left > 0 || r.top_right > 0 || r.bottom_right > 0 || r.bottom_left > 0)
                        p.setClipPath(rounded_path(v.bounds, r), Qt::IntersectClip);
                    else
                        p.setClipRect(to_rect(v.bounds), Qt::IntersectClip);
                } else if constexpr (std::is_same_v<T, PopClip>) {
                    p.restore();
                } else if constexpr (std::is_same_v<T, PushOpacity>) {
                    Layer& layer = *layers.emplace_back(std::make_unique<Layer>());
                    layer.bounds = v.bounds;
                    layer.opacity = v.opacity;
                    // The layer covers only the group's bounds, at device resolution, so what
                    // falls outside them is cut off.
                    layer.image = QImage(device_size(v.bounds, scale), QImage::Format_ARGB32_Premultiplied);
                    layer.image.fill(Qt::transparent);
                    layer.painter = std::make_unique<QPainter>(&layer.image);
                    layer.painter->setRenderHint(QPainter::Antialiasing, true);
                    layer.painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
                    layer.painter->scale(scale, scale);
                    // Puts the group's top-left corner on the layer's first pixel: with bounds
                    // starting at 100 and scale 2, x = 110 lands on pixel 20.
                    layer.painter->translate(-v.bounds.left(), -v.bounds.top());
                } else if constexpr (std::is_same_v<T, PopOpacity>) {
                    if (layers.empty()) return;
                    std::unique_ptr<Layer> layer = std::move(layers.back());
                    layers.pop_back();
                    // The painter must finish before its image is drawn from. The layer is already
                    // off the stack, so current() below is the painter the group goes onto.
                    layer->painter->end();
                    QPainter& under = current();
                    under.save();
                    // Applied once to the finished group: at 0.5, two overlapping opaque shapes
                    // fade together and the lower one does not show through the upper.
                    under.setOpacity(under.opacity() * layer->opacity);
                    under.drawImage(to_rect(layer->bounds), layer->image);
                    under.restore();
                }
            },
            prim);
    }
    while (!layers.empty()) {  // an unbalanced scene still shows its content
        std::unique_ptr<Layer> layer = std::move(layers.back());
        layers.pop_back();
        layer->painter->end();
        current().drawImage(to_rect(layer->bounds), layer->image);
    }
    // Comes after all drawing, since it drops decoded pictures and may evict copies the frame
    // still pointed to.
    images_.finish_frame();
    // The images used in this frame become the ones to look back on. Those left in the old map
    // were not asked for during the frame and are freed, so an image lasts one full frame without
    // use.
    quads_previous_ = std::move(quads_);
    // A map that was moved from has no specified contents, so it is emptied explicitly.
    quads_.clear();
}

QImage render_scene(const Scene& scene, const AssetSource* assets, float scale) {
    // Even an empty scene gives an image of one pixel, which a painter can open.
    QImage image(device_size({{0, 0}, scene.size}, scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is returned.
        QPainter painter(&image);
        painter.scale(scale, scale);
        // Its caches start empty and go with it, so nothing is carried from one call to the next.
        Renderer renderer;
        renderer.render(scene, painter, assets, scale);
    }
    return image;
}

}  // namespace gui::qt
