// The image cache's checks and downloads: WebP validation with libwebp, PNG from a local test
// service re-encoded as lossless WebP, and writes that only ever expose a complete file.
#include "service/images.h"

#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/paths.h"
#include "core/unicode.h"
#include "model/preferences.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "service/api.h"
#include "service/http.h"

namespace service {

namespace {

std::atomic<std::uint64_t> temp_counter{0};

std::uint32_t read_le32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

struct WebPBytes {
    std::uint8_t* data = nullptr;
    ~WebPBytes() { WebPFree(data); }
};

constexpr int webp_lossless_format = 2;  // WebPBitstreamFeatures::format

// Whether libwebp holds the whole picture while it decodes: a lossless image keeps every pixel as 32
// bits and an alpha plane one byte a pixel, while a lossy picture is decoded a few rows at a time.
bool holds_whole_picture(const WebPBitstreamFeatures& features) {
    return features.format == webp_lossless_format || features.has_alpha;
}

// Decodes that hold a whole picture run on a few long-lived threads of their own. The up to 72
// download threads of a catalogue fetch would each decode at once, and the allocator keeps what a
// thread freed for that thread's next use: a catalogue of lossless backgrounds kept hundreds of MiB.
// Here both the pictures held at once and the memory kept afterwards are those of a few threads.
class PictureDecoders {
public:
    bool run(std::move_only_function<bool()> work) {
        Task task{std::move(work)};
        std::unique_lock lock(mutex_);
        if (threads_ < max_threads()) {
            // A thread that cannot be made leaves the work to those there are, or to the caller.
            try {
                std::thread([this] { serve(); }).detach();
                ++threads_;
            } catch (const std::system_error&) {
                if (threads_ == 0) {
                    lock.unlock();
                    return task.work();
                }
            }
        }
        queue_.push_back(&task);
        queued_.notify_one();
        finished_.wait(lock, [&] { return task.done; });
        return task.result;
    }

private:
    struct Task {
        std::move_only_function<bool()> work;
        bool done = false;
        bool result = false;
    };

    static std::size_t max_threads() {
        return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
    }

    [[noreturn]] void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            queued_.wait(lock, [&] { return !queue_.empty(); });
            Task* task = queue_.front();
            queue_.pop_front();
            lock.unlock();
            bool result = false;
            try {
                result = task->work();
            } catch (...) {
                // As a failed decode (libwebp itself does not throw).
            }
            lock.lock();
            task->result = result;
            task->done = true;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Task*> queue_;
    std::size_t threads_ = 0;
};

// Never destroyed: its threads serve until the process ends, and a job may still decode during exit.
PictureDecoders& picture_decoders() {
    static auto* decoders = new PictureDecoders;
    return *decoders;
}

// Decodes the whole picture into 8-bit RGB, or RGBA when it has alpha. A lossy picture is scaled down
// to a single pixel on the way, which still decodes every row of the bitstream but never holds the
// picture at full size. A lossless one is held whole by the decoder anyway, and scaling it costs more
// time than its output buffer costs memory.
bool decodes_whole(const std::uint8_t* data, std::size_t size, const WebPBitstreamFeatures& features) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    config.output.colorspace = features.has_alpha ? MODE_RGBA : MODE_RGB;
    if (features.format != webp_lossless_format) {
        config.options.use_scaling = 1;
        config.options.scaled_width = 1;
        config.options.scaled_height = 1;
    }
    auto decode = [&] {
        const bool decoded = WebPDecode(data, size, &config) == VP8_STATUS_OK;
        WebPFreeDecBuffer(&config.output);
        return decoded;
    };
    return holds_whole_picture(features) ? picture_decoders().run(decode) : decode();
}

// The PNG decoded under the side and memory limits and re-encoded as a lossless WebP.
std::optional<std::string> png_to_webp(std::string_view png, std::uint32_t max_side) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return std::nullopt;
    struct Release {
        png_image* image;
        ~Release() { png_image_free(image); }
    } release{&image};
    if (image.width == 0 || image.height == 0 || image.width > max_side || image.height > max_side) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    const std::size_t memory_limit = std::size_t{max_side} * max_side * 8 + 8 * 1024 * 1024;
    const std::size_t size = PNG_IMAGE_SIZE(image);
    if (size > memory_limit) return std::nullopt;
    std::vector<png_byte> pixels(size);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return std::nullopt;

    WebPBytes encoded;
    const auto stride = static_cast<int>(PNG_IMAGE_ROW_STRIDE(image));
    const std::size_t length = WebPEncodeLosslessRGBA(pixels.data(), static_cast<int>(image.width),
                                                      static_cast<int>(image.height), stride, &encoded.data);
    if (length == 0 || encoded.data == nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(encoded.data), length);
}

bool png_welcome(const Url& url) {
    return url.scheme == "http" && (url.host == "localhost" || url.host == "127.0.0.1");
}

