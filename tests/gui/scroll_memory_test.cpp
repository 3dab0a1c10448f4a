// Scroll containers: the wheel, offsets kept and clamped under the container's id chain, forgotten
// after a while away, and set by views through a scroll handle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"
#include "window_fixture.h"

namespace {

using namespace gui;
using namespace gui_test;

// Checks where a scroll offset lives and how long it lasts. Each test opens a small tree in a
// Fixture, turns the wheel over it, changes the view's state and draws, then reads the offset back
// from the window. The view itself stores no offset: the window keeps it by the container's id
// chain, limits it to the content, and drops it once the container has been gone too long. Looking
// up a container needs a drawn frame that holds it, so each state change is followed by a draw
// before the next check.
TEST(Scrolling, TheWheelScrollsTheInnermostContainerAndOffsetsAreKeptAndClamped) {
    Fixture f([]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) {
        // Twenty rows of 20 px make 400 px of content in a 100 px box, so the offset can reach
        // 300. Three rows make 60 px and leave nothing to scroll.
        int rows = self.open ? 3 : 20;
        auto list = div().id("list").w(px(100)).h(px(100)).flex_col().overflow_y_scroll();
        for (int i = 0; i < rows; ++i) list = std::move(list).child(div().id("row", std::uint64_t(i)).h(px(20)).flex_none());
        return div().size_full().id("page").overflow_y_scroll().child(std::move(list));
    });
    // A negative wheel delta moves towards the end, so -30 gives an offset of 30.
    scroll_at(*f.window, {50, 50}, {0, -30});
    Node& list = element(*f.window, "list");
    EXPECT_EQ(f.window->scroll_offset_of(list).y, 30);
    // Row 2 starts at 40 and is moved up by the offset of 30.
    EXPECT_FLOAT_EQ(element(*f.window, ElementId("row", 2)).bounds.top(), 10);
    scroll_at(*f.window, {50, 50}, {0, -1000});
    EXPECT_EQ(f.window->scroll_offset_of(element(*f.window, "list")).y, 300) << "clamped at the end";
    f.view->update(f.t, [](Scratch& s, Context<Scratch>& cx) {
        s.open = true;  // the content shrinks below the viewport
        cx.notify();
    });
    f.t.draw();
    // The stored 300 is cut to the new limit by the draw alone, with no wheel event in between.
    EXPECT_EQ(f.window->scroll_offset_of(element(*f.window, "list")).y, 0);
    scroll_at(*f.window, {50, 50}, {0, 40});
    EXPECT_EQ(f.window->scroll_offset_of(element(*f.window, "list")).y, 0);
}

TEST(Scrolling, EachScrollContainerKeepsItsOffsetUnderItsIdWhileItIsAway) {
    Fixture f([](Scratch& self, Window&, Context<Scratch>&) {
        // The two containers share a name and a place in the tree and differ only in the index, so
        // the index has to be part of what the offset is kept under.
        ElementId id("legal-scroll", self.open ? 1 : 0);
        auto list = div().id(id).w(px(100)).h(px(100)).flex_col().overflow_y_scroll();
        for (int i = 0; i < 10; ++i) list = std::move(list).child(div().h(px(30)).flex_none());
        return div().size_full().child(std::move(list));
    });
    auto offset = [&](std::uint64_t kind) { return f.window->scroll_offset_of(element(*f.window, ElementId("legal-scroll", kind))).y; };
    auto show = [&](bool second) {
        f.view->update(f.t, [&](Scratch& s, Context<Scratch>& cx) {
            s.open = second;
            cx.notify();
        });
        f.t.draw();
    };
    scroll_at(*f.window, {50, 50}, {0, -50});
    show(true);
    // The second container takes the first one's place but starts at 0 and does not inherit its
    // 50.
    EXPECT_EQ(offset(1), 0);
    scroll_at(*f.window, {50, 50}, {0, -120});
    show(false);
    EXPECT_EQ(offset(0), 50);
    show(true);
    // Ten rows of 30 px in a 100 px box allow up to 200, so both 50 and 120 are kept as they are,
    // without clamping.
    EXPECT_EQ(offset(1), 120);
}

// A scroll container "description" of 10 rows of 30 px in a 100 px box, inside an unnamed column
// that a photo may come before; `open` shows the photo.
AnyElement described(Scratch& self, Window&, Context<Scratch>&) {
    auto description = div().id("description").w(px(100)).h(px(100)).flex_col().overflow_y_scroll();
    for (int i = 0; i < 10; ++i) description = std::move(description).child(div().h(px(30)).flex_none());
    auto page = div().id("page").size_full().flex_col();
    // The photo makes the unnamed column the second child instead of the first. An offset kept by
    // child position would be lost here.
    if (self.open) page = std::move(page).child(div().id("photo").h(px(40)).flex_none());
    return std::move(page).child(div().flex_col().child(std::move(description)));
}

