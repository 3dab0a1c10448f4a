// The image cache's checks and downloads: WebP validation with libwebp, PNG from a local test
// service re-encoded as lossless WebP, and writes that only ever expose a complete file.
#include "service/images.h"

#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "core/paths.h"
#include "core/unicode.h"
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

// At most `limit` bytes of the file.
core::Result<std::string> read_at_most(const std::filesystem::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(core::errno_error(errno != 0 ? errno : ENOENT));
    std::string bytes;
    std::vector<char> chunk(64 * 1024);
    while (bytes.size() < limit) {
        const auto want = std::min(chunk.size(), limit - bytes.size());
        in.read(chunk.data(), static_cast<std::streamsize>(want));
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        if (in.eof()) break;
        if (!in) return std::unexpected(core::errno_error(errno != 0 ? errno : EIO));
    }
    return bytes;
}

struct WebPBytes {
    std::uint8_t* data = nullptr;
    ~WebPBytes() { WebPFree(data); }
};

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

core::Status write_replacing(const std::filesystem::path& target, std::string_view bytes) {
    std::filesystem::path temp = target;
    temp.replace_extension(std::to_string(platform::current_process_id()) + "-" +
                           std::to_string(temp_counter.fetch_add(1)) + ".tmp");
    core::Status written;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (out) out.close();
        if (!out) written = std::unexpected(core::errno_error(errno != 0 ? errno : EIO));
    }
    if (written) {
        if (auto moved = platform::replace_file(temp, target); !moved) written = std::unexpected(moved.error().error);
    }
    if (!written) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
    }
    return written;
}

}  // namespace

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
    int width = 0;
    int height = 0;
    WebPBytes decoded;
    decoded.data = features.has_alpha ? WebPDecodeRGBA(data, bytes.size(), &width, &height)
                                      : WebPDecodeRGB(data, bytes.size(), &width, &height);
    return decoded.data != nullptr;
}

bool check_cached_image(const std::filesystem::path& path, std::size_t max_bytes, std::uint32_t max_side) {
    const auto bytes = read_at_most(path, max_bytes + 1);
    return bytes && is_valid_webp(*bytes, max_bytes, max_side);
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
    // Another thread or launcher may have stored a valid file meanwhile.
    if (!written && check_cached_image(target, limits.max_bytes, limits.max_side)) return {};
    return written;
}

}  // namespace service
