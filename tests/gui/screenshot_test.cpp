// A small sample tree drawn in a real Qt window on the offscreen platform, checked by sampling the
// colours of the rendered pixels: gradient direction, rounded corners, a one-sided border, a tinted
// SVG, an image with cover, group opacity and an ellipsis.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <filesystem>

#include "core/paths.h"
#include "gui/gui.h"
#include "gui/qt/qt_backend.h"
#include "gui/qt_platform.h"
#include "gui/testing.h"
#include "gui/qt_testing.h"

namespace {

using namespace gui;

// Draws known shapes in Qt windows and checks single pixels, with positions and colours that
// follow from the layout numbers in the trees. The first test lays out Sample at fixed window
// coordinates and also reads the painted scene where pixels cannot tell, as for the text of a
// shortened line. The others cover writing the picture to disk, opacity groups inside one another,
// and the list of resources that could not be drawn. This SVG is the one asset that draws
// correctly, and two of the tests share it.
constexpr std::string_view square_svg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect x="0" y="0" width="16" height="16" fill="#000000"/></svg>)";

// Paints one shaped line whose second run is underlined and struck through, as a field paints its
// composition.
struct DecoratedLine {
    // The height equals the line height given to paint_line, and the whole size equals the box
    // Sample places around it, so the line box fills rows 120 to 149 of the window.
    Style request_layout(RequestLayoutContext&) {
        Style s;
        s.size = {px(120), px(30)};
        return s;
    }
    ShapedLine prepaint(Bounds, PrepaintContext& cx) {
        std::string text = "abc" "WWWW";
        // Run lengths count bytes of the text: 3 for "abc" and 4 for "WWWW", together the whole
        // string.
        TextRun plain = cx.text_style().to_run(3);
        TextRun marked = cx.text_style().to_run(4);
        marked.underline = UnderlineStyle{rgb(0xFF0000), 2, false};
        marked.background_color = rgb(0x00FF00);
        TextRun runs[] = {plain, marked};
        return cx.shape_line(text, 16, runs);
    }
    // The line shaped in prepaint is handed in here, so painting does no shaping of its own.
    void paint(Bounds bounds, ShapedLine& line, PaintContext& cx) { cx.paint_line(bounds.origin, 30, line); }
};

struct Sample {
    std::string photo;
    AnyElement render(Window&, Context<Sample>&) {
        // The root fills the window and is the containing box, so these numbers are window pixels:
        // at(10, 10, 100, 40) covers x 10 to 109 and y 10 to 49. The samples in the test are
        // picked from them.
        auto at = [](float x, float y, float w, float h) { return div().absolute().left(px(x)).top(px(y)).w(px(w)).h(px(h)); };
        return div()
            .size_full()
            .relative()
            .bg(rgb(0xFFFFFF))
            .text_color(rgb(0x000000))
            .child(at(10, 10, 100, 40).id("gradient-right").bg(linear_gradient(90, color_stop(rgb(0xFF0000), 0), color_stop(rgb(0x0000FF), 1))))
            .child(at(120, 10, 40, 100).id("gradient-down").bg(linear_gradient(180, color_stop(rgb(0x00FF00), 0), color_stop(rgb(0x000000), 1))))
            .child(at(170, 10, 100, 100).id("rounded").rounded(px(30)).bg(rgb(0x6633CC)))
            .child(at(280, 10, 80, 40).id("left-border").bg(rgb(0xFFFFFF)).border_l(6).border_color(rgb(0x00AA00)))
            .child(at(370, 10, 32, 32).child(svg("square.svg").size_full().color(rgb(0xFF00FF))))
            .child(at(10, 120, 100, 100).child(img(core::path_from_utf8(photo)).object_fit(ObjectFit::Cover).size_full()))
            .child(at(120, 120, 60, 60).bg(rgb(0x000000)).child(div().size_full().opacity(0.6f).bg(rgb(0xFFFFFF))))
            .child(at(190, 120, 90, 24).id("truncated").truncate().text_size(px(14)).child("A very long server name that cannot fit"))
            .child(at(300, 120, 120, 30).id("decorated").child(custom(DecoratedLine{})));
    }
};