// A new file at `path`: a temporary left there by a crash of an earlier process of the same id is
// removed first (it is never a target, so nothing is lost), and a link there is removed, never followed.
platform::OsResult<platform::File> create_temporary(const std::filesystem::path& path) {
    auto file = platform::create_new_file(path);
    if (file || !platform::link_metadata(path)) return file;
    (void)platform::remove_file(path);
    return platform::create_new_file(path);
}

core::Status write_replacing(const std::filesystem::path& target, std::string_view bytes) {
    std::filesystem::path temp = target;
    temp.replace_extension(std::to_string(platform::current_process_id()) + "-" +
                           std::to_string(temp_counter.fetch_add(1)) + ".tmp");
    auto file = create_temporary(temp);
    if (!file) return std::unexpected(file.error().error);
    auto written = file->write_all(bytes);
    file->close();
    if (written) written = platform::replace_file(temp, target);
    if (!written) {
        (void)platform::remove_file(temp);
        return std::unexpected(written.error().error);
    }
    return {};
}

std::string os_text(const std::error_code& code) {
    return code.message() + " (os error " + std::to_string(code.value()) + ")";
}

// Opens `folder` to hold it, making it first when it is missing. `what` names it in the errors.
core::Result<platform::File> enter_folder(const std::filesystem::path& folder, std::string_view what,
                                          platform::Links links) {
    const std::string named = std::string(what) + " " + core::path_to_utf8(folder);
    auto held = platform::open_plain(folder, platform::OpenAs::directory, links);
    if (!held && held.error().kind == platform::ErrorKind::not_found) {
        std::error_code created;
        if (links == platform::Links::follow) {
            std::filesystem::create_directories(folder, created);
        } else {
            std::filesystem::create_directory(folder, created);
        }
        if (created) return core::fail("Could not create the " + named + ": " + os_text(created));
        held = platform::open_plain(folder, platform::OpenAs::directory, links);
    }
    if (held) return std::move(*held);
    if (held.error().kind != platform::ErrorKind::invalid_input) {
        return core::fail("Could not open the " + named + ": " + held.error().error.message());
    }
    const auto info = platform::link_metadata(folder);
    const bool linked = info && (info->kind == platform::FileKind::link || info->kind == platform::FileKind::reparse_point);
    if (linked && links == platform::Links::refuse) return core::fail("The " + named + " is a link");
    return core::fail("The " + named + " is not a folder");
}

}  // namespace

core::Result<CacheFolder> CacheFolder::open(std::initializer_list<std::string_view> components) {
    CacheFolder folder;
    folder.path_ = model::data_dir();
    auto data = enter_folder(folder.path_, "data folder", platform::Links::follow);
    if (!data) return std::unexpected(data.error());
    folder.held_.push_back(std::move(*data));
    for (const std::string_view component : components) {
        folder.path_ /= core::path_from_utf8(component);
        auto held = enter_folder(folder.path_, "image cache folder", platform::Links::refuse);
        if (!held) return std::unexpected(held.error());
        folder.held_.push_back(std::move(*held));
    }
    return folder;
}

std::string cache_key(const Url& base) {
    std::string bytes = base.text();
    bytes += '\xFF';
    char digits[17];
    std::snprintf(digits, sizeof(digits), "%llx", static_cast<unsigned long long>(siphash_1_3(bytes)));
    return digits;
}

