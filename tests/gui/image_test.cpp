// Image fit (contain and cover) and the image cache: decoded once, scaled copies kept per size.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <memory>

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

TEST_F(ImageCacheTest, DecodesOnceAndKeepsOneScaledCopyPerSize) {
    gui::qt::ImageCache cache;
    EXPECT_EQ(cache.original(path_).size(), QSize(200, 100));
    cache.original(path_);
    const QImage& a = cache.scaled(path_, {100, 100}, gui::ObjectFit::Cover);
    const QImage& b = cache.scaled(path_, {100, 100}, gui::ObjectFit::Cover);
    EXPECT_EQ(&a, &b);
    cache.finish_frame();
    cache.scaled(path_, {100, 100}, gui::ObjectFit::Cover);  // kept across a frame
    cache.scaled(path_, {50, 25}, gui::ObjectFit::Contain);
    EXPECT_EQ(cache.decoded_count(), 1u);
    EXPECT_EQ(cache.scaled_count(), 2u);
    // A size two frames away from the screen is scaled again when it comes back.
    for (int frame = 0; frame < 2; ++frame) {
        cache.finish_frame();
        cache.scaled(path_, {50, 25}, gui::ObjectFit::Contain);
    }
    cache.finish_frame();
    cache.scaled(path_, {100, 100}, gui::ObjectFit::Cover);
    EXPECT_EQ(cache.scaled_count(), 3u);
    EXPECT_EQ(cache.bytes(), std::size_t(200 * 100 + 50 * 25 + 100 * 100) * 4);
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

// Images of 512 × 512 pixels, 1 MiB each once decoded, under a budget of 4 MiB.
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
    gui::qt::ImageCache cache{4 * mib};
};

TEST_F(ImageBudgetTest, MoreImagesThanTheBudgetHoldsStayUnderItLeastRecentlyUsedFirst) {
    // A slideshow: each frame shows one photo scaled to a quarter, one after the other.
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(cache.scaled(image(i), {256, 256}, gui::ObjectFit::Cover).isNull());
        cache.finish_frame();
        EXPECT_LE(cache.bytes(), cache.budget()) << "after photo " << i;
    }
    EXPECT_EQ(cache.decoded_count(), 12u);
    EXPECT_FALSE(cache.holds_original(image(0)));
    EXPECT_TRUE(cache.holds_original(image(11)));
    EXPECT_EQ(cache.image_size(image(0)), QSize(512, 512)) << "the size outlives the pixels";

    // Photo 9 used again just now outlives photo 10, used before it.
    cache.original(image(9));
    cache.finish_frame();
    cache.original(image(12));
    cache.original(image(13));
    cache.finish_frame();
    EXPECT_TRUE(cache.holds_original(image(9)));
    EXPECT_FALSE(cache.holds_original(image(10)));
    EXPECT_LE(cache.bytes(), cache.budget());
    EXPECT_EQ(cache.original(image(0)).size(), QSize(512, 512)) << "decoded again when asked again";
    EXPECT_EQ(cache.decoded_count(), 15u);
}

TEST_F(ImageBudgetTest, AFrameThatNeedsMoreThanTheBudgetKeepsWhatItDrew) {
    for (int i = 0; i < 6; ++i) cache.original(image(i));
    cache.finish_frame();
    EXPECT_EQ(cache.bytes(), 6 * mib) << "all of them were drawn in that frame";
    cache.original(image(5));
    cache.finish_frame();
    EXPECT_LE(cache.bytes(), cache.budget());
    EXPECT_TRUE(cache.holds_original(image(5)));
}

}  // namespace
