// Image fit (contain and cover) and the image cache: copies kept per size, each picture decoded once
// per size it is drawn at, and only plain files read.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/paths.h"
#include "gui/qt/qt_backend.h"
#include "gui/scene.h"
#include "gui/qt_testing.h"
#include "test_support.h"

namespace {

TEST(ImageFit, ContainFitsInsideAndCoverCropsToFill) {
    struct Case {
        const char* name;
        gui::Size image;
        gui::Bounds box;
        gui::ObjectFit fit;
        gui::Bounds source, destination;
    };
    const Case cases[] = {
        {"contain a wide image: bands above and below", {200, 100}, {{10, 10}, {100, 100}}, gui::ObjectFit::Contain,
         {{0, 0}, {200, 100}}, {{10, 35}, {100, 50}}},
        {"contain a tall image: bands left and right", {50, 100}, {{0, 0}, {54, 54}}, gui::ObjectFit::Contain,
         {{0, 0}, {50, 100}}, {{13.5f, 0}, {27, 54}}},
        {"cover a wide image: the middle of it", {200, 100}, {{0, 0}, {100, 100}}, gui::ObjectFit::Cover,
         {{50, 0}, {100, 100}}, {{0, 0}, {100, 100}}},
        {"cover a 1920 photo into a page", {1920, 1080}, {{0, 0}, {960, 400}}, gui::ObjectFit::Cover,
         {{0, 140}, {1920, 800}}, {{0, 0}, {960, 400}}},
        {"fill stretches", {10, 10}, {{0, 0}, {30, 20}}, gui::ObjectFit::Fill, {{0, 0}, {10, 10}}, {{0, 0}, {30, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = gui::place_image(c.image, c.box, c.fit);
        EXPECT_NEAR(p.source.origin.x, c.source.origin.x, 0.01);
        EXPECT_NEAR(p.source.origin.y, c.source.origin.y, 0.01);
        EXPECT_NEAR(p.source.size.width, c.source.size.width, 0.01);
        EXPECT_NEAR(p.source.size.height, c.source.size.height, 0.01);
        EXPECT_NEAR(p.destination.origin.x, c.destination.origin.x, 0.01);
        EXPECT_NEAR(p.destination.origin.y, c.destination.origin.y, 0.01);
        EXPECT_NEAR(p.destination.size.width, c.destination.size.width, 0.01);
        EXPECT_NEAR(p.destination.size.height, c.destination.size.height, 0.01);
    }
}

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui::qt_app();
        // ctest runs every case in its own process at once: each needs a folder of its own.
        dir_ = std::make_unique<test_support::TempDir>("orlo-gui-images");
        // Left half red, right half blue.
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::blue);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
        path_ = core::path_to_utf8(dir_->path() / "halves.png");
        ASSERT_TRUE(img.save(QString::fromStdString(path_)));
    }
    std::unique_ptr<test_support::TempDir> dir_;
    std::string path_;
};

TEST_F(ImageCacheTest, DecodesOncePerSizeAndLetsThePictureGoOnceItsCopiesExist) {
    gui::qt::ImageCache cache;
    const QImage& a = cache.scaled(path_, {100, 100}, gui::ObjectFit::Cover);
    const QImage& b = cache.scaled(path_, {100, 100}, gui::ObjectFit::Cover);
    EXPECT_EQ(&a, &b);
    cache.scaled(path_, {50, 25}, gui::ObjectFit::Contain);
    EXPECT_TRUE(cache.holds_original(path_)) << "within the frame that made the copies";
    cache.finish_frame();
    EXPECT_FALSE(cache.holds_original(path_));
    EXPECT_EQ(cache.bytes(), std::size_t(100 * 100 + 50 * 25) * 4) << "only the copies are held";

    // Frames that draw neither copy keep them: they come back without a decode.
    for (int frame = 0; frame < 5; ++frame) cache.finish_frame();
    EXPECT_EQ(cache.scaled(path_, {100, 100}, gui::ObjectFit::Cover).size(), QSize(100, 100));
    EXPECT_EQ(cache.scaled(path_, {50, 25}, gui::ObjectFit::Contain).size(), QSize(50, 25));
    EXPECT_EQ(cache.decoded_count(), 1u);
    EXPECT_EQ(cache.scaled_count(), 2u);

    // Another size is decoded for once more; the copies of other sizes stay.
    cache.scaled(path_, {200, 200}, gui::ObjectFit::Cover);
    cache.finish_frame();
    EXPECT_EQ(cache.decoded_count(), 2u);
    EXPECT_EQ(cache.copy_count(), 3u);
    EXPECT_EQ(cache.image_size(path_), QSize(200, 100)) << "the size outlives the pixels";
}

TEST_F(ImageCacheTest, ACopyOfNearlyItsSizeReplacesIt) {
    gui::qt::ImageCache cache;
    // A window resized a few pixels at a time: each frame's copy replaces the one before.
    for (int side = 100; side < 120; side += 4) {
        cache.scaled(path_, {side, side}, gui::ObjectFit::Cover);
        cache.finish_frame();
        EXPECT_EQ(cache.copy_count(), 1u) << "at " << side;
    }
    EXPECT_EQ(cache.bytes(), std::size_t(116 * 116) * 4);
    // Drawn twice in one frame at nearly one size (two elements), both stay.
    cache.scaled(path_, {116, 116}, gui::ObjectFit::Cover);
    cache.scaled(path_, {110, 110}, gui::ObjectFit::Cover);
    cache.finish_frame();
    EXPECT_EQ(cache.copy_count(), 2u);
}

TEST_F(ImageCacheTest, CoverShowsTheCentreOfTheImage) {
    gui::qt::ImageCache cache;
    const QImage& cover = cache.scaled(path_, {100, 100}, gui::ObjectFit::Cover);
    ASSERT_EQ(cover.size(), QSize(100, 100));
    EXPECT_GT(qRed(cover.pixel(20, 50)), 200);
    EXPECT_GT(qBlue(cover.pixel(80, 50)), 200);
}

TEST_F(ImageCacheTest, InTheBackgroundModeFilesAreDecodedOffThePaintPath) {
    gui::qt::ImageCache cache;
    int loaded = 0;
    cache.decode_in_background([&] { ++loaded; });
    EXPECT_FALSE(cache.ready(path_));
    // Asked again, the decode may already have arrived or not; either way it is still one job.
    const bool arrived = cache.ready(path_);
    EXPECT_EQ(cache.decoded_count(), 1u) << "asked again: still one job";
    if (!arrived) {
        EXPECT_TRUE(cache.original(path_).isNull()) << "the paint path decoded the file itself";
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loaded == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(loaded, 1);
    EXPECT_TRUE(cache.ready(path_));
    EXPECT_EQ(cache.original(path_).size(), QSize(200, 100));
    EXPECT_EQ(cache.decoded_count(), 1u);
}

// Waits until `has` holds, letting the decoded images arrive.
template <typename Condition>
bool arrives(Condition has) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!has() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return has();
}

// Each slide of a slideshow was decoded again (or scaled again from its full-size picture, kept for
// it) whenever it came round. Now each is decoded once, and only its copy stays.
TEST_F(ImageCacheTest, ASlideshowDecodesEachPictureOnceAndKeepsOnlyItsCopy) {
    std::vector<std::string> slides;
    for (int i = 0; i < 3; ++i) {
        slides.push_back(core::path_to_utf8(dir_->path() / ("slide-" + std::to_string(i) + ".png")));
        QImage img(400, 200, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 100, 200, 200));
        ASSERT_TRUE(img.save(QString::fromStdString(slides.back())));
    }
    gui::qt::ImageCache cache;
    cache.decode_in_background([] {});
    for (int round = 0; round < 3; ++round) {
        for (const auto& slide : slides) {
            // As the renderer draws a frame: the size first, then the copy.
            ASSERT_TRUE(arrives([&] {
                const bool drawn = cache.image_size(slide) && !cache.scaled(slide, {120, 90}, gui::ObjectFit::Cover).isNull();
                cache.finish_frame();
                return drawn;
            }));
            for (int idle = 0; idle < 3; ++idle) cache.finish_frame();
        }
    }
    EXPECT_EQ(cache.decoded_count(), 3u);
    EXPECT_EQ(cache.scaled_count(), 3u);
    for (const auto& slide : slides) EXPECT_FALSE(cache.holds_original(slide));
    EXPECT_EQ(cache.bytes(), std::size_t(3 * 120 * 90) * 4);
}

