// Images kept as copies at the size they are drawn, decoded from a bounded read of their file, and SVG
// icons rasterised and tinted.
#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>

#include "core/jobs.h"
#include "core/paths.h"
#include "gui/qt/qt_backend.h"
#include "platform/fs.h"

namespace gui::qt {

namespace {

// Larger images are refused before anything is allocated for them.
constexpr int max_image_side = 16384;
// Far above the largest image the launcher stores (16 MiB); a file past it is not read.
constexpr std::size_t max_image_file = std::size_t(64) << 20;
// A copy of at least this share of another's width and height, of the same file and fit, replaces it.
constexpr double replacing_share = 0.8;

// Only a plain file is read, and only up to its bound: a pipe planted where an image was would block
// the decoding for ever, a device read without end.
QImage decode_file(const std::string& path) {
    QImage image;
    const auto bytes = platform::read_plain_file(core::path_from_utf8(path), max_image_file + 1, platform::Links::follow);
    if (!bytes || bytes->size() > max_image_file) return image;
    QByteArray data = QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && size.width() <= max_image_side && size.height() <= max_image_side) image = reader.read();
    // Converted in place where the formats share a depth, instead of into a second full-size picture.
    return std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::string copy_key(const std::string& path, QSize size, ObjectFit fit) {
    std::string key = path;
    key += '\0';
    key += std::to_string(size.width()) + "x" + std::to_string(size.height()) + ":" + std::to_string(int(fit));
    return key;
}

// The pixels of `area` (inside `image`) as an image of their own that shares the picture's memory; it
// must not outlive `image`.
QImage region_of(const QImage& image, QRect area) {
    const uchar* first = image.constBits() + qsizetype(area.top()) * image.bytesPerLine() +
                         qsizetype(area.left()) * (image.depth() / 8);
    return QImage(first, area.width(), area.height(), image.bytesPerLine(), image.format());
}

bool nearly_as_large(QSize a, QSize b) {
    return a.width() >= replacing_share * b.width() && b.width() >= replacing_share * a.width() &&
           a.height() >= replacing_share * b.height() && b.height() >= replacing_share * a.height();
}

}  // namespace

void report_unloadable(std::string_view what, const std::string& name) {
#ifndef NDEBUG
    static std::mutex mutex;
    static std::unordered_set<std::string> said;
    std::lock_guard lock(mutex);
    if (said.insert(std::string(what) + '\0' + name).second)
        std::fprintf(stderr, "gui: %.*s \"%s\"\n", int(what.size()), what.data(), name.c_str());
#else
    (void)what;
    (void)name;
#endif
}

void ImageCache::decode_in_background(std::function<void()> on_loaded) {
    arrivals_ = std::make_shared<Arrivals>();
    arrivals_->on_loaded = std::move(on_loaded);
}

const QImage& ImageCache::store_original(const std::string& path, QImage image) {
    // A file that cannot be read is remembered as such: it is not decoded again every frame.
    sizes_.insert_or_assign(path, image.isNull() ? QSize() : image.size());
    if (image.isNull() && std::find(unreadable_.begin(), unreadable_.end(), path) == unreadable_.end()) {
        unreadable_.push_back(path);
        report_unloadable("cannot read the image", path);
    }
    Entry& e = originals_[path];
    bytes_ -= std::size_t(e.image.sizeInBytes());
    e.image = std::move(image);
    e.used = frame_;
    e.copied = false;
    bytes_ += std::size_t(e.image.sizeInBytes());
    return e.image;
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
        store_original(path, std::move(image));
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
            store_original(path, decode_file(path));
            return true;
        }
    }
    return false;
}

std::optional<QSize> ImageCache::image_size(const std::string& path) {
    auto it = sizes_.find(path);
    if (it == sizes_.end()) {
        ready(path);
        it = sizes_.find(path);
        if (it == sizes_.end()) return std::nullopt;
    }
    if (!it->second.isValid()) return std::nullopt;
    return it->second;
}

const QImage& ImageCache::original(const std::string& path) {
    auto it = originals_.find(path);
    if (it != originals_.end()) {
        it->second.used = frame_;
        return it->second.image;
    }
    if (arrivals_) {
        static const QImage none;
        return none;
    }
    ++decodes_;
    return store_original(path, decode_file(path));
}

