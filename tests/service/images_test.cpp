// The image cache: SipHash and the cache key, the WebP checks, and downloads against the test service
// into a temporary data folder.
#include "service/images.h"

#include <gtest/gtest.h>

#include <webp/decode.h>
#include <webp/encode.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "platform/fs.h"
#include "test-service/test_service.h"

namespace {

namespace images = test_service::images;
using test_service::Fault;
using test_service::TestService;

// Binary mode keeps Windows from translating line ends, which would alter picture bytes. A file
// that cannot be opened gives an empty string instead of an error.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites the file where it is, without a temporary file and rename, so the tests can plant
// valid or damaged contents under the exact name. The stream closes on return, and the bytes are
// therefore written before the next step looks at them.
void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(SipHash, MatchesTheReferenceVectors) {
    // SipHash-2-4 with the key 00 01 .. 0f over the messages 00, 00 01, ... (the paper's test vectors).
    constexpr std::uint64_t k0 = 0x0706050403020100ull;
    // The sixteen key bytes are taken as two little-endian words: 08 is the lowest byte of this
    // one and 0f the highest, just as 00 to 07 make up k0.
    constexpr std::uint64_t k1 = 0x0f0e0d0c0b0a0908ull;
    const std::uint64_t expected[] = {
        0x726fdb47dd0e0e31ull, 0x74f839c593dc67fdull, 0x0d6c8009d9a94f5aull, 0x85676696d7fb7e2dull,
        0xcf2794e0277187b7ull, 0x18765564cd99a68dull, 0xcbc9466e58fee3ceull, 0xab0200f58b01d137ull,
        0x93f5f5799a932462ull, 0x9e0082df0ba9e4b0ull,
    };
    std::string message;
    for (std::size_t length = 0; length < std::size(expected); ++length) {
        SCOPED_TRACE(length);
        EXPECT_EQ(service::siphash_2_4(message, k0, k1), expected[length]);
        // The message grows after it has been hashed, so round 0 hashes the empty message, round 1
        // the single byte 00, and round 9 the bytes 00 to 08. The last rounds thus go past one
        // full 8-byte word of input.
        message += static_cast<char>(length);
    }
}

TEST(CacheKey, IsSipHash13OfTheParsedBase) {
    const struct {
        const char* base;
        const char* key;
    } cases[] = {
        {"http://localhost", "61d702b3943c62ec"},
        {"HTTP://LOCALHOST:80/", "61d702b3943c62ec"},
    };
    // The second spelling differs from the first in letter case, in naming the default port and in
    // its final slash. Both must give one key, or the same service would get two separate caches.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        const auto base = service::validate_api_base(c.base);
        ASSERT_TRUE(base.has_value());
        EXPECT_EQ(service::cache_key(*base), c.key);
    }
    const auto other = service::validate_api_base("http://localhost:8080");
    ASSERT_TRUE(other.has_value());
    const auto key = service::cache_key(*other);
    EXPECT_NE(key, "61d702b3943c62ec");
    EXPECT_FALSE(key.empty());
    // A 64-bit hash needs at most 16 hex digits. A hash whose leading digit is zero gives a
    // shorter key, without padding, so code that handles keys must not count on a fixed length.
    EXPECT_LE(key.size(), 16u);
    EXPECT_NE(key.front(), '0');
}

