// The image cache's PNG path: a loopback test service offers the input (with its chunk checksums
// made right) as a PNG logo. A download that succeeds leaves a checked lossless WebP with exactly the
// PNG's pixels; one that fails leaves no file at all and says "Invalid logo".
#include <png.h>
#include <webp/decode.h>
#include <zlib.h>

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "service/images.h"
#include "service/url.h"
#include "support.h"

namespace {

// One server for the process's life: it answers every request with the current input.
struct Loopback {
    std::mutex mutex;
    std::string body;
    httplib::Server server;
    int port = 0;
    std::filesystem::path folder;

    Loopback() {
        server.Get("/logo.png", [this](const httplib::Request&, httplib::Response& response) {
            const std::lock_guard lock(mutex);
            response.set_content(body, "image/png");
        });
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) std::abort();
        std::thread([this] { server.listen_after_bind(); }).detach();
        while (!server.is_running()) std::this_thread::yield();
        folder = std::filesystem::temp_directory_path() / ("orlo-fuzz-png-" + std::to_string(port));
        std::filesystem::create_directories(folder);
    }
};

Loopback& loopback() {
    static Loopback* const instance = [] {
        auto* made = new Loopback;  // never destroyed: its thread serves until exit
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(loopback().folder, ignored);
        });
        return made;
    }();
    return *instance;
}

// The PNG's pixels as RGBA, when libpng reads it within the logo's side.
std::optional<std::vector<std::uint8_t>> png_pixels(std::string_view bytes, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    if (image.width == 0 || image.height == 0 || image.width > 512 || image.height > 512) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return std::nullopt;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

// The input with the CRC of every whole chunk made right, so that mutations reach the decoder instead
// of stopping at the checksum.
std::string with_chunk_crcs(std::string_view bytes) {
    std::string png(bytes);
    constexpr std::string_view signature = "\x89PNG\r\n\x1a\n";
    if (!bytes.starts_with(signature)) return png;
    const auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 3]));
    };
    for (std::size_t at = signature.size(); at + 12 <= png.size();) {
        const std::uint64_t length = be32(at);
        if (at + 12 + length > png.size()) break;
        const auto crc = static_cast<std::uint32_t>(
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(png.data() + at + 4), static_cast<uInt>(length + 4)));
        const std::size_t crc_at = at + 8 + length;
        for (int i = 0; i < 4; ++i) png[crc_at + i] = static_cast<char>(crc >> (24 - 8 * i));
        at = crc_at + 4;
    }
    return png;
}

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string repaired = with_chunk_crcs(fuzz::bytes_of(data, size));
    const std::string_view bytes = repaired;
    const auto limits = service::LOGO_IMAGE_LIMITS;
    if (bytes.size() > limits.max_bytes) return 0;
    Loopback& server = loopback();
    {
        const std::lock_guard lock(server.mutex);
        server.body.assign(bytes);
    }
    const auto url = service::parse_url("http://127.0.0.1:" + std::to_string(server.port) + "/logo.png");
    FUZZ_CHECK(url.has_value(), "");
    const auto target = server.folder / "logo.webp";
    std::filesystem::remove(target);

    const auto downloaded = service::download_image(*url, target, limits);
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(server.folder)) left.push_back(entry.path());
    if (!downloaded) {
        FUZZ_CHECK(downloaded.error().message() == limits.error, downloaded.error().message());
        FUZZ_CHECK(left.empty(), left.front().string());
        return 0;
    }
    FUZZ_CHECK(left.size() == 1 && left.front() == target, "a temporary file was left");
    FUZZ_CHECK(service::check_cached_image(target, limits.max_bytes, limits.max_side), "");

    int width = 0;
    int height = 0;
    const auto expected = png_pixels(bytes, width, height);
    FUZZ_CHECK(expected.has_value(), "stored a PNG that libpng does not read");
    const std::string webp = read_all(target);
    int webp_width = 0;
    int webp_height = 0;
    std::uint8_t* decoded = WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(webp.data()), webp.size(), &webp_width,
                                           &webp_height);
    FUZZ_CHECK(decoded != nullptr && webp_width == width && webp_height == height, "");
    // Lossless: every pixel of the PNG, transparent ones by their alpha alone.
    bool same = true;
    for (std::size_t i = 0; i + 3 < expected->size() && same; i += 4) {
        const bool transparent = (*expected)[i + 3] == 0 && decoded[i + 3] == 0;
        same = transparent || std::equal(expected->begin() + static_cast<std::ptrdiff_t>(i),
                                         expected->begin() + static_cast<std::ptrdiff_t>(i + 4), decoded + i);
    }
    WebPFree(decoded);
    FUZZ_CHECK(same, "the stored WebP lost pixels of the PNG");
    std::filesystem::remove(target);
    return 0;
}
