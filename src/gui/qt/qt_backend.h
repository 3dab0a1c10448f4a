// The Qt backend's own classes, shared by its files and by the framework's pixel tests. Only code in
// src/gui/qt/ and tests of it include this.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// Decoded images cost 4 bytes a pixel: a 1920 × 1080 background is about 8 MB, its copy at the size of
// a city page a quarter of that. What the cache holds stays under this budget once a frame ends.
inline constexpr std::size_t default_image_budget = std::size_t(128) << 20;

// Images kept as copies at the size they are drawn, one per file, size and fit, under a byte budget. A
// file's full-size picture is decoded to make a copy and let go when the frame that made it ends, so a
// slideshow holds one copy per picture and decodes each picture once per size it is drawn at, however
// often it comes round. When a frame ends, what was used least recently is dropped first until the
// pixels fit the budget, never what that frame drew (a frame that needs more keeps it all until a later
// frame needs less). A copy is also dropped when a copy of nearly its size replaces it (the element was
// resized), and a decoded picture that no frame used in that frame or the one before.
class ImageCache {
public:
    explicit ImageCache(std::size_t budget_bytes = default_image_budget) : budget_(budget_bytes) {}
    // From now on files are decoded on job threads, off the paint path; `on_loaded` runs on the UI
    // thread whenever a decoded image has arrived. Without this, files are decoded when first asked.
    void decode_in_background(std::function<void()> on_loaded);
    // Whether the file's picture is decoded (or known to be unreadable). In the background mode the
    // first request starts the decoding and answers false.
    bool ready(const std::string& path);
    // The size of the file's image, known once it was decoded (and kept after its pixels are
    // dropped); nothing while it is decoding or when it cannot be read.
    std::optional<QSize> image_size(const std::string& path);
    // The decoded full-size picture, or a null image when the file cannot be read (or is not decoded
    // yet in the background mode).
    const QImage& original(const std::string& path);
    // The part of the image that `fit` shows, scaled to `size` device pixels; a null image when the
    // file cannot be read. In the background mode, while the picture is decoded for this size, the
    // copy of the file and fit drawn last stands in (the painter stretches it), or a null image.
    const QImage& scaled(const std::string& path, QSize size, ObjectFit fit);
    std::size_t decoded_count() const { return decodes_; }
    std::size_t scaled_count() const { return scales_; }
    // The pixels held now, decoded pictures and copies.
    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }
    bool holds_original(const std::string& path) const { return originals_.contains(path); }
    std::size_t copy_count() const { return copies_.size(); }
    // The files found unreadable, in the order they were found.
    const std::vector<std::string>& unreadable() const { return unreadable_; }
    // Ends a frame: lets go the pictures whose copies exist and those no longer drawn, then what was
    // used least recently until the pixels fit the budget.
    void finish_frame();

private:
    struct Entry {
        QImage image;
        std::uint64_t used = 0;  // the frame that used it last
        bool copied = false;     // a copy was made of it
    };
    struct Copy {
        QImage image;
        std::uint64_t used = 0;
        std::string path;
        ObjectFit fit = ObjectFit::Fill;
    };
    struct Arrivals {
        std::mutex mutex;
        std::vector<std::pair<std::string, QImage>> images;
        std::function<void()> on_loaded;
    };
    void take_arrivals();
    const QImage& store_original(const std::string& path, QImage image);
    const QImage& make_copy(const std::string& path, const std::string& key, QSize size, ObjectFit fit);
    const QImage& stand_in(const std::string& path, ObjectFit fit);
    void evict();

    std::size_t budget_;
    std::shared_ptr<Arrivals> arrivals_;
    std::unordered_set<std::string> pending_;
    std::unordered_map<std::string, Entry> originals_;
    std::unordered_map<std::string, Copy> copies_;
    std::unordered_map<std::string, QSize> sizes_;  // invalid for a file that cannot be read
    std::vector<std::string> unreadable_;
    std::uint64_t frame_ = 1;
    std::size_t bytes_ = 0;
    std::size_t decodes_ = 0;
    std::size_t scales_ = 0;
};

// SVG assets rasterised once per size and colour.
class SvgCache {
public:
    const QImage& render(const AssetSource* assets, const std::string& name, QSize size,
                         std::optional<Hsla> color);
    // The assets that were missing or not valid SVG, in the order they were found.
    const std::vector<std::string>& failed() const { return failed_; }

private:
    std::unordered_map<std::string, QImage> images_;
    std::vector<std::string> failed_;
};

// Says on stderr, in debug builds and once per process for each name, that an image or an asset
// could not be drawn: the program keeps no log, and a picture that silently stays blank is hard to
// notice.
void report_unloadable(std::string_view what, const std::string& name);

QColor to_qcolor(Hsla color);
// Through 8-bit channels, so that a colour Qt reports equals the rgba(0xRRGGBBAA) it was made from.
Hsla from_qcolor(const QColor& color);

// Draws a scene with QPainter onto `painter`, whose device is at `scale` device pixels per logical px.
class Renderer {
public:
    // With `only`, what paints none of those rectangles is passed over; the painter then clips to
    // them, so that their pixels come out as a whole render would paint them.
    void render(const Scene& scene, QPainter& painter, const AssetSource* assets, float scale,
                std::span<const Bounds> only = {});
    ImageCache& images() { return images_; }
    const SvgCache& svgs() const { return svgs_; }

private:
    // A rounded quad's look at one device size, as raw bits.
    struct QuadKey {
        std::vector<std::uint32_t> words;
        friend bool operator==(const QuadKey&, const QuadKey&) = default;
    };
    struct QuadKeyHash {
        std::size_t operator()(const QuadKey& key) const;
    };
    static void make_quad_key(const QuadPrimitive& q, QSize size, QuadKey& key);
    static bool is_cached(const QuadPrimitive& q, float scale);
    // The quad's cached image, made when `rasterise` says so; null when it is not cached.
    const QImage* cached_quad(const QuadPrimitive& q, QSize size, bool rasterise);
    void paint_cached_quad(QPainter& p, const QuadPrimitive& q, float scale);
    // Keeps what a primitive that is not drawn this frame has in the caches, as drawing it would.
    void keep_cached(const Primitive& primitive, float scale);
    // The image's copy at the size it is drawn, and where it goes; none while the file is decoding or
    // when it cannot be read.
    struct ScaledImage {
        const QImage* image = nullptr;
        Bounds destination;
    };
    ScaledImage scaled_image(const ImagePrimitive& image, float scale);

    ImageCache images_;
    SvgCache svgs_;
    std::unordered_map<QuadKey, QImage, QuadKeyHash> quads_, quads_previous_;
    QuadKey scratch_key_;  // reused, so that looking a quad up allocates nothing
};

// Renders a scene into a new image of its size (at scale 1 unless given).
QImage render_scene(const Scene& scene, const AssetSource* assets, float scale = 1);

}  // namespace gui::qt