TEST(Scrolling, AnOffsetBelongsToTheIdChainNotToThePlacesOfUnnamedAncestors) {
    Fixture f(described);
    scroll(*f.window, "description", {0, -50});
    ASSERT_EQ(f.window->scroll_offset_of(element(*f.window, "description")).y, 50);
    f.view->update(f.t, [](Scratch& s, Context<Scratch>& cx) {
        s.open = true;  // the photo arrives before the column
        cx.notify();
    });
    f.t.draw();
    EXPECT_EQ(f.window->scroll_offset_of(element(*f.window, "description")).y, 50);
    EXPECT_TRUE(f.window->duplicate_ids().empty());
}

TEST(Scrolling, SiblingsWithOneIdKeepOffsetsOfTheirOwnAndTheDuplicateIsReported) {
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        auto list = [] {
            auto l = div().id("list").w(px(100)).h(px(100)).flex_col().overflow_y_scroll();
            for (int i = 0; i < 10; ++i) l = std::move(l).child(div().h(px(30)).flex_none());
            return l;
        };
        return div().id("page").size_full().flex_row().child(list()).child(list());
    });
    // The lists lie side by side, each 100 px wide, so x 150 is over the second.
    scroll_at(*f.window, {150, 50}, {0, -60});
    std::vector<Point> offsets;
    // A lookup by id would give only the first of the two, so the painted nodes are walked
    // instead. They come in paint order, the left list first.
    for (Node* n : f.window->painted_nodes())
        if (n->id && n->id->name == "list") offsets.push_back(f.window->scroll_offset_of(*n));
    EXPECT_EQ(offsets, (std::vector<Point>{{0, 0}, {0, 60}}));
    // Two elements with one chain make one entry, written as the path of ids.
    EXPECT_EQ(f.window->duplicate_ids(), std::vector<std::string>{"page/list"});
}

TEST(Scrolling, AWheelOverAContainerWhoseContentFitsScrollsTheOneAroundIt) {
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        auto page = div().id("page").size_full().flex_col().overflow_y_scroll();
        // Its 20 px of content fit the 100 px box, so it has no room to scroll although it is a
        // scroll container, and the whole delta goes to the page.
        page = std::move(page).child(div().id("short").h(px(100)).flex_none().flex_col().overflow_y_scroll().child(div().h(px(20))));
        for (int i = 0; i < 10; ++i) page = std::move(page).child(div().h(px(100)).flex_none());
        return page;
    });
    scroll(*f.window, "short", {0, -40});
    EXPECT_EQ(f.window->scroll_offset_of(element(*f.window, "page")).y, 40);
    EXPECT_EQ(f.window->scroll_offset_of(element(*f.window, "short")).y, 0);
}

TEST(Scrolling, OffsetsOfContainersGoneForAWhileAreDroppedAndViewsCanResetOne) {
    Fixture f(described);
    auto show = [&](bool shown) {
        f.view->update(f.t, [&](Scratch& s, Context<Scratch>& cx) {
            // Without the container in the tree the window draws frames that lack its id, which is
            // what being away means here.
            s.build = shown ? described : [](Scratch&, Window&, Context<Scratch>&) { return AnyElement(div()); };
            cx.notify();
        });
        f.t.draw();
    };
    auto offset = [&] { return f.window->scroll_offset_of(element(*f.window, "description")).y; };
    scroll(*f.window, "description", {0, -50});
    show(false);
    // The test clock is moved by hand, so no real time passes.
    f.t.advance(scroll_offset_memory / 2);
    show(true);
    EXPECT_EQ(offset(), 50) << "away for a moment";
    show(false);
    f.t.advance(scroll_offset_memory + std::chrono::seconds(1));
    // Nothing in the view has changed, so a frame has to be asked for. It is drawn after the time
    // has run out and before the container comes back.
    f.window->refresh();
    f.t.draw();
    show(true);
    EXPECT_EQ(offset(), 0) << "away for longer than the window remembers";

    // A view resets the offset through the handle its container tracks.
    ScrollHandle handle;
    f.view->update(f.t, [&](Scratch& s, Context<Scratch>& cx) {
        // The lambda holds a copy of the handle, while the test reads and sets the offset through
        // its own, so copies have to share one state.
        s.build = [handle](Scratch&, Window&, Context<Scratch>&) {
            auto d = div().id("description").track_scroll(handle).w(px(100)).h(px(100)).flex_col().overflow_y_scroll();
            for (int i = 0; i < 10; ++i) d = std::move(d).child(div().h(px(30)).flex_none());
            return AnyElement(std::move(d));
        };
        cx.notify();
    });
    f.t.draw();
    scroll(*f.window, "description", {0, -70});
    EXPECT_EQ(handle.offset(), (Point{0, 70}));
    // Ten rows of 30 px less the 100 px box leave 200.
    EXPECT_EQ(handle.max_offset(), (Point{0, 200}));
    handle.scroll_to({0, 0});
    f.window->refresh();
    f.t.draw();
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(handle.offset(), (Point{0, 0}));
    // The target lies beyond the end. The next draw brings it down to the limit of 200.
    handle.scroll_to({0, 1000});
    f.window->refresh();
    f.t.draw();
    EXPECT_EQ(offset(), 200) << "clamped like the wheel";
}

}  // namespace
