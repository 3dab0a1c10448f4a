// Generated test images: WebP and PNG gradients, an animated WebP and deliberately broken WebPs, so the
// tests and the demo service need no binary fixtures.
#include "test-service/test_service.h"

#include <cstring>
#include <stdexcept>

#include <png.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace test_service::images {
namespace {

// Blends from `from` at the left edge to `to` at the right and darkens towards the bottom, as
// tightly packed opaque RGBA rows. Sizes must be positive: a negative one would turn into a huge
// allocation in the size_t cast.
std::vector<std::uint8_t> gradient_rgba(int width, int height, std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    auto channel = [](std::uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A slight vertical shade keeps lossy encoders from collapsing the image to one colour.
            const double t = width > 1 ? static_cast<double>(x) / (width - 1) : 0.0;
            // Falls from 1.0 in the top row to 0.75 in the bottom one; a single row keeps 1.0
            // instead of dividing by zero.
            const double shade = 1.0 - 0.25 * (height > 1 ? static_cast<double>(y) / (height - 1) : 0.0);
            auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                // Shifts 16, 8 and 0 take red, green and blue out of 0xRRGGBB, in the byte order
                // RGBA needs.
                const int shift = 16 - 8 * c;
                // The channels are signed ints so that a falling gradient gives a negative
                // difference. Red from 0x27 (39) to 0xF5 (245) is 142 halfway across the top row,
                // and 106.5 in the bottom row, stored as 106.
                const double v = (channel(from, shift) + t * (channel(to, shift) - channel(from, shift))) * shade;
                p[c] = static_cast<std::uint8_t>(v);
            }
            p[3] = 0xFF;
        }
    }
    return pixels;
}

}  // namespace

std::string webp(int width, int height, std::uint32_t from, std::uint32_t to, bool lossless) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("webp: width and height must be positive");
    const auto pixels = gradient_rgba(width, height, from, to);
    std::uint8_t* out = nullptr;
    const std::size_t size =
        lossless ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &out)
                 : WebPEncodeRGBA(pixels.data(), width, height, width * 4, 80.0f, &out);
    if (size == 0) throw std::runtime_error("WebP encoding failed");
    // The encoder allocated `out`, so the bytes are copied before WebPFree releases it.
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

std::string png(int width, int height, std::uint32_t from, std::uint32_t to) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("png: width and height must be positive");
    const auto pixels = gradient_rgba(width, height, from, to);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call writes the data. Row
    // stride 0 means tightly packed rows.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
        throw std::runtime_error("PNG size query failed");
    }
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) {
        throw std::runtime_error("PNG encoding failed");
    }
    // The second call sets `size` to the bytes really written, so any spare room is cut off.
    bytes.resize(size);
    return bytes;
}

std::string animated_webp(int width, int height, int frames) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) throw std::runtime_error("WebPAnimEncoderOptionsInit failed");
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (!encoder) throw std::runtime_error("WebPAnimEncoderNew failed");
    WebPConfig config;
    WebPConfigInit(&config);
    int timestamp = 0;
    bool ok = true;
    for (int i = 0; i < frames && ok; ++i) {
        // Both end colours shift with each frame, so frames differ: frame 1 runs from 0x305070 to
        // 0xE0C0A0.
        const auto pixels = gradient_rgba(width, height, 0x102030u + 0x203040u * i, 0xF0E0D0u - 0x102030u * i);
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.width = width;
        picture.height = height;
        picture.use_argb = 1;
        ok = WebPPictureImportRGBA(&picture, pixels.data(), width * 4) &&
             WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    WebPData data;
    WebPDataInit(&data);
    // The null frame marks the end time of the last one: three frames start at 0, 100 and 200 ms
    // and end at 300.
    ok = ok && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) && WebPAnimEncoderAssemble(encoder, &data);
    std::string bytes = ok ? std::string(reinterpret_cast<const char*>(data.bytes), data.size) : std::string{};
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    // Thrown only after the data and encoder are released, so a failed encoding leaks neither.
    if (!ok) throw std::runtime_error("animated WebP encoding failed");
    return bytes;
}

std::string zero_sized_webp() {
    // A simple lossy file is "RIFF" size "WEBP" "VP8 " size, then the 3-byte frame tag, the start code
    // 9d 01 2a and the 14-bit width and height; zeroing those keeps the container intact.
    std::string bytes = webp(16, 16);
    // The size fields start at 12 + 8 + 3 + 3 = 26 and take four bytes, hence the minimum of 30. A
    // lossless file has another chunk name and is refused.
    if (bytes.size() < 30 || bytes.compare(12, 4, "VP8 ") != 0) throw std::runtime_error("unexpected WebP layout");
    std::memset(bytes.data() + 26, 0, 4);
    return bytes;
}

// The RIFF size field stays as it was, so the added zeros lie beyond the end the container
// declares.
std::string with_trailing_bytes(std::string webp_bytes, std::size_t count) {
    webp_bytes.append(count, '\0');
    return webp_bytes;
}

}  // namespace test_service::images
