// The WebP check of the image cache (most inputs with their RIFF size made to fit): what it accepts is
// one complete still image within the limits that libwebp decodes, and the limits are exact: one byte
// more, one byte less of allowance or one pixel less of side refuse it.
#include <webp/decode.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/images.h"
#include "support.h"

namespace {

// The input with its RIFF size made to fit its length, so that mutations which change the length
// still reach libwebp; inputs with an odd last byte are taken as they are.
std::string with_riff_size(std::string_view input) {
    std::string bytes(input);
    if (bytes.size() < 12 || (static_cast<unsigned char>(bytes.back()) & 1) != 0) return bytes;
    const auto size = static_cast<std::uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(size >> (8 * i));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t input_size) {
    const std::string fitted = with_riff_size(fuzz::bytes_of(input, input_size));
    const std::string_view bytes = fitted;
    const auto* data = reinterpret_cast<const std::uint8_t*>(fitted.data());
    const std::size_t size = fitted.size();
    const auto limits = service::LOGO_IMAGE_LIMITS;
    if (!service::is_valid_webp(bytes, limits.max_bytes, limits.max_side)) return 0;

    WebPBitstreamFeatures features{};
    FUZZ_CHECK(WebPGetFeatures(data, size, &features) == VP8_STATUS_OK, "");
    FUZZ_CHECK(!features.has_animation, "");
    FUZZ_CHECK(features.width >= 1 && features.height >= 1, "");
    const auto side = static_cast<std::uint32_t>(std::max(features.width, features.height));
    FUZZ_CHECK(side <= limits.max_side, std::to_string(side));
    int width = 0;
    int height = 0;
    std::uint8_t* pixels = WebPDecodeRGBA(data, size, &width, &height);
    FUZZ_CHECK(pixels != nullptr && width == features.width && height == features.height, "");
    WebPFree(pixels);

    FUZZ_CHECK(!service::is_valid_webp(bytes, size - 1, limits.max_side), "over the size allowance");
    FUZZ_CHECK(!service::is_valid_webp(bytes, limits.max_bytes, side - 1), "over the side allowance");
    const std::string longer = std::string(bytes) + std::string(2, '\0');
    FUZZ_CHECK(!service::is_valid_webp(longer, limits.max_bytes, limits.max_side), "bytes after the RIFF chunk");
    FUZZ_CHECK(!service::is_valid_webp(bytes.substr(0, size - 1), limits.max_bytes, limits.max_side), "a cut file");
    return 0;
}
