// Images decoded once per file with scaled copies per size, and SVG icons rasterised and tinted.
#include <QCoreApplication>
#include <QImageReader>
#include <QSvgRenderer>

#include "core/jobs.h"
#include "core/paths.h"
#include "gui/qt/qt_backend.h"

namespace gui::qt {

namespace {

// Larger images are refused before anything is allocated for them.
constexpr int max_image_side = 16384;

QImage decode_file(const std::string& path) {
    QImage image;
    QImageReader reader(to_qstring(path));
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && size.width() <= max_image_side && size.height() <= max_image_side) image = reader.read();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

void ImageCache::decode_in_background(std::function<void()> on_loaded) {
    arrivals_ = std::make_shared<Arrivals>();
    arrivals_->on_loaded = std::move(on_loaded);
}

void ImageCache::take_arrivals() {
    if (!arrivals_) return;
    std::vector<std::pair<std::string, QImage>> arrived;
    {
        std::lock_guard lock(arrivals_->mutex);
        arrived.swap(arrivals_->images);
    }
    for (auto& [path, image] : arrived) {
        pending_.erase(path);
        originals_.insert_or_assign(path, std::move(image));
    }
}

bool ImageCache::ready(const std::string& path) {
    if (originals_.contains(path)) return true;
    if (!arrivals_) {
        original(path);
        return true;
    }
    take_arrivals();
    if (originals_.contains(path)) return true;
    if (pending_.insert(path).second) {
        ++decodes_;
        std::weak_ptr<Arrivals> weak = arrivals_;
        auto started = core::spawn_job([weak, path] {
            QImage image = decode_file(path);
            auto arrivals = weak.lock();
            if (!arrivals) return;
            {
                std::lock_guard lock(arrivals->mutex);
                arrivals->images.emplace_back(path, std::move(image));
            }
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [weak] {
                    if (auto a = weak.lock(); a && a->on_loaded) a->on_loaded();
                }, Qt::QueuedConnection);
        });
        // Without a thread the file is decoded here, once.
        if (!started) {
            pending_.erase(path);
            originals_.emplace(path, decode_file(path));
            return true;
        }
    }
    return false;
}

const QImage& ImageCache::original(const std::string& path) {
    auto it = originals_.find(path);
    if (it != originals_.end()) return it->second;
    if (arrivals_) {
        static const QImage none;
        return none;
    }
    ++decodes_;
    // A file that cannot be read is remembered as such: it is not decoded again every frame.
    return originals_.emplace(path, decode_file(path)).first->second;
}

const QImage& ImageCache::scaled(const std::string& path, QSize size, ObjectFit fit) {
    std::string key = path;
    key += '\0';
    key += std::to_string(size.width()) + "x" + std::to_string(size.height()) + ":" + std::to_string(int(fit));
    if (auto it = scaled_.find(key); it != scaled_.end()) return it->second;
    if (auto it = scaled_previous_.find(key); it != scaled_previous_.end()) {
        auto& moved = scaled_.emplace(key, std::move(it->second)).first->second;
        scaled_previous_.erase(it);
        return moved;
    }
    const QImage& source = original(path);
    QImage out;
    if (!source.isNull()) {
        ImagePlacement place =
            place_image({float(source.width()), float(source.height())}, {{0, 0}, {float(size.width()), float(size.height())}}, fit);
        QRect crop(int(std::lround(place.source.left())), int(std::lround(place.source.top())),
                   std::max(1, int(std::lround(place.source.size.width))),
                   std::max(1, int(std::lround(place.source.size.height))));
        QImage part = fit == ObjectFit::Cover ? source.copy(crop) : source;
        out = part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    ++scales_;
    return scaled_.emplace(std::move(key), std::move(out)).first->second;
}

void ImageCache::finish_frame() {
    scaled_previous_ = std::move(scaled_);
    scaled_.clear();
}

const QImage& SvgCache::render(const AssetSource* assets, const std::string& name, QSize size,
                               std::optional<Hsla> color) {
    std::string key = name + '\0' + std::to_string(size.width()) + "x" + std::to_string(size.height());
    if (color) {
        Rgba c = color->to_rgba();
        key += ':' + std::to_string(int(c.r * 255)) + ',' + std::to_string(int(c.g * 255)) + ',' +
               std::to_string(int(c.b * 255)) + ',' + std::to_string(int(c.a * 255));
    }
    if (auto it = images_.find(key); it != images_.end()) return it->second;
    QImage image;
    std::optional<std::string_view> bytes = assets ? assets->load(name) : std::nullopt;
    if (bytes) {
        QSvgRenderer svg(QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size())));
        if (svg.isValid()) {
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, true);
            svg.render(&p, QRectF(0, 0, size.width(), size.height()));
            if (color) {
                // Every painted pixel takes the one colour, keeping its coverage.
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(image.rect(), to_qcolor(*color));
            }
        }
    }
    if (images_.size() > 256) images_.clear();
    return images_.emplace(std::move(key), std::move(image)).first->second;
}

}  // namespace gui::qt