TEST(IsValidWebp, AcceptsOnlyCompleteStillImagesWithinTheLimits) {
    const auto logo = service::LOGO_IMAGE_LIMITS;
    const auto background = service::BACKGROUND_IMAGE_LIMITS;
    const std::string lossy = images::webp(64, 32);
    std::string wrong_size = lossy;
    // Byte 4 is the lowest byte of the little-endian RIFF size, so the header now claims two bytes
    // more than the file has while everything else stays intact.
    wrong_size[4] = static_cast<char>(wrong_size[4] + 2);
    std::string not_webp = lossy;
    // Offset 8 holds the form name after "RIFF" and the size; offset 12, changed below, holds the
    // name of the first chunk. Both swaps are four bytes for four, so the sizes still agree and
    // the name alone is at fault.
    not_webp.replace(8, 4, "WEBQ");
    std::string damaged = lossy;
    damaged.replace(12, 4, "XYZ ");
    // Limits are tried on both sides of the edge: 512 and 513 for a logo, 1920 and 1921 for a
    // background, and a byte limit equal to the file's size and one below it. The "too short"
    // entry declares a size of 3, which matches its 11 bytes less the 8 of the header, so its size
    // field is not what gets it refused.
    const struct {
        const char* name;
        std::string bytes;
        service::ImageLimits limits;
        bool valid;
    } cases[] = {
        {"lossy", lossy, logo, true},
        {"lossless with alpha", images::webp(32, 32, 0x000000, 0xFFFFFF, true), logo, true},
        {"exactly the largest side", images::webp(512, 16), logo, true},
        {"logo too wide", images::webp(513, 16), logo, false},
        {"600 x 600 logo", images::webp(600, 600), logo, false},
        {"1920 wide background", images::webp(1920, 8), background, true},
        {"1921 wide background", images::webp(1921, 8), background, false},
        {"animated", images::animated_webp(16, 16), logo, false},
        {"zero sized", images::zero_sized_webp(), logo, false},
        {"trailing byte", images::with_trailing_bytes(lossy, 1), logo, false},
        {"truncated", lossy.substr(0, lossy.size() - 1), logo, false},
        {"RIFF size off", wrong_size, logo, false},
        {"not WEBP", not_webp, logo, false},
        {"unknown first chunk", damaged, logo, false},
        {"too short", std::string("RIFF\x03\0\0\0WEB", 11), logo, false},
        {"PNG", images::png(8, 8), logo, false},
        {"more bytes than allowed", lossy, {"x", lossy.size() - 1, 512}, false},
        {"exactly the bytes allowed", lossy, {"x", lossy.size(), 512}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(service::is_valid_webp(c.bytes, c.limits.max_bytes, c.limits.max_side), c.valid);
    }
}

// gtest builds a new object of this class for each test, so every test starts with its own
// service, an empty folder and a target that does not exist yet. The tests set what the service
// answers, call download() and then look at the target file and at the requests the service
// recorded.
class DownloadImage : public ::testing::Test {
protected:
    void SetUp() override {
        // The server entry comes first, since the tests then attach logos to "alpha"; the image
        // URL is joined to the parsed base, so base has to be set before url.
        svc.put_server(test_service::make_server("alpha", "Alpha City", svc.address()));
        base = *service::validate_api_base(svc.base_url());
        url = *service::join_path(base, "/api/servers/alpha/logo");
    }

    // The URL and target stay the same whichever limits are passed, so a difference in the outcome
    // comes from the limits or from what the service answers.
    core::Status download(const service::ImageLimits& limits = service::LOGO_IMAGE_LIMITS) {
        return service::download_image(url, target, limits);
    }
    // Tells a download from a cached file that was kept: the count goes up only when a request
    // really reached the service.
    std::size_t logo_requests() { return svc.request_count({"GET", "/api/servers/alpha/logo"}); }

    TestService svc;
    service_test::TempDir dir;
    // Initialised from dir, and members are initialised in the order they are declared, so it must
    // stay below dir.
    std::filesystem::path target = dir.path() / "alpha-0.webp";
    service::Url base;
    service::Url url;
};

TEST_F(DownloadImage, StoresAWebpAsItCame) {
    const auto logo = images::webp(128, 128);
    svc.set_logo("alpha", logo);
    ASSERT_TRUE(download().has_value());
    EXPECT_TRUE(read_file(target) == logo);
    const auto requests = svc.requests({"GET", "/api/servers/alpha/logo"});
    ASSERT_EQ(requests.size(), 1u);
    // The service runs on the loopback address, so PNG is offered too, at a lower preference than
    // WebP.
    EXPECT_EQ(requests[0].header("Accept"), "image/webp, image/png;q=0.5");
    EXPECT_FALSE(requests[0].has_header("Authorization"));
    // Only the target is left in the folder: the temporary file was renamed onto it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // The bytes written were the bytes checked: the file needs no reading to be trusted.
    EXPECT_TRUE(service::cached_image_verdicts().known_valid(target, service::LOGO_IMAGE_LIMITS.max_bytes, 512));
}

TEST_F(DownloadImage, ConvertsPngFromTheLocalServiceToLosslessWebp) {
    svc.set_logo("alpha", images::png(40, 20), "image/png");
    ASSERT_TRUE(download().has_value());
    const auto stored = read_file(target);
    EXPECT_TRUE(service::is_valid_webp(stored, service::LOGO_IMAGE_LIMITS.max_bytes, 512));
    // In a simple WebP file the name of the first chunk is at offset 12, and VP8L marks lossless
    // data. That shows the PNG was encoded anew, not stored as it came.
    EXPECT_EQ(stored.substr(12, 4), "VP8L");

    // The stored file is valid, so the next download would keep it and never ask the service for
    // the wide PNG.
    std::filesystem::remove(target);
    svc.set_logo("alpha", images::png(513, 20), "image/png");
    const auto too_wide = download();
    // The side limit holds for a PNG as well: 513 is one over the logo's 512, and nothing may be
    // left at the target.
    ASSERT_FALSE(too_wide.has_value());
    EXPECT_EQ(too_wide.error().message(), "Invalid logo");
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(DownloadImage, TakesPngOnlyFromLocalhostOrTheLoopbackAddress) {
    // "images.localhost" reaches the same loopback service, but it is not one of the two hosts.
    const auto elsewhere = *service::parse_url("http://images.localhost:" + std::to_string(svc.port()) +
                                               "/api/servers/alpha/logo");
    const auto local = *service::parse_url("http://localhost:" + std::to_string(svc.port()) + "/api/servers/alpha/logo");
    svc.set_logo("alpha", images::png(16, 16), "image/png");

    const auto refused = service::download_image(elsewhere, target, service::LOGO_IMAGE_LIMITS);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "Invalid logo");
    // The target can be used again because the refused download left no file there; had it stored
    // one, this call would return it and the service would see one request instead of two.
    ASSERT_TRUE(service::download_image(local, target, service::LOGO_IMAGE_LIMITS).has_value());

    const auto requests = svc.requests({"GET", "/api/servers/alpha/logo"});
    ASSERT_EQ(requests.size(), 2u);
    // The rule shows in the request as well as in the verdict: a host that may not send PNG is not
    // offered it in Accept.
    EXPECT_EQ(requests[0].header("Accept"), "image/webp");
    EXPECT_EQ(requests[1].header("Accept"), "image/webp, image/png;q=0.5");
}

TEST_F(DownloadImage, JudgesTheContentTypeUpToItsParameters) {
    const auto logo = images::webp(16, 16);
    // The type is compared without regard to case and up to the semicolon, with nothing trimmed.
    // "image/webp ;q=1" therefore leaves "image/webp " with a space at its end, which does not
    // match.
    const struct {
        const char* name;
        std::optional<std::string> content_type;
        bool accepted;
    } cases[] = {
        {"plain", "image/webp", true},
        {"upper case", "IMAGE/WEBP", true},
        {"with a parameter", "image/webp;q=1", true},
        {"space before the parameter", "image/webp ;q=1", false},
        {"other image type", "image/jpeg", false},
        {"missing is text/plain", std::nullopt, false},
        {"octet stream", "application/octet-stream", false},
    };
    svc.set_logo("alpha", logo);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted case leaves a valid file behind, and the next download would keep it without
        // looking at the new content type.
        std::filesystem::remove(target);
        svc.set_image_content_type("alpha", c.content_type);
        const auto stored = download();
        EXPECT_EQ(stored.has_value(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(stored.error().message(), "Invalid logo");
            EXPECT_FALSE(std::filesystem::exists(target));
        }
    }
}

TEST_F(DownloadImage, RefusesWhatTheChecksRefuse) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"animated", images::animated_webp(16, 16)},
        {"zero sized", images::zero_sized_webp()},
        {"trailing bytes", images::with_trailing_bytes(images::webp(16, 16), 3)},
        {"600 x 600", images::webp(600, 600)},
        {"one byte over 2 MiB", std::string(service::LOGO_IMAGE_LIMITS.max_bytes + 1, 'R')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.set_logo("alpha", c.bytes);
        const auto stored = download();
        ASSERT_FALSE(stored.has_value());
        EXPECT_EQ(stored.error().message(), "Invalid logo");
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    // Served from the logo's URL but checked with the background limits: 1921 is one over their
    // largest side, and the wording of the error follows the limits passed, not the path.
    svc.set_logo("alpha", images::webp(1921, 4));
    const auto wide = download(service::BACKGROUND_IMAGE_LIMITS);
    ASSERT_FALSE(wide.has_value());
    EXPECT_EQ(wide.error().message(), "Invalid background image");
}