TEST_F(ImageCacheTest, WhileAPictureIsDecodedForANewSizeItsLastCopyStandsIn) {
    gui::qt::ImageCache cache;
    cache.decode_in_background([] {});
    ASSERT_TRUE(arrives([&] {
        const bool drawn = cache.image_size(path_) && !cache.scaled(path_, {100, 100}, gui::ObjectFit::Cover).isNull();
        cache.finish_frame();
        return drawn;
    }));
    cache.finish_frame();
    ASSERT_FALSE(cache.holds_original(path_));

    EXPECT_EQ(cache.scaled(path_, {110, 110}, gui::ObjectFit::Cover).size(), QSize(100, 100))
        << "the copy there is stands in, stretched by the painter";
    EXPECT_TRUE(cache.scaled(path_, {110, 110}, gui::ObjectFit::Contain).isNull()) << "no copy of that fit";
    cache.finish_frame();
    ASSERT_TRUE(arrives([&] {
        const bool exact = cache.scaled(path_, {110, 110}, gui::ObjectFit::Cover).size() == QSize(110, 110);
        cache.finish_frame();
        return exact;
    }));
    EXPECT_EQ(cache.copy_count(), 1u) << "the stand-in was replaced";
    EXPECT_EQ(cache.decoded_count(), 2u);
}

