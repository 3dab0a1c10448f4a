// The Qt backend's own classes, shared by its files and by the framework's pixel tests. Only code in
// src/gui/qt/ and tests of it include this.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>
#include <unordered_map>

#include "gui/assets.h"
#include "gui/scene.h"
#include "gui/text.h"

class QFont;

namespace gui::qt {

QString to_qstring(std::string_view utf8);
std::string from_qstring(const QString& text);

// The families tried for a font, in order: the requested one, its stand-in on this system, then the
// Noto families that cover Latin, Thai and the CJK languages (the requested language's first).
QStringList font_families(const std::string& family);
QFont make_font(const Font& font, float size_px);

// Images decoded once per file, and scaled copies kept per target size and fit.
class ImageCache {
public:
    // From now on files are decoded on job threads, off the paint path; `on_loaded` runs on the UI
    // thread whenever a decoded image has arrived. Without this, files are decoded when first asked.
    void decode_in_background(std::function<void()> on_loaded);
    // Whether the file is decoded (or known to be unreadable). In the background mode the first
    // request starts the decoding and answers false.
    bool ready(const std::string& path);
    // The decoded image, or a null image when the file cannot be read (or is not decoded yet).
    const QImage& original(const std::string& path);
    // The part of the image that `fit` shows, scaled to `size` device pixels.
    const QImage& scaled(const std::string& path, QSize size, ObjectFit fit);
    std::size_t decoded_count() const { return decodes_; }
    std::size_t scaled_count() const { return scales_; }
    // Ends a frame: scaled copies not used in this frame or the last are dropped.
    void finish_frame();

private:
    struct Arrivals {
        std::mutex mutex;
        std::vector<std::pair<std::string, QImage>> images;
        std::function<void()> on_loaded;
    };
    void take_arrivals();

    std::shared_ptr<Arrivals> arrivals_;
    std::unordered_set<std::string> pending_;
    std::unordered_map<std::string, QImage> originals_;
    std::unordered_map<std::string, QImage> scaled_, scaled_previous_;
    std::size_t decodes_ = 0;
    std::size_t scales_ = 0;
};

// SVG assets rasterised once per size and colour.
class SvgCache {
public:
    const QImage& render(const AssetSource* assets, const std::string& name, QSize size,
                         std::optional<Hsla> color);

private:
    std::unordered_map<std::string, QImage> images_;
};

QColor to_qcolor(Hsla color);
// Through 8-bit channels, so that a colour Qt reports equals the rgba(0xRRGGBBAA) it was made from.
Hsla from_qcolor(const QColor& color);

// Draws a scene with QPainter onto `painter`, whose device is at `scale` device pixels per logical px.
class Renderer {
public:
    void render(const Scene& scene, QPainter& painter, const AssetSource* assets, float scale);
    ImageCache& images() { return images_; }

private:
    void paint_cached_quad(QPainter& p, const QuadPrimitive& q, float scale);

    ImageCache images_;
    SvgCache svgs_;
    std::unordered_map<std::string, QImage> quads_, quads_previous_;
};

// Renders a scene into a new image of its size (at scale 1 unless given).
QImage render_scene(const Scene& scene, const AssetSource* assets, float scale = 1);

}  // namespace gui::qt