TEST(Screenshot, SampleTreePixels) {
    // Qt needs its application object before a window can be made.
    gui::qt_app();
    auto dir = std::filesystem::temp_directory_path() / ("gui-shot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The left half is red and the right half blue, so a wrong crop or a stretched picture moves
    // the border between the colours.
    QImage photo(200, 100, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) photo.setPixel(x, y, qRgb(255, 0, 0));
    std::string photo_path = core::path_to_utf8(dir / "photo.png");
    ASSERT_TRUE(photo.save(QString::fromStdString(photo_path)));

    auto assets = std::make_shared<StaticAssetSource>(std::vector<std::pair<std::string, std::string_view>>{{"square.svg", square_svg}});
    App app(make_qt_platform(), assets);
    auto root = app.new_entity<Sample>([&](auto&) { return Sample{photo_path}; });
    WindowOptions options;
    options.bounds = {{0, 0}, {420, 240}};
    auto handle = app.open_window(options, [&](Window&, App&) { return view_of(root); });
    ASSERT_TRUE(handle.has_value());
    Window* window = app.window_by_id(handle->window_id());
    window->draw(true);
    QImage shot = screenshot(*window, "sample-tree");
    ASSERT_EQ(shot.size(), QSize(420, 240));
    // From here on px hides gui::px and reads the colour of one pixel of the shot.
    auto px = [&](int x, int y) { return QColor(shot.pixel(x, y)); };

    // A 90deg gradient runs left to right; 180deg runs top to bottom.
    EXPECT_GT(px(12, 30).red(), 230);
    EXPECT_LT(px(12, 30).blue(), 30);
    EXPECT_GT(px(107, 30).blue(), 230);
    // Halfway along the box from x 10 to 110, red has fallen from 255 to about 128. The tolerance
    // leaves room for rounding and for sampling at pixel centres.
    EXPECT_NEAR(px(60, 30).red(), 128, 12);
    EXPECT_GT(px(140, 12).green(), 230);
    EXPECT_LT(px(140, 107).green(), 30);
    // Rounded corners: the corner pixel stays white, the middle is filled.
    EXPECT_EQ(px(172, 12), QColor(255, 255, 255));
    EXPECT_EQ(px(220, 60), QColor(0x66, 0x33, 0xCC));
    // With a radius of 30 the left side is straight from y 40 to 80, so even the second column is
    // filled. The pixel at (172, 12) is about 40 px from the arc's centre at (200, 40) and so lies
    // outside the shape.
    EXPECT_EQ(px(171, 60), QColor(0x66, 0x33, 0xCC)) << "the straight edge is not rounded";
    // A border on the left side only.
    EXPECT_EQ(px(282, 30), QColor(0x00, 0xAA, 0x00));
    // The box is as white as the page, so only a border could colour these samples. They lie 3 px
    // from the right edge and 2 px from the top, where a 6 px border on those sides would show.
    EXPECT_EQ(px(357, 30), QColor(255, 255, 255));
    EXPECT_EQ(px(320, 12), QColor(255, 255, 255));
    // The black SVG is drawn in the one tint colour.
    EXPECT_EQ(px(386, 26), QColor(255, 0, 255));
    // Cover shows the centre of the 2:1 photo: red on the left, blue on the right.
    EXPECT_GT(px(30, 170).red(), 200);
    // The photo is 100 px high like its box, so it keeps its scale and loses 50 px on either side.
    // Red meets blue at x 60, well away from both samples.
    EXPECT_GT(px(90, 170).blue(), 200);
    // White at opacity 0.6 over black.
    EXPECT_NEAR(px(150, 150).red(), 153, 3);
    // The truncated line ends in "…" and no ink leaves its box.
    bool ellipsis = false;
    // Pixels cannot tell which characters were drawn, so the shaped line is read from the scene.
    // The bytes are the UTF-8 form of the ellipsis, and the half pixel allows for rounding against
    // the 90 px box.
    for (const auto& p : window->scene().primitives)
        if (const auto* t = std::get_if<TextPrimitive>(&p))
            if (t->line.text.ends_with("\xE2\x80\xA6") && t->line.width() <= 90.5f) ellipsis = true;
    EXPECT_TRUE(ellipsis);
    // Ink is black on white, so a red channel below 128 counts as ink. Column 280 is left out, as
    // a smoothed edge may touch it, and the outside strip stops before x 300, where the decorated
    // box begins.
    int ink_inside = 0, ink_outside = 0;
    for (int y = 120; y < 144; ++y) {
        for (int x = 190; x < 280; ++x) ink_inside += px(x, y).red() < 128;
        for (int x = 281; x < 300; ++x) ink_outside += px(x, y).red() < 128;
    }
    EXPECT_GT(ink_inside, 20);
    EXPECT_EQ(ink_outside, 0);
    // A run's background fills its part of the line box; its underline lies under the glyphs.
    Node& decorated = element(*window, "decorated");
    // Where the second run starts depends on the font, so it is asked of the shaped line: index 3
    // is the first byte after "abc".
    float second_run_x = 0;
    for (const auto& p : window->scene().primitives)
        if (const auto* t = std::get_if<TextPrimitive>(&p); t && t->line.text == "abcWWWW") second_run_x = t->line.x_for_index(3);
    // Also stops the test when no such line was painted, which leaves the value at 0.
    ASSERT_GT(second_run_x, 5);
    int x = int(decorated.bounds.left() + second_run_x) + 3;
    EXPECT_EQ(px(int(decorated.bounds.left()) + 1, 122), QColor(255, 255, 255)) << "no background under the first run";
    EXPECT_EQ(px(x, 121), QColor(0, 255, 0));
    // The underline's height depends on the font too, so the whole column is searched for pure red
    // and no row is fixed.
    int red_rows = 0;
    for (int y = 120; y < 150; ++y) red_rows += px(x, y) == QColor(255, 0, 0);
    EXPECT_GE(red_rows, 2) << "a 2 px underline";
    std::filesystem::remove_all(dir);
}

TEST(Screenshot, IsTheRenderedPictureWrittenWhereTheScreenshotFolderPoints) {
    auto dir = std::filesystem::temp_directory_path() / ("gui-shots-" + std::to_string(::getpid()));
    QtTestApp t;
    Window& w = t.open_window({64, 32}, [](Window&, App&) {
        return AnyView{0, [](Window&, App&) { return AnyElement(div().size_full().bg(rgb(0x271D35)).child(div().w(px(16)).h_full().bg(rgb(0xFFB0D9)))); }};
    });
    // Cleared first, so a folder set in the environment of the test run cannot make this call
    // write.
    qunsetenv("ORLO_SCREENSHOT_DIR");
    QImage unwritten = screenshot(w, "strip");
    EXPECT_FALSE(std::filesystem::exists(dir / "strip.png"));
    // The test has not created this folder, so reading the file back below also shows that
    // screenshot creates it.
    qputenv("ORLO_SCREENSHOT_DIR", QByteArray::fromStdString(core::path_to_utf8(dir)));
    QImage shot = screenshot(w, "strip");
    // Cleared before the checks, so a failed assertion cannot leave the variable set for later
    // tests.
    qunsetenv("ORLO_SCREENSHOT_DIR");
    QImage written(QString::fromStdString(core::path_to_utf8(dir / "strip.png")));
    ASSERT_FALSE(written.isNull());
    // A PNG may load in another pixel format than the one it was saved from, so both sides are
    // converted before they are compared.
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), shot.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(shot, unwritten);
    EXPECT_EQ(QColor(shot.pixel(4, 16)), QColor(0xFF, 0xB0, 0xD9));
    EXPECT_EQ(QColor(shot.pixel(40, 16)), QColor(0x27, 0x1D, 0x35));
    EXPECT_TRUE(write_png(w, dir / "again.png").has_value());
    // No folder can be made under /proc, so the write fails whatever rights the test runs with.
    EXPECT_FALSE(write_png(shot, "/proc/no-such-place/x.png").has_value());
    std::filesystem::remove_all(dir);
}

