// The main window rendered by the real Qt backend offscreen, at 1240 x 780 and at device pixel
// ratio 2, in every screen and all five languages. Each picture's pixels are checked (window colour,
// accent, text present) and every text of the frame must have a glyph in the fonts it is drawn with.
// With ORLO_SCREENSHOT_DIR set the same pictures are written there (scripts/screenshots, docs/).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <memory>
#include <string>

#include "gui/gui.h"
#include "gui/qt/qt_backend.h"
#include "gui/qt_testing.h"
#include "launcher_fixture.h"
#include "main/window.h"

namespace launcher::testing {
namespace {

using namespace gui;

// A QtTestApp with the program's own icons.
struct LauncherQtApp : QtTestApp {
    LauncherQtApp() : QtTestApp(std::make_shared<const launcher::Assets>()) {}
};
using Fixture = launcher::testing::LauncherWindow<LauncherQtApp>;

// Logos and backgrounds as the image cache would hold them.
void write_demo_images(const std::filesystem::path& folder) {
    auto gradient = [](int w, int h, QColor from, QColor to) {
        QImage image(w, h, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, w, h);
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        p.fillRect(image.rect(), g);
        return image;
    };
    auto save = [&](const QImage& image, const char* name) {
        ASSERT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    };
    save(gradient(256, 256, QColor(0x27, 0x1D, 0x35), QColor(0xF5, 0x8B, 0xC3)), "neon-logo.png");
    save(gradient(1280, 720, QColor(0x2A, 0x12, 0x40), QColor(0xE0, 0x5A, 0x9E)), "neon-bg-1.png");
    save(gradient(1280, 720, QColor(0x10, 0x24, 0x48), QColor(0x6A, 0x3C, 0xA0)), "neon-bg-2.png");
    save(gradient(1280, 720, QColor(0x40, 0x18, 0x20), QColor(0xF0, 0xA0, 0x60)), "neon-bg-3.png");
}

struct Pixel {
    Point at;  // in px of the window
    std::uint32_t colour;
};

struct Shot {
    const char* name;
    const char* language;
    std::function<void(Launcher&)> setup;
    std::vector<Pixel> pixels;
    Size size{1240, 780};
    float scale = 1;
    // Opens the language menu before the picture.
    bool menu_open = false;
    // The header is not covered by the content overlay.
    bool header_shows = true;
};

QRgb pixel(const QImage& image, Point at, float scale) {
    return image.pixel(int(at.x * scale), int(at.y * scale)) & 0xFFFFFF;
}

void signed_in(Launcher& l) { launcher::testing::sign_in_with_demo_cities(l); }

TEST(Screenshots, EveryScreenAndLanguageRendersWithItsColoursAndGlyphs) {
    test_support::TempDir images;
    write_demo_images(images.path());
    const auto with_images = [&](std::function<void(Launcher&)> more) {
        return [&images, more](Launcher& l) {
            signed_in(l);
            l.servers = launcher::testing::demo_cities(images.path());
            if (more) more(l);
        };
    };
    // The window colour beside the footer's brand, the accent on the Play button, the panel colour
    // inside the content overlay's dialog and the dropdown.
    const Pixel footer{{8, 770}, 0x1B1426};
    const Pixel play{{290, 448}, 0xF58BC3};
    const Pixel sign_in{{100, 600}, 0x1B1426};
    // The favourites filter on, over two favourite cities: its label reads "only favourites".
    const auto favourites_only = [](Launcher& l) {
        l.preferences.favorites = {l.servers[0].id, l.servers[1].id};
        l.favorites_only = true;
    };
    const Shot shots[] = {
        {"signed-out", "en", [](Launcher&) {}, {sign_in}},
        {"signed-in", "en", with_images(nullptr), {footer, play}},
        {"city-offline", "en", with_images([](Launcher& l) { l.selected = 2; }), {footer, {{279, 588}, 0xF0B35D}}},
        {"signed-in-dpr2", "en", with_images(nullptr), {footer, play}, {1240, 780}, 2},
        {"signed-in-1000x680", "en", with_images(nullptr), {{{8, 670}, 0x1B1426}, {{290, 348}, 0xF58BC3}}, {1000, 680}},
        {"city-rules", "en", with_images([](Launcher& l) { l.content = launcher::ContentPage::Rules; }), {{{250, 115}, 0x271D35}},
         {1240, 780}, 1, false, false},
        {"language-menu", "en", with_images(nullptr), {footer, {{1162, 120}, 0x271D35}}, {1240, 780}, 1, true},
        {"legal-terms", "en", [](Launcher& l) { l.legal = launcher::LegalKind::Terms; }, {footer}},
        {"signed-in-th", "th", with_images(favourites_only), {footer, play}},
        {"signed-in-zh-CN", "zh-CN", with_images(nullptr), {footer, play}},
        {"signed-in-ja", "ja", with_images(favourites_only), {footer, play}},
        {"signed-in-zh-TW", "zh-TW", with_images(nullptr), {footer, play}},
        {"signed-out-ja", "ja", [](Launcher&) {}, {sign_in}},
        {"legal-privacy-th", "th", [](Launcher& l) { l.legal = launcher::LegalKind::Privacy; }, {footer}},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        Fixture f(shot.setup, shot.size);
        LanguageScope language(shot.language);
        f.change([&](Launcher& l) {
            if (shot.menu_open) l.open_menu = launcher::header_language_menu;
        });
        f.t.process_events();
        const QImage image = screenshot(*f.window, shot.name, shot.scale);
        ASSERT_EQ(image.width(), int(shot.size.width * shot.scale));
        ASSERT_EQ(image.height(), int(shot.size.height * shot.scale));

        for (const Pixel& p : shot.pixels) {
            EXPECT_EQ(pixel(image, p.at, shot.scale), p.colour) << p.at.x << ", " << p.at.y;
        }
        if (shot.header_shows) {
            // The header's app mark is accent-coloured on every screen, and the brand word beside it
            // paints light pixels: text is there.
            EXPECT_EQ(pixel(image, {15, 12}, shot.scale), 0xF58BC3u);
            bool light = false;
            for (int x = 36; x < 70 && !light; ++x)
                for (int y = 12; y < 24 && !light; ++y) light = qGray(image.pixel(int(x * shot.scale), int(y * shot.scale))) > 200;
            EXPECT_TRUE(light) << "no text in the header";
        }
        expect_every_glyph_present(*f.window);
    }
}

}  // namespace
}  // namespace launcher::testing