TEST_F(DownloadImage, ReportsStatusAsTheClientError) {
    svc.remove_logo("alpha");
    const auto missing = download();
    ASSERT_FALSE(missing.has_value());
    // The same form as any other client error, URL first, and not "Invalid logo": that message is
    // kept for answers whose content is refused.
    EXPECT_EQ(missing.error().message(), url.text() + ": status code 404");

    svc.set_fault({"GET", "/api/servers/alpha/logo"}, Fault::error(401, "Unauthorized"));
    const auto refused = download();
    ASSERT_FALSE(refused.has_value());
    // Image requests carry no Authorization header, and a 401 to one of them is not reported as
    // the end of a session.
    EXPECT_FALSE(refused.error().is_session_expired());
}

TEST_F(DownloadImage, KeepsAValidCachedFileAndReplacesADamagedOne) {
    const auto logo = images::webp(32, 32);
    svc.set_logo("alpha", logo);
    // The cached picture is 8 x 8 and the service's is 32 x 32. Both are valid, so the bytes left
    // at the target show which of the two was used.
    write_file(target, images::webp(8, 8));
    ASSERT_TRUE(download().has_value());
    EXPECT_EQ(logo_requests(), 0u);
    EXPECT_EQ(read_file(target), images::webp(8, 8));

    // One trailing byte makes the cached file invalid, so this time the service is asked once and
    // its logo takes the file's place.
    write_file(target, images::with_trailing_bytes(images::webp(8, 8), 1));
    ASSERT_TRUE(download().has_value());
    EXPECT_EQ(logo_requests(), 1u);
    EXPECT_TRUE(read_file(target) == logo);
    EXPECT_TRUE(service::check_cached_image(target, service::LOGO_IMAGE_LIMITS.max_bytes, 512));
    // A file that is not there is simply not valid; the check reports false and needs no separate
    // test for existence.
    EXPECT_FALSE(service::check_cached_image(dir.path() / "missing.webp", service::LOGO_IMAGE_LIMITS.max_bytes, 512));
}

}  // namespace

