// The on-disk cache of server logos and background images: checked WebP files under the data
// folder, one folder per API base, written through a temporary file and a rename.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "platform/fs.h"
#include "service/url.h"

namespace service {

// The limits of one kind of image.
struct ImageLimits {
    std::string_view error;  // the text of every refusal
    std::size_t max_bytes;
    std::uint32_t max_side;  // largest width and height in pixels
};

inline constexpr ImageLimits LOGO_IMAGE_LIMITS{"Invalid logo", 2 * 1024 * 1024, 512};
inline constexpr ImageLimits BACKGROUND_IMAGE_LIMITS{"Invalid background image", 16 * 1024 * 1024, 1920};

// SipHash-1-3 and SipHash-2-4 with the 128-bit key (k0, k1).
std::uint64_t siphash_1_3(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);
std::uint64_t siphash_2_4(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

// The cache folder name of an API base: SipHash-1-3 with zero keys over the parsed base's text and
// one 0xFF byte, in lower-case hexadecimal without leading zeros.
std::string cache_key(const Url& base);

// A folder of the image cache below the data folder, made one component at a time and held open while
// its images are written. The data folder itself is the user's and may be reached through a link; every
// component below it must be a plain folder, so that a link planted in the cache cannot send its files
// out of the data folder. Held, the folders cannot be renamed or replaced on Windows meanwhile.
class CacheFolder {
public:
    // The folder named by `components` below the data folder, made where missing. Errors name the
    // folder: "Could not create the image cache folder {path}: {system text}", "The image cache folder
    // {path} is a link", "... is not a folder".
    static core::Result<CacheFolder> open(std::initializer_list<std::string_view> components);

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::vector<platform::File> held_;
};

// True only for a complete, still WebP of at most `max_bytes` bytes and `max_side` pixels a side,
// with no bytes after its RIFF chunk, that decodes.
bool is_valid_webp(std::string_view bytes, std::size_t max_bytes, std::uint32_t max_side);

// True when the file reads and `is_valid_webp` accepts it (a missing file, a link, or anything but a
// plain file, is false). Consults `cached_image_verdicts()`, so a file already judged is not decoded again.
bool check_cached_image(const std::filesystem::path& path, std::size_t max_bytes, std::uint32_t max_side);

// The verdicts of `check_cached_image` per file, so that the catalogue's refresh decodes only what is new
// or changed. A verdict stands while the file keeps the size, write and change times, volume and file
// number it was reached with, and is asked with the same limits. A file written or changed less than
// `settle_time` before it was read is judged again the next time: a second write within the file
// system's timestamp granularity could leave every one of those figures as it was.
class CachedImageVerdicts {
public:
    using Clock = std::chrono::file_clock;
    static constexpr std::chrono::seconds settle_time{2};

    explicit CachedImageVerdicts(std::function<Clock::time_point()> now = [] { return Clock::now(); });
    ~CachedImageVerdicts();
    CachedImageVerdicts(const CachedImageVerdicts&) = delete;
    CachedImageVerdicts& operator=(const CachedImageVerdicts&) = delete;

    // As `check_cached_image`. Safe to call from any number of threads.
    bool check(const std::filesystem::path& path, std::size_t max_bytes, std::uint32_t max_side);
    // True when the file was judged valid with these limits and has not changed since; it is never
    // read, so false says only that `check` would have to read it.
    bool known_valid(const std::filesystem::path& path, std::size_t max_bytes, std::uint32_t max_side);
    // Remembers the file that was just moved to `path` from a temporary of this process as valid with
    // these limits: it holds the very bytes that `is_valid_webp` accepted before they were written, so
    // the next check need not read it (else the first refresh after a fetch decodes every new image
    // again, as each was written within the settling time).
    void remember_written(const std::filesystem::path& path, std::size_t max_bytes, std::uint32_t max_side);
    // Drops every verdict; the next check of each file reads and decodes it again.
    void forget();
    // The clock that says when a file was read (tests stand in for the time that passes between refreshes).
    void set_clock(std::function<Clock::time_point()> now);
    // How many times a file was read and decoded.
    std::size_t decodes() const { return decodes_.load(); }

private:
    struct Verdicts;
    struct Stamp;
    std::optional<bool> remembered(const std::filesystem::path& path, const Stamp& stamp, std::size_t max_bytes,
                                   std::uint32_t max_side);
    std::function<Clock::time_point()> now_;
    std::unique_ptr<Verdicts> verdicts_;
    std::atomic<std::size_t> decodes_{0};
};

// The verdicts `check_cached_image` keeps for the life of the process.
CachedImageVerdicts& cached_image_verdicts();

// Stores the image at `url` as a checked WebP at `target`, unless a valid file is there already. The
// bytes go to a new temporary file beside the target, which is moved over the target (also over a link
// there, never through it).
// PNG is taken (and re-encoded as lossless WebP) only from http://localhost or http://127.0.0.1.
core::Status download_image(const Url& url, const std::filesystem::path& target, const ImageLimits& limits);

}  // namespace service