TEST_F(ImageCacheTest, AFileThatCannotBeReadIsTriedOnceAndReported) {
    gui::qt::ImageCache cache;
    std::string missing = core::path_to_utf8(dir_->path() / "missing.webp");
    EXPECT_TRUE(cache.original(missing).isNull());
    EXPECT_TRUE(cache.scaled(missing, {10, 10}, gui::ObjectFit::Cover).isNull());
    EXPECT_FALSE(cache.image_size(missing).has_value());
    EXPECT_EQ(cache.decoded_count(), 1u);
    EXPECT_EQ(cache.unreadable(), std::vector<std::string>{missing});
    EXPECT_EQ(cache.image_size(path_), QSize(200, 100));
    EXPECT_EQ(cache.unreadable().size(), 1u);
}

#ifndef _WIN32
// A pipe planted where an image was once blocked its decoding for ever (on the paint path itself where
// files are decoded when first asked). Windows has no named pipes in folders.
TEST_F(ImageCacheTest, APipeWhereAnImageWasIsNeverReadAndBlocksNothing) {
    const auto pipe = dir_->path() / "pipe.webp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string path = core::path_to_utf8(pipe);
    gui::qt::ImageCache cache;
    auto decoding = std::async(std::launch::async, [&] { return cache.original(path).isNull(); });
    if (decoding.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "the decoding blocked on the pipe";
        // A writer that comes and goes lets the blocked open end.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer != -1) ::close(writer);
    }
    EXPECT_TRUE(decoding.get());
    EXPECT_EQ(cache.unreadable(), std::vector<std::string>{path});
}
#endif

// Images of 512 × 512 pixels, 1 MiB each once decoded and as copies of their own size, under a budget
// of 4 MiB.
class ImageBudgetTest : public ImageCacheTest {
protected:
    static constexpr std::size_t mib = std::size_t(1) << 20;
    std::string image(int i) {
        std::string path = core::path_to_utf8(dir_->path() / ("photo-" + std::to_string(i) + ".png"));
        if (!std::filesystem::exists(core::path_from_utf8(path))) {
            QImage img(512, 512, QImage::Format_RGB32);
            img.fill(QColor::fromHsv(i * 30 % 360, 200, 200));
            EXPECT_TRUE(img.save(QString::fromStdString(path)));
        }
        return path;
    }
    const QImage& draw(int i) { return cache.scaled(image(i), {512, 512}, gui::ObjectFit::Cover); }
    std::size_t decodes_to_draw(int i) {
        const std::size_t before = cache.decoded_count();
        draw(i);
        return cache.decoded_count() - before;
    }
    gui::qt::ImageCache cache{4 * mib};
};

TEST_F(ImageBudgetTest, MoreImagesThanTheBudgetHoldsStayUnderItLeastRecentlyUsedFirst) {
    // A slideshow of more photos than the budget holds, one a frame.
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(draw(i).isNull());
        cache.finish_frame();
        EXPECT_LE(cache.bytes(), cache.budget()) << "after photo " << i;
    }
    EXPECT_EQ(cache.decoded_count(), 12u);
    EXPECT_EQ(decodes_to_draw(11), 0u);
    cache.finish_frame();

    // Photo 9 drawn again just now outlives photo 10, drawn before it.
    EXPECT_EQ(decodes_to_draw(9), 0u);
    cache.finish_frame();
    draw(12);
    draw(13);
    cache.finish_frame();
    EXPECT_LE(cache.bytes(), cache.budget());
    EXPECT_EQ(decodes_to_draw(9), 0u);
    EXPECT_EQ(decodes_to_draw(10), 1u) << "dropped, so decoded again when drawn again";
    EXPECT_EQ(decodes_to_draw(0), 1u);
}

TEST_F(ImageBudgetTest, AFrameThatNeedsMoreThanTheBudgetKeepsWhatItDrew) {
    for (int i = 0; i < 6; ++i) draw(i);
    cache.finish_frame();
    EXPECT_EQ(cache.bytes(), 6 * mib) << "all of them were drawn in that frame";
    draw(5);
    cache.finish_frame();
    EXPECT_LE(cache.bytes(), cache.budget());
    EXPECT_EQ(decodes_to_draw(5), 0u);
}

}  // namespace