namespace {

using Clock = service::CachedImageVerdicts::Clock;
namespace fs = std::filesystem;

constexpr std::size_t logo_bytes = service::LOGO_IMAGE_LIMITS.max_bytes;
constexpr std::uint32_t logo_side = service::LOGO_IMAGE_LIMITS.max_side;

// The same bytes, of the same size, with the first chunk renamed: no longer a picture.
std::string damaged_copy(std::string bytes) {
    bytes.replace(12, 4, "XYZ ");
    // Checks the premise of the tests that use these bytes: if the altered picture still passed,
    // expecting a refusal from the cache would prove nothing.
    EXPECT_FALSE(service::is_valid_webp(bytes, logo_bytes, logo_side));
    return bytes;
}

// A clock the test sets; by default far after every file of the test was written, so each verdict
// counts as settled and is kept.
struct TestClock {
    // Taken once and then fixed, so time passes for the cache only when a test assigns a new
    // value; the tests hand over a function that reads this member by reference.
    Clock::time_point now = Clock::now() + std::chrono::hours(24);
};

TEST(CachedImageVerdicts, DecodesOnlyWhatIsNewOrChanged) {
    const std::string valid = images::webp(64, 32);
    const std::string other = images::webp(48, 48, 0x000000, 0xFFFFFF);
    // An hour back, so that the write time set on the damaged file is certain to differ from that
    // of the original.
    const auto long_ago = fs::file_time_type(Clock::now() - std::chrono::hours(1));
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool valid;
        std::size_t decodes;  // reading and decoding the file again, or not
    } cases[] = {
        {"left alone", [](const fs::path&) {}, true, 0},
        {"truncated by one byte", [&](const fs::path& p) { fs::resize_file(p, valid.size() - 1); }, false, 1},
        {"damaged in place, write time moved",
         [&](const fs::path& p) {
             write_file(p, damaged_copy(valid));
             fs::last_write_time(p, long_ago);
         },
         false, 1},
        {"replaced by a damaged file of the same size and write time",
         [&](const fs::path& p) {
             // The new file gets the old one's write time before it is renamed into place. Size
             // and write time then both match the remembered file, so a verdict resting on those
             // two alone would wrongly still hold.
             const auto written = fs::last_write_time(p);
             const auto next = fs::path(p).replace_extension("next");
             write_file(next, damaged_copy(valid));
             fs::last_write_time(next, written);
             fs::rename(next, p);
         },
         false, 1},
        {"replaced by another valid image", [&](const fs::path& p) { write_file(p, other); }, true, 1},
        {"removed", [](const fs::path& p) { fs::remove(p); }, false, 0},
        {"turned into a folder",
         [](const fs::path& p) {
             // Removal and a folder in the file's place both give false with no decode, since
             // there is no picture to read.
             fs::remove(p);
             fs::create_directory(p);
         },
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service_test::TempDir dir;
        const auto path = dir.path() / "city-1.webp";
        write_file(path, valid);
        TestClock clock;
        service::CachedImageVerdicts verdicts([&] { return clock.now; });
        ASSERT_TRUE(verdicts.check(path, logo_bytes, logo_side));
        ASSERT_TRUE(verdicts.check(path, logo_bytes, logo_side));
        // Two checks and one decode: the second answer came from the kept verdict. Without this
        // the counts below could not tell a kept verdict from a repeated one.
        ASSERT_EQ(verdicts.decodes(), 1u);

        c.change(path);
        EXPECT_EQ(verdicts.check(path, logo_bytes, logo_side), c.valid);
        // The 1 is the decode from before the change. A truncated file gives 1 + 1 = 2, while an
        // untouched or removed one stays at 1.
        EXPECT_EQ(verdicts.decodes(), 1 + c.decodes);
        // The new verdict is kept in turn.
        EXPECT_EQ(verdicts.check(path, logo_bytes, logo_side), c.valid);
        // Refusals are remembered like approvals, so a damaged file is not decoded again at each
        // check.
        EXPECT_EQ(verdicts.decodes(), 1 + c.decodes);
    }
}

TEST(CachedImageVerdicts, AVerdictHoldsOnlyForTheLimitsItWasReachedWith) {
    service_test::TempDir dir;
    const auto path = dir.path() / "wide.webp";
    write_file(path, images::webp(600, 20));
    TestClock clock;
    service::CachedImageVerdicts verdicts([&] { return clock.now; });
    EXPECT_TRUE(verdicts.check(path, service::BACKGROUND_IMAGE_LIMITS.max_bytes, service::BACKGROUND_IMAGE_LIMITS.max_side));
    EXPECT_FALSE(verdicts.check(path, logo_bytes, logo_side));
    EXPECT_TRUE(verdicts.check(path, service::BACKGROUND_IMAGE_LIMITS.max_bytes, service::BACKGROUND_IMAGE_LIMITS.max_side));
    // At 600 pixels wide the picture fits the background's 1920 but not the logo's 512. The third
    // check repeats the first one's limits and still decodes, so a file has one verdict at a time
    // and the logo check had replaced the earlier one.
    EXPECT_EQ(verdicts.decodes(), 3u);
}

TEST(CachedImageVerdicts, AFileTouchedJustBeforeItsCheckIsJudgedAgain) {
    service_test::TempDir dir;
    const auto path = dir.path() / "fresh.webp";
    write_file(path, images::webp(32, 32));
    TestClock clock;
    service::CachedImageVerdicts verdicts([&] { return clock.now; });

    // Read within the settling time of the file's last change: the figures may still hide a second write.
    const auto changed = platform::metadata(path).value().changed;
    // One millisecond short of the settling time: the verdict is right but may not be kept, so
    // both checks below decode and the count reaches 2.
    clock.now = changed + service::CachedImageVerdicts::settle_time - std::chrono::milliseconds(1);
    EXPECT_TRUE(verdicts.check(path, logo_bytes, logo_side));
    EXPECT_TRUE(verdicts.check(path, logo_bytes, logo_side));
    EXPECT_EQ(verdicts.decodes(), 2u);

    // One millisecond past the settling time. The first check decodes once more, because nothing
    // was kept before, and the second uses its verdict: 3 in all.
    clock.now = changed + service::CachedImageVerdicts::settle_time + std::chrono::milliseconds(1);
    EXPECT_TRUE(verdicts.check(path, logo_bytes, logo_side));
    EXPECT_TRUE(verdicts.check(path, logo_bytes, logo_side));
    EXPECT_EQ(verdicts.decodes(), 3u);

    // On the real clock a file just written is never taken on trust: the same-size damage below may
    // well share every timestamp with the file it overwrote.
    service::CachedImageVerdicts real;
    EXPECT_TRUE(real.check(path, logo_bytes, logo_side));
    const auto written = fs::last_write_time(path);
    write_file(path, damaged_copy(images::webp(32, 32)));
    // Putting the write time back leaves the damaged file with the size and write time it had when
    // it passed. The second decode shows that the earlier verdict was not reused.
    fs::last_write_time(path, written);
    EXPECT_FALSE(real.check(path, logo_bytes, logo_side));
    EXPECT_EQ(real.decodes(), 2u);
}

TEST(CachedImageVerdicts, ManyThreadsCheckingTheSameFilesAgree) {
    service_test::TempDir dir;
    std::vector<fs::path> paths;
    for (int i = 0; i < 16; ++i) {
        paths.push_back(dir.path() / ("bg-" + std::to_string(i) + ".webp"));
        // Lossless pictures are decoded on the decoder threads, lossy ones on the caller's.
        const auto picture = images::webp(40, 40, 0x000000, 0xFFFFFF, i % 2 == 0);
        // Files 3, 7, 11 and 15 are damaged, four of the sixteen. Their numbers are odd, so they
        // are all lossy; the even ones are lossless and valid.
        write_file(paths.back(), i % 4 == 3 ? damaged_copy(picture) : picture);
    }
    TestClock clock;
    service::CachedImageVerdicts verdicts([&] { return clock.now; });
    std::atomic<int> wrong{0};
    {
        // The inner block ends the life of the jthreads, and their destructors join. All 8 x 4 x
        // 16 = 512 checks are therefore finished before the counters are read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                for (int round = 0; round < 4; ++round) {
                    for (std::size_t i = 0; i < paths.size(); ++i) {
                        if (verdicts.check(paths[i], logo_bytes, logo_side) != (i % 4 != 3)) ++wrong;
                    }
                }
            });
        }
    }
    EXPECT_EQ(wrong.load(), 0);
    const auto decoded = verdicts.decodes();
    // Just a lower bound: each file needs one decode, but threads that meet the same new file
    // together may each decode it, so the exact number depends on timing.
    EXPECT_GE(decoded, paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(verdicts.check(paths[i], logo_bytes, logo_side), i % 4 != 3);
    // Once the threads are done every file has a kept verdict, and another pass over all sixteen
    // adds no decode.
    EXPECT_EQ(verdicts.decodes(), decoded);
}

}  // namespace