const QImage& ImageCache::scaled(const std::string& path, QSize size, ObjectFit fit) {
    std::string key = copy_key(path, size, fit);
    if (auto it = copies_.find(key); it != copies_.end()) {
        it->second.used = frame_;
        return it->second.image;
    }
    if (!ready(path)) return stand_in(path, fit);
    return make_copy(path, key, size, fit);
}

const QImage& ImageCache::make_copy(const std::string& path, const std::string& key, QSize size, ObjectFit fit) {
    static const QImage none;
    const QImage& source = original(path);
    if (source.isNull()) return none;
    originals_[path].copied = true;
    ImagePlacement place =
        place_image({float(source.width()), float(source.height())}, {{0, 0}, {float(size.width()), float(size.height())}}, fit);
    QRect crop(int(std::lround(place.source.left())), int(std::lround(place.source.top())),
               std::max(1, int(std::lround(place.source.size.width))),
               std::max(1, int(std::lround(place.source.size.height))));
    // The part that shows, as a view of the picture's own pixels rather than a copy of them (a crop that
    // rounding took past an edge is copied, which pads it as before).
    QImage part = source;
    if (fit == ObjectFit::Cover) part = source.rect().contains(crop) ? region_of(source, crop) : source.copy(crop);
    // The copies this one replaces: the element that drew them is now drawn at this size.
    for (auto it = copies_.begin(); it != copies_.end();) {
        const bool replaced = it->second.path == path && it->second.fit == fit && it->second.used < frame_ &&
                              nearly_as_large(it->second.image.size(), size);
        if (replaced) {
            bytes_ -= std::size_t(it->second.image.sizeInBytes());
            it = copies_.erase(it);
        } else {
            ++it;
        }
    }
    Copy& copy = copies_[key];
    // Scaling to the size it has already answers the same pixels, which must not stay those of the
    // picture (a view of it, or shared with it): they are copied then.
    copy.image = part.size() == size ? part.copy() : part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    copy.used = frame_;
    copy.path = path;
    copy.fit = fit;
    bytes_ += std::size_t(copy.image.sizeInBytes());
    ++scales_;
    return copy.image;
}

const QImage& ImageCache::stand_in(const std::string& path, ObjectFit fit) {
    static const QImage none;
    Copy* latest = nullptr;
    for (auto& [key, copy] : copies_) {
        if (copy.path == path && copy.fit == fit && (!latest || copy.used > latest->used)) latest = &copy;
    }
    if (!latest) return none;
    latest->used = frame_;
    return latest->image;
}

void ImageCache::evict() {
    struct Candidate {
        std::uint64_t used;
        bool copy;
        std::string key;
    };
    std::vector<Candidate> candidates;
    for (const auto& [key, e] : originals_)
        if (e.used < frame_ && !e.image.isNull()) candidates.push_back({e.used, false, key});
    for (const auto& [key, c] : copies_)
        if (c.used < frame_) candidates.push_back({c.used, true, key});
    // Least recently used first; between equals, a decoded picture, which holds the most pixels.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.used != b.used ? a.used < b.used : a.copy < b.copy;
    });
    for (const auto& c : candidates) {
        if (bytes_ <= budget_) break;
        if (c.copy) {
            auto it = copies_.find(c.key);
            bytes_ -= std::size_t(it->second.image.sizeInBytes());
            copies_.erase(it);
        } else {
            auto it = originals_.find(c.key);
            bytes_ -= std::size_t(it->second.image.sizeInBytes());
            originals_.erase(it);
        }
    }
}

void ImageCache::finish_frame() {
    take_arrivals();
    // A picture is decoded to make its copies; once they are made, or once no frame draws it, its
    // pixels go (a file that cannot be read stays known as such).
    std::erase_if(originals_, [&](const auto& entry) {
        const Entry& e = entry.second;
        if (e.image.isNull() || (!e.copied && e.used + 1 >= frame_)) return false;
        bytes_ -= std::size_t(e.image.sizeInBytes());
        return true;
    });
    if (bytes_ > budget_) evict();
    ++frame_;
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
    auto failed = [&](std::string_view what) {
        if (std::find(failed_.begin(), failed_.end(), name) != failed_.end()) return;
        failed_.push_back(name);
        report_unloadable(what, name);
    };
    if (!bytes) failed("no SVG asset");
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
        } else {
            failed("not a valid SVG asset");
        }
    }
    if (images_.size() > 256) images_.clear();
    return images_.emplace(std::move(key), std::move(image)).first->second;
}

}  // namespace gui::qt