TEST(Screenshot, NestedOpacityGroupsComposeTheirOpacities) {
    QtTestApp t;
    Window& w = t.open_window({60, 20}, [](Window&, App&) {
        return AnyView{0, [](Window&, App&) {
                           // The innermost div has no background: it adds a third group inside the
                           // other two without adding colour, so the expected values depend on the
                           // outer two opacities alone.
                           auto dimmed = [](float outer, float inner) {
                               return div().w(px(20)).h_full().opacity(outer).child(
                                   div().size_full().opacity(inner).bg(rgb(0xFFFFFF)).child(div().size_full().opacity(0.999f)));
                           };
                           return AnyElement(div().size_full().flex_row().bg(rgb(0x000000)).child(dimmed(0.5f, 0.5f)).child(dimmed(1, 0.5f)).child(dimmed(0.5f, 1)));
                       }};
    });
    QImage shot = render(w);
    // White over black at 0.5 times 0.5 gives 255 / 4, about 64. Applying only one of the two
    // opacities would give 128, as in the next two strips.
    EXPECT_NEAR(QColor(shot.pixel(10, 10)).red(), 64, 3) << "a half of a half";
    EXPECT_NEAR(QColor(shot.pixel(30, 10)).red(), 128, 3);
    EXPECT_NEAR(QColor(shot.pixel(50, 10)).red(), 128, 3);
}

TEST(Screenshot, ImagesAndAssetsThatCannotBeDrawnAreNamed) {
    // "<svg" is found but cannot be parsed, while icons/missing.svg is not in the source at all.
    // Both have to be reported.
    auto assets = std::make_shared<StaticAssetSource>(std::vector<std::pair<std::string, std::string_view>>{
        {"square.svg", square_svg}, {"broken.svg", "<svg"}});
    QtTestApp t(assets);
    Window& w = t.open_window({100, 40}, [](Window&, App&) {
        return AnyView{0, [](Window&, App&) {
                           return AnyElement(div()
                                                 .size_full()
                                                 .child(img("/no/such/photo.png").size(px(20)))
                                                 .child(svg("square.svg").size(px(20)))
                                                 .child(svg("icons/missing.svg").size(px(20)))
                                                 .child(svg("broken.svg").size(px(20))));
                       }};
    });
    // The names come in tree order, and square.svg, which draws, is not among them.
    EXPECT_EQ(undrawable_resources(w), (std::vector<std::string>{"/no/such/photo.png", "icons/missing.svg", "broken.svg"}));
}

}  // namespace
