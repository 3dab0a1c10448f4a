// A real Qt window on the offscreen platform that repaints only what changed: after each hover,
// press, caret blink and card change, what its backing store shows is pixel for pixel what painting
// the whole frame gives.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "core/paths.h"
#include "gui/gui.h"
#include "gui/qt/qt_backend.h"
#include "gui/qt/qt_window.h"
#include "gui/qt_testing.h"
#include "gui/testing.h"
#include "window_fixture.h"

namespace {

using namespace gui;
using gui_test::Caret;

// Drives one real window through a chain of small changes and checks two things after each: that a
// single partial frame was painted, and that the window then shows what a full render of the same
// state gives. Cards holds the state that the view reads, so a step either moves the pointer or
// edits the entity and draws. shown_by takes the picture from the screen, render makes the whole
// one, and compare turns their difference into text a failure can print. The steps share the
// window and build on each other, so their order matters.
struct Cards {
    std::string photo;
    bool caret = true;
    std::string third = "Third city";
    AnyElement render(Window&, Context<Cards>&) {
        auto list = div().id("list").flex_col().gap(px(8)).p(px(12)).w(px(240));
        // The null name marks card 2, whose text comes from `third`, so a step can rename that one
        // card by changing the entity.
        const char* names[] = {"First city", "Second city", nullptr, "Fourth city", "Fifth city", "Sixth city"};
        for (std::uint64_t i = 0; i < 6; ++i) {
            auto card = div()
                            .id("card", i)
                            .flex_row()
                            .items_center()
                            .gap(px(8))
                            .p(px(10))
                            .rounded(px(8))
                            .border(1, rgb(0x503D62))
                            .bg(rgb(0x271D35))
                            .shadow(box_shadow(rgba(0x00000066), {0, 4}, 8))
                            .hover([](StyleRefinement s) { return s.bg(rgb(0x352741)).border_color(rgb(0x886697)); })
                            .active([](StyleRefinement s) { return s.bg(rgb(0x563D63)); })
                            .on_click([](const ClickEvent&, Window&, App&) {})
                            .child(div().size(px(24)).rounded(px(9999)).bg(rgb(0xF58BC3)))
                            .child(div().flex_1().child(names[i] ? std::string(names[i]) : third));
            // Card 4 is blended over what lies beneath it. If a partial repaint drew it over its
            // own old pixels, without painting the background again first, it would come out
            // denser than in a whole paint.
            if (i == 4) card = std::move(card).opacity(0.7f);
            list = std::move(list).child(std::move(card));
        }
        // The gradient spans the whole window, so a repainted patch matches its surroundings only
        // if its colours are worked out from the full bounds and not from the patch.
        return div()
            .size_full()
            .flex_row()
            .bg(linear_gradient(125, color_stop(rgb(0x271D35), 0), color_stop(rgb(0x1B1426), 1)))
            .text_color(rgb(0xF7F0FC))
            .child(std::move(list))
            .child(div()
                       .flex_1()
                       .flex_col()
                       .gap(px(12))
                       .p(px(12))
                       .child(div().flex_row().items_center().child("Search").child(custom(Caret{caret})))
                       .child(img(core::path_from_utf8(photo)).object_fit(ObjectFit::Cover).h(px(120)).rounded(px(12))));
    }
};

QImage shown_by(qt::QtWindow& window) {
    QPixmap grabbed = window.screen()->grabWindow(window.winId());
    return grabbed.toImage().convertToFormat(QImage::Format_ARGB32);
}

// "same" for equal pictures, else where they differ.
std::string compare(const QImage& shown, const QImage& whole) {
    // Both pictures are brought to one format, so a difference in how they are stored does not
    // count as a difference in colour.
    QImage a = shown.convertToFormat(QImage::Format_ARGB32), b = whole.convertToFormat(QImage::Format_ARGB32);
    // The loops below run over the size of `a` and read `b` at the same places, so unequal sizes
    // have to end here.
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    // The box starts inside out, so the first differing pixel sets all four sides. Both corners
    // are inclusive: one wrong pixel at (5, 7) reads as (5, 7) to (5, 7).
    int count = 0, left = a.width(), top = a.height(), right = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            ++count;
            left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        }
    if (count == 0) return "same";
    return std::to_string(count) + " pixels differ within (" + std::to_string(left) + ", " + std::to_string(top) +
           ") to (" + std::to_string(right) + ", " + std::to_string(bottom) + ")";
}

TEST(Repaint, WhatChangedIsPaintedAgainAndTheWindowShowsWhatAWholePaintShows) {
    QtTestApp t;
    // The process id keeps test processes that run at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("gui-repaint-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(QColor(0x33, 0x66, 0x99));
    std::string photo_path = core::path_to_utf8(dir / "photo.png");
    ASSERT_TRUE(photo.save(QString::fromStdString(photo_path)));

    auto cards = t.app().new_entity<Cards>([&](auto&) { return Cards{photo_path}; });
    Window& w = t.open_view({520, 420}, cards);
    auto* qwindow = dynamic_cast<qt::QtWindow*>(w.platform_window());
    ASSERT_NE(qwindow, nullptr);
    // Exposed, with the photo decoded and drawn.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits until two frames are painted and none is pending, so that a photo arriving late does
    // not add a frame to the first step's count. The deadline turns a window that never settles
    // into a failed check instead of a hang.
    while ((qwindow->painted_frames() < 2 || w.needs_frame()) && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        w.draw();
    }
    ASSERT_GE(qwindow->painted_frames(), 1);
    // Partial frames leave the rest of the picture as it was, so a wrong first frame would be
    // blamed on the steps after it.
    ASSERT_EQ(compare(shown_by(*qwindow), render(w)), "same") << "the first frame, whole";

    auto change = [&](bool& caret, std::string& third, int step) {
        (void)cards.update(t.app(), [&](Cards& c, Context<Cards>& cx) {
            if (step == 0) c.caret = !c.caret;
            else c.third = "A third city renamed";
            caret = c.caret;
            third = c.third;
            cx.notify();
        });
        t.draw();
    };
    bool caret = true;
    std::string third;
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // Each step starts where the last one ended. Hovering the fourth card also takes the hover
    // look off the first, so two separate cards change in one frame, and the press needs the
    // pointer already on its card.
    const Step steps[] = {
        {"hover the first card", [&] { hover(w, ElementId("card", 0)); }},
        {"hover the fourth card", [&] { hover(w, ElementId("card", 3)); }},
        {"press it", [&] { press(w, ElementId("card", 3)); }},
        {"release it", [&] { release(w, ElementId("card", 3)); }},
        {"hover the translucent card", [&] { hover(w, ElementId("card", 4)); }},
        {"the caret blinks off", [&] { change(caret, third, 0); }},
        {"and on", [&] { change(caret, third, 0); }},
        {"a card's name changes", [&] { change(caret, third, 1); }},
        {"the pointer leaves", [&] { leave(w); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The counter is read before the step, which must add exactly one: a step that paints
        // nothing partial, or paints twice, fails even if the picture is right.
        int partial = qwindow->partial_frames();
        step.act();
        EXPECT_EQ(qwindow->partial_frames(), partial + 1) << "painted only where it changed";
        EXPECT_EQ(compare(shown_by(*qwindow), render(w)), "same");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
