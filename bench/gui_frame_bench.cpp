// One frame of a tree shaped like the launcher's signed-in screen at 1240 × 780, with 24 or 100 cities
// in the sidebar: build, layout, prepaint and paint with QPainter into the window's raster backing
// store (Qt offscreen platform).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "gui/gui.h"
#include "gui/qt/qt_backend.h"
#include "gui/qt_platform.h"

namespace {

using namespace gui;

// Times frames of a fixed widget tree that stands in for real data, so the cost depends only on
// the number of city rows. Each benchmark makes its own App and window with a SignedIn entity as
// the root view, and the benchmark argument becomes that entity's city count. Each forced draw has
// the view build its tree again and leaves a scene in the window. The full benchmark then hands
// that scene to qt::Renderer, while the layout-only one stops after the draw, so the difference
// between the two is the painting.
constexpr std::string_view mark_svg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128"><circle cx="64" cy="64" r="40" fill="#fff"/></svg>)";

// Both strings are taken by value and moved into the element. The result is an ordinary Div, so
// callers can nest it or go on chaining. The empty click handler still gives the button a
// listener, and the hover and active closures give it state styles, so it carries the same kinds
// of handlers as a working button. Ids must differ within the tree, and each call in render passes
// its own.
Div button(std::string id, std::string label) {
    return div()
        .id(std::move(id))
        .p_y(rem(0.75f))
        .p_x(rem(1))
        .rounded(rem(0.5f))
        .bg(rgb(0x352741))
        .border(1)
        .border_color(rgb(0x503D62))
        .text_color(rgb(0xF7F0FC))
        .text_size(rem(0.875f))
        .cursor_pointer()
        .block_mouse()
        .hover([](StyleRefinement s) { return s.bg(rgb(0x47344F)).border_color(rgb(0x886697)); })
        .active([](StyleRefinement s) { return s.bg(rgb(0x563D63)); })
        .on_click([](const ClickEvent&, Window&, App&) {})
        .child(std::move(label));
}

// The benchmarks build this with SignedIn{n}, which fills the first member. Keep cities first and
// the struct an aggregate, or that initialiser changes meaning or stops compiling.
struct SignedIn {
    int cities = 24;
    int frame = 0;
    AnyElement render(Window&, Context<SignedIn>&) {
        // The counter does not feed into the tree, so successive frames with the same city count
        // have identical content and their times can be compared.
        ++frame;
        auto header = div()
                          .h(px(36))
                          .flex_none()
                          .p_x(rem(0.75f))
                          .flex_row()
                          .items_center()
                          .gap(px(6))
                          .bg(rgb(0x1B1426))
                          .border_b(1)
                          .border_color(rgb(0x503D62))
                          .window_drag_area()
                          .child(div().size(px(18)).rounded(rem(0.375f)).bg(rgb(0xF58BC3)).child(svg("app-mark.svg").size_full().color(rgb(0x1B1426))))
                          .child(div().flex_1().text_size(px(12)).font_weight(FontWeight::extra_bold()).child("ORLO"))
                          .child(button("toggle", "EN ▾"))
                          .child(button("minimize", "−"))
                          .child(button("close", "×"));
        // As in CSS flexbox, flex_1 with a zero minimum height lets the list shrink below the
        // height of its rows. Without the zero minimum, 100 rows would push the sidebar's footer
        // out instead of scrolling.
        auto list = div().id("server-list").flex_1().min_h(px(0)).overflow_y_scroll().flex_col().gap(rem(0.5f));
        // Apart from the count label in the sidebar, this loop is the only part of the tree that
        // depends on cities, so the gap between the 24 and 100 runs is the cost of 76 more rows.
        for (int i = 0; i < cities; ++i) {
            // The builder is moved into child() and the result assigned back, which avoids copying
            // the rows gathered so far. The index in the id keeps the rows distinct. Row 2 alone
            // has the selected look, and every third row from 0 a filled heart: 8 of 24, or 34 of
            // 100.
            list = std::move(list).child(
                div()
                    .id("city", std::uint64_t(i))
                    .flex_none()
                    .w_full()
                    .flex_row()
                    .items_center()
                    .gap(rem(0.75f))
                    .p(rem(0.75f))
                    .rounded(rem(0.5f))
                    .border(1)
                    .border_color(rgb(i == 2 ? 0xB36B9A : 0x271D35))
                    .bg(rgb(i == 2 ? 0x43243E : 0x271D35))
                    .cursor_pointer()
                    .hover([](StyleRefinement s) { return s.bg(rgb(0x352741)); })
                    .on_click([](const ClickEvent&, Window&, App&) {})
                    .child(div().size(px(38)).flex_none().rounded(rem(0.5f)).bg(rgb(0x352741)).items_center().justify_center().child("LS"))
                    .child(div()
                               .flex_1()
                               .min_w(px(0))
                               .flex_col()
                               .gap(px(2))
                               .child(div().truncate().text_size(rem(0.875f)).font_weight(FontWeight::bold()).child("Los Santos Roleplay " + std::to_string(i)))
                               .child(div().truncate().text_size(rem(0.75f)).text_color(rgb(0xBEAECF)).child("Serious roleplay")))
                    .child(div().text_size(rem(0.75f)).child(i % 3 == 0 ? "♥" : "♡")));
        }
        // The list is moved in here and must not be used afterwards. It sits between children of
        // their own height and takes the height they leave.
        auto sidebar = div()
                           .w(px(238))
                           .flex_none()
                           .bg(rgb(0x271D35))
                           .border_r(1)
                           .border_color(rgb(0x503D62))
                           .flex_col()
                           .gap(rem(1))
                           .p(rem(1))
                           .child(div().flex_row().justify_between().items_center().child(div().text_size(rem(0.875f)).child("Servers")).child(div().text_size(rem(0.75f)).child(std::to_string(cities))))
                           .child(div().h(px(46)).border(1).border_color(rgb(0x503D62)).rounded(rem(0.5f)).bg(rgb(0x1B1426)).p_x(px(10)).items_center().child("Search servers"))
                           .child(button("favorites-filter", "♡ Favorites"))
                           .child(std::move(list))
                           .child(div().border_t(1).border_color(rgb(0x503D62)).pt(rem(1)).flex_col().gap(rem(0.5f)).child(button("manage", "Manage servers")).child(button("sign-out", "Sign out")));
        auto description = div().id("city-description").flex_1().min_h(px(0)).overflow_y_scroll().max_w(px(640)).flex_col().gap(rem(0.5f)).text_size(rem(0.875f)).line_height(px(23));
        for (int p = 0; p < 4; ++p)
            description = std::move(description).child(div().child(
                "A living city with its own economy, player-run businesses and a justice system. Join the "
                "community, build your story and meet new people every night."));
        // The two rings share a centre: -70 + 360 / 2 and -10 + 240 / 2 both give 110 px from the
        // top and right edges. relative() makes the page the box they are placed against, and
        // overflow_hidden() cuts off what sticks out. The content is added after them so that it
        // lies on top.
        auto page = div()
                        .flex_1()
                        .min_h(px(0))
                        .relative()
                        .overflow_hidden()
                        .rounded(rem(1))
                        .border(1)
                        .border_color(rgb(0x503D62))
                        .bg(linear_gradient(125, color_stop(rgb(0x271D35), 0), color_stop(rgb(0x1B1426), 1)))
                        .child(div().absolute().top(px(-70)).right(px(-70)).size(px(360)).rounded(px(9999)).border(1).border_color(rgb(0xF58BC3).with_alpha(24 / 255.0f)))
                        .child(div().absolute().top(px(-10)).right(px(-10)).size(px(240)).rounded(px(9999)).border(1).border_color(rgb(0xF58BC3).with_alpha(32 / 255.0f)))
                        .child(div()
                                   .size_full()
                                   .relative()
                                   .p(rem(1.5f))
                                   .flex_col()
                                   .gap(rem(1))
                                   .text_color(rgb(0xF7F0FC))
                                   .child(div().flex_row().items_center().gap(rem(0.75f)).child(div().text_size(rem(0.75f)).font_weight(FontWeight::bold()).child("SERIOUS RP")).child(div().flex_1()).child(div().p_y(rem(0.5f)).p_x(rem(0.75f)).rounded(px(9999)).bg(rgba(0x00000044)).flex_row().items_center().gap(rem(0.5f)).text_size(rem(0.75f)).child(div().size(rem(0.5f)).rounded(px(9999)).bg(rgb(0xF58BC3))).child("Online")))
                                   .child(div().flex_row().items_center().gap(rem(1.25f)).child(div().flex_1().min_w(px(0)).truncate().text_size(px(36)).line_height(px(42)).font_weight(FontWeight::extra_bold()).child("Los Santos Roleplay")))
                                   .child(div().id("city-subtitle").max_h(px(66)).overflow_y_scroll().text_size(rem(0.875f)).line_height(px(22)).font_weight(FontWeight::bold()).child("A place for your next story"))
                                   .child(std::move(description))
                                   .child(div().flex_row().items_center().gap(rem(0.75f)).child(button("play", "▶   Play")).child(button("favorite", "♡")).child(div().flex_1()).child(button("server-discord", "Discord")).child(button("rules", "City rules"))));
        // Makes the shell with its title as first child; callers chain their size and further
        // children onto the result, which then appear below the title.
        auto panel = [](std::string title) {
            return div().flex_col().gap(rem(0.5f)).p(rem(1)).rounded(rem(0.75f)).bg(rgb(0x271D35)).border(1).border_color(rgb(0x503D62)).child(div().text_size(rem(0.75f)).text_color(rgb(0xBEAECF)).child(std::move(title)));
        };
        auto bottom = div()
                          .h(px(188))
                          .flex_none()
                          .flex_row()
                          .gap(rem(1))
                          .child(panel("Server status").w(px(270)).flex_none().child(div().flex_row().items_center().gap(rem(0.5f)).child(div().size(rem(0.5f)).rounded(px(9999)).bg(rgb(0xF58BC3))).child(div().font_weight(FontWeight::bold()).child("Online"))).child(div().max_h(px(34)).overflow_hidden().text_size(rem(0.75f)).line_height(px(17)).child("48 / 64 players · HTTP 35 ms")))
                          .child(panel("Server updates").flex_1().min_w(px(0)).child(div().truncate().text_size(rem(1.125f)).font_weight(FontWeight::bold()).child("New police department")).child(div().id("update-preview").flex_1().min_h(px(0)).overflow_y_scroll().text_size(rem(0.875f)).child("The new police department opens on Friday with new vehicles, uniforms and a training programme.")));
        // The header and footer have fixed heights, so at 780 px the middle row gets 780 - 36 - 34
        // = 710 px, shared by the sidebar and the page column.
        return div()
            .size_full()
            .relative()
            .overflow_hidden()
            .flex_col()
            .bg(rgb(0x1B1426))
            .text_color(rgb(0xF7F0FC))
            .font_family("Segoe UI")
            .child(std::move(header))
            .child(div().flex_1().min_h(px(0)).flex_row().child(std::move(sidebar)).child(div().flex_1().min_w(px(0)).p(rem(1.25f)).flex_col().gap(rem(1)).child(std::move(page)).child(std::move(bottom))))
            .child(div().h(px(34)).flex_none().p_x(rem(1.5f)).border_t(1).border_color(rgb(0x503D62)).flex_row().items_center().gap(rem(1)).child(div().text_size(rem(0.75f)).text_color(rgb(0xF58BC3)).child("ORLO")).child(div().flex_1().min_w(px(0)).truncate().text_size(rem(0.75f)).text_color(rgb(0xBEAECF)).child("Server data synced")));
    }
};

void BM_SignedInFrame(benchmark::State& state) {
    // Qt reads this variable when the application object is created, so it has to be set before
    // make_qt_platform(). A value already in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The source is given a view of the SVG text, which stays valid because a string literal lives
    // as long as the program. The name must match the one the header passes to svg().
    auto assets = std::make_shared<StaticAssetSource>(std::vector<std::pair<std::string, std::string_view>>{{"app-mark.svg", mark_svg}});
    App app(make_qt_platform(), assets);
    auto root = app.new_entity<SignedIn>([&](auto&) { return SignedIn{static_cast<int>(state.range(0))}; });
    WindowOptions options;
    options.bounds = {{0, 0}, {1240, 780}};
    auto handle = app.open_window(options, [&](Window&, App&) { return view_of(root); });
    if (!handle) {
        // Returning here keeps the empty handle from being dereferenced below and the timing loop
        // from being entered.
        state.SkipWithError("no window");
        return;
    }
    Window* window = app.window_by_id(handle->window_id());
    // The window's own backing store is not painted on the offscreen platform, so the frame is
    // painted into a raster image of the window's size, as the backing store would be.
    QImage target(1240, 780, QImage::Format_ARGB32_Premultiplied);
    // Kept outside the lambda so that one renderer serves every frame, as it would for a lasting
    // window.
    qt::Renderer renderer;
    // The draw must come first, since the renderer reads the scene it leaves. The painter ends
    // when the lambda returns, before the pixels are looked at. The image is not cleared between
    // frames; the root's full-size background covers the previous one.
    auto frame = [&] {
        window->draw(true);
        QPainter painter(&target);
        renderer.render(window->scene(), painter, app.assets(), 1);
    };
    // One frame before the loop, outside the timing, so first-use work such as loading fonts is
    // not counted.
    frame();
    for (auto _ : state) {
        frame();
        // constBits() reads without detaching, whereas bits() could copy the whole image if it
        // were shared.
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["primitives"] = double(window->scene().primitives.size());
}
BENCHMARK(BM_SignedInFrame)->Arg(24)->Arg(100)->Unit(benchmark::kMillisecond);

// The same frame without the QPainter part: build, layout, prepaint and the scene.
void BM_SignedInLayoutOnly(benchmark::State& state) {
    // Repeated from the other benchmark because a filter may run this one alone.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto assets = std::make_shared<StaticAssetSource>(std::vector<std::pair<std::string, std::string_view>>{{"app-mark.svg", mark_svg}});
    App app(make_qt_platform(), assets);
    auto root = app.new_entity<SignedIn>([&](auto&) { return SignedIn{static_cast<int>(state.range(0))}; });
    WindowOptions options;
    options.bounds = {{0, 0}, {1240, 780}};
    auto handle = app.open_window(options, [&](Window&, App&) { return view_of(root); });
    if (!handle) {
        state.SkipWithError("no window");
        return;
    }
    Window* window = app.window_by_id(handle->window_id());
    window->draw(true);
    for (auto _ : state) {
        window->draw(true);
        benchmark::DoNotOptimize(window->scene().primitives.size());
    }
}
// The same arguments as BM_SignedInFrame, so the times can be subtracted pair by pair.
BENCHMARK(BM_SignedInLayoutOnly)->Arg(24)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace. The benchmarks above have
// registered themselves during static initialisation by the time it runs.
BENCHMARK_MAIN();