bool is_valid_webp(std::string_view bytes, std::size_t max_bytes, std::uint32_t max_side) {
    if (bytes.size() < 12 || bytes.size() > max_bytes) return false;
    if (bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WEBP") return false;
    if (std::uint64_t{read_le32(bytes, 4)} + 8 != bytes.size()) return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return false;
    if (features.width <= 0 || features.height <= 0) return false;
    if (features.has_animation) return false;
    if (static_cast<std::uint32_t>(features.width) > max_side || static_cast<std::uint32_t>(features.height) > max_side) {
        return false;
    }
    return decodes_whole(data, bytes.size(), features);
}

struct CachedImageVerdicts::Stamp {
    std::uint64_t size = 0;
    std::chrono::file_clock::time_point modified;
    std::chrono::file_clock::time_point changed;
    std::uint64_t volume = 0;
    std::uint64_t file_id = 0;
    bool operator==(const Stamp&) const = default;

    static std::optional<Stamp> of(const std::filesystem::path& path) {
        const auto info = platform::link_metadata(path);
        if (!info || info->kind != platform::FileKind::file) return std::nullopt;
        return Stamp{info->size, info->modified, info->changed, info->volume, info->file_id};
    }
};

struct CachedImageVerdicts::Verdicts {
    struct Verdict {
        Stamp stamp;
        std::size_t max_bytes = 0;
        std::uint32_t max_side = 0;
        bool valid = false;
    };
    std::mutex mutex;
    std::unordered_map<std::filesystem::path::string_type, Verdict> by_path;
};

CachedImageVerdicts::CachedImageVerdicts(std::function<Clock::time_point()> now)
    : now_(std::move(now)), verdicts_(std::make_unique<Verdicts>()) {}

CachedImageVerdicts::~CachedImageVerdicts() = default;

std::optional<bool> CachedImageVerdicts::remembered(const std::filesystem::path& path, const Stamp& stamp,
                                                    std::size_t max_bytes, std::uint32_t max_side) {
    std::lock_guard lock(verdicts_->mutex);
    const auto known = verdicts_->by_path.find(path.native());
    if (known == verdicts_->by_path.end() || known->second.stamp != stamp || known->second.max_bytes != max_bytes ||
        known->second.max_side != max_side) {
        return std::nullopt;
    }
    return known->second.valid;
}

bool CachedImageVerdicts::known_valid(const std::filesystem::path& path, std::size_t max_bytes, std::uint32_t max_side) {
    const auto stamp = Stamp::of(path);
    return stamp && remembered(path, *stamp, max_bytes, max_side) == true;
}

bool CachedImageVerdicts::check(const std::filesystem::path& path, std::size_t max_bytes, std::uint32_t max_side) {
    // Links, pipes and devices are never read: nothing but a plain file can hold a cached image.
    const auto stamp = Stamp::of(path);
    if (!stamp) return false;
    if (const auto verdict = remembered(path, *stamp, max_bytes, max_side)) return *verdict;
    const auto read_from = [&] {
        std::lock_guard lock(verdicts_->mutex);
        return now_();
    }();
    decodes_.fetch_add(1);
    const auto bytes = platform::read_plain_file(path, max_bytes + 1, platform::Links::refuse);
    const bool valid = bytes && is_valid_webp(*bytes, max_bytes, max_side);
    // The bytes belong to the stamp only when nothing changed the file while it was read.
    const bool settled = stamp->modified < read_from - settle_time && stamp->changed < read_from - settle_time;
    const bool kept = settled && Stamp::of(path) == stamp;
    std::lock_guard lock(verdicts_->mutex);
    if (kept) {
        verdicts_->by_path.insert_or_assign(path.native(), Verdicts::Verdict{*stamp, max_bytes, max_side, valid});
    } else {
        verdicts_->by_path.erase(path.native());
    }
    return valid;
}

void CachedImageVerdicts::remember_written(const std::filesystem::path& path, std::size_t max_bytes,
                                           std::uint32_t max_side) {
    const auto stamp = Stamp::of(path);
    if (!stamp) return;
    std::lock_guard lock(verdicts_->mutex);
    verdicts_->by_path.insert_or_assign(path.native(), Verdicts::Verdict{*stamp, max_bytes, max_side, true});
}

void CachedImageVerdicts::forget() {
    std::lock_guard lock(verdicts_->mutex);
    verdicts_->by_path.clear();
}

void CachedImageVerdicts::set_clock(std::function<Clock::time_point()> now) {
    std::lock_guard lock(verdicts_->mutex);
    now_ = std::move(now);
}

// Never destroyed, as a job thread may still check an image while the process exits.
CachedImageVerdicts& cached_image_verdicts() {
    static auto* verdicts = new CachedImageVerdicts;
    return *verdicts;
}

bool check_cached_image(const std::filesystem::path& path, std::size_t max_bytes, std::uint32_t max_side) {
    return cached_image_verdicts().check(path, max_bytes, max_side);
}

core::Status download_image(const Url& url, const std::filesystem::path& target, const ImageLimits& limits) {
    if (check_cached_image(target, limits.max_bytes, limits.max_side)) return {};
    const bool png = png_welcome(url);

    HttpRequest request;
    request.url = url.text();
    request.headers.push_back({"Accept", png ? "image/webp, image/png;q=0.5" : "image/webp"});
    request.timeout = api_timeout;
    const std::size_t keep = limits.max_bytes + 1;
    request.body_limit = [keep](int status) -> std::size_t { return status < 400 ? keep : 0; };
    auto outcome = http_require_success(http_send(request));
    if (!outcome) return std::unexpected(outcome.error());

    std::string_view content_type = outcome->header("content-type").value_or("text/plain");
    content_type = content_type.substr(0, content_type.find(';'));
    if (outcome->body_truncated || outcome->body.size() > limits.max_bytes) return core::fail(std::string(limits.error));

    std::string bytes;
    if (core::ascii_iequals(content_type, "image/webp")) {
        bytes = std::move(outcome->body);
    } else if (png && core::ascii_iequals(content_type, "image/png")) {
        auto converted = png_to_webp(outcome->body, limits.max_side);
        if (!converted) return core::fail(std::string(limits.error));
        bytes = std::move(*converted);
    } else {
        return core::fail(std::string(limits.error));
    }
    if (!is_valid_webp(bytes, limits.max_bytes, limits.max_side)) return core::fail(std::string(limits.error));

    auto written = write_replacing(target, bytes);
    if (written) {
        cached_image_verdicts().remember_written(target, limits.max_bytes, limits.max_side);
        return {};
    }
    // Another thread or launcher may have stored a valid file meanwhile.
    if (check_cached_image(target, limits.max_bytes, limits.max_side)) return {};
    return written;
}

}  // namespace service