namespace {

// A lossy picture with a real alpha plane (an ALPH chunk in an extended file).
std::string lossy_with_alpha(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // The pixel number wraps at 256 and drives both the colours and the alpha value. The
        // varying alpha matters: a picture that is opaque throughout would be encoded without an
        // alpha plane.
        const auto n = static_cast<std::uint8_t>(i / 4);
        pixels[i] = n;
        pixels[i + 1] = static_cast<std::uint8_t>(255 - n);
        pixels[i + 2] = 0x80;
        pixels[i + 3] = static_cast<std::uint8_t>(n * 7);
    }
    std::uint8_t* out = nullptr;
    // The stride is in bytes, four for each pixel. libwebp allocates the output, so the bytes are
    // copied into the string before WebPFree releases them.
    const std::size_t size = WebPEncodeRGBA(pixels.data(), width, height, width * 4, 75.0f, &out);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

// What decoding the whole picture into a buffer of its full size says of the bytes.
bool decodes_at_full_size(const std::string& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    WebPBitstreamFeatures features{};
    // Reads just the headers, so bytes that fail here are refused before any pixel buffer is
    // allocated.
    if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return false;
    int width = 0;
    int height = 0;
    // Alpha is asked for only when the headers announce it. Either decoder returns null when the
    // bytes do not decode, and that is the whole verdict; the width and height are filled in but
    // not used.
    std::uint8_t* pixels = features.has_alpha ? WebPDecodeRGBA(data, bytes.size(), &width, &height)
                                              : WebPDecodeRGB(data, bytes.size(), &width, &height);
    WebPFree(pixels);
    return pixels != nullptr;
}

TEST(IsValidWebp, JudgesDamagedBitstreamsAsAFullSizeDecodeDoes) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"lossy", images::webp(200, 120)},
        {"lossless", images::webp(200, 120, 0x000000, 0xFFFFFF, true)},
        {"lossy with alpha", lossy_with_alpha(96, 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(service::is_valid_webp(c.bytes, logo_bytes, logo_side));
        // Single bit flips past the RIFF header, so that the sizes still agree and the bitstream decides.
        std::mt19937 random(20);
        int refused = 0;
        int accepted = 0;
        // The generator starts from a fixed seed for each picture, so every run flips the same
        // bits and a failure can be repeated.
        for (int i = 0; i < 400; ++i) {
            std::string bytes = c.bytes;
            // Skips the 12 bytes of the RIFF header and the 8 of the first chunk's header. For a
            // file of 100 bytes the remainder is 0 to 79, so the flipped byte is one of 20 to 99.
            const std::size_t at = 20 + random() % (bytes.size() - 20);
            bytes[at] = static_cast<char>(bytes[at] ^ (1u << (random() % 8)));
            const bool full = decodes_at_full_size(bytes);
            // The full-size decode is the yardstick: damage need not make a file invalid, since
            // many flips only change colours, so the two must agree on each copy and neither
            // answer is assumed.
            ASSERT_EQ(service::is_valid_webp(bytes, logo_bytes, logo_side), full) << "bit flipped in byte " << at;
            ++(full ? accepted : refused);
        }
        // Both outcomes must occur for each picture. If every flip were accepted, a check that
        // never looked at the bitstream would agree as well.
        EXPECT_GT(refused, 0);
        EXPECT_GT(accepted, 0);
    }
}

}  // namespace
