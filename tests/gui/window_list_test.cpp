// Uniform lists on the headless platform: only the rows that show are built, they lie where a plain
// column puts them, the wheel and a scroll handle reach the last row, the offset is kept under the
// list's id, and a list seen for the first time or whose rows change height is right in that frame.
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

// A list of `count` rows of `height` px, 5 px apart, with 4 px padding and a 1 px border, in a
// 100 px box; `built` counts the rows each frame asked for.
struct Rows {
    // Plain data that a test changes between frames; the view reads it again each time a frame is
    // built.
    std::size_t count = 1000;
    float height = 20;
    // Null means no record is kept. A test sets it after the fixture has drawn its first frame, so
    // that frame is not counted.
    std::vector<std::size_t>* built = nullptr;
    ScrollHandle handle;
};

// Shared by both views, so the rows have the same ids and heights and can be compared. `flex_none`
// keeps the full height; otherwise the flex column would squeeze 1000 rows into its 100 px box.
Div row(std::size_t i, float height) {
    return div().id("row", i).h(px(height)).flex_none().child("row " + std::to_string(i));
}

// Copies `built` and `height` out of `r`, so the row builder holds no reference to it. The builder
// gets a half-open range: first 0 and last 6 record 6 and return rows 0 to 5.
AnyElement uniform(const Rows& r) {
    auto* built = r.built;
    float height = r.height;
    return div().size_full().child(
        uniform_list("list", r.count,
                     [built, height](std::size_t first, std::size_t last, Window&, App&) {
                         if (built) built->push_back(last - first);
                         std::vector<AnyElement> out;
                         for (std::size_t i = first; i < last; ++i) out.push_back(row(i, height));
                         return out;
                     })
            .track_scroll(r.handle)
            .w(px(120))
            .h(px(100))
            .gap(px(5))
            .p(px(4))
            .border(1, rgb(0x503D62)));
}

// The reference for `uniform`: same id, size, gap, padding and border, but each row is built in
// every frame and `built` is left alone. A change to the box in one view has to be made in the
// other too.
AnyElement plain(const Rows& r) {
    auto list = div().id("list").flex_col().overflow_y_scroll().track_scroll(r.handle).w(px(120)).h(px(100)).gap(px(5))
                    .p(px(4)).border(1, rgb(0x503D62));
    for (std::size_t i = 0; i < r.count; ++i) list = std::move(list).child(row(i, r.height));
    return div().size_full().child(std::move(list));
}

// Holds a window whose view reads `rows` at build time. `rows` must stay declared above `f`, since
// members are set up in that order and building `f` already draws from it. The view keeps `this`,
// so a copied or moved fixture would read the old object.
struct ListFixture {
    Rows rows;
    std::vector<std::size_t> built;
    Fixture f;
    explicit ListFixture(std::function<AnyElement(const Rows&)> view, Rows r = {})
        : rows(std::move(r)), f([this, view](Scratch&, Window&, Context<Scratch>&) { return view(rows); }) {}
    Window& window() { return *f.window; }
    // Row numbers of the last drawn frame, in the order its nodes are recorded. For the plain list
    // that includes rows scrolled out of view.
    std::vector<std::size_t> ids() {
        std::vector<std::size_t> out;
        for (Node* n : window().painted_nodes())
            if (n->id && n->id->name == "row") out.push_back(std::size_t(*n->id->index));
        return out;
    }
    // A change to `rows` or to the handle shows up in the nodes only after a new frame, so a test
    // calls this before it looks.
    void redraw() {
        window().refresh();
        f.t.draw();
    }
};

TEST(UniformList, OnlyTheRowsThatShowAreBuiltWhileTheWheelReachesTheLastRow) {
    ListFixture l(uniform);
    l.rows.built = &l.built;
    l.redraw();
    // 25 px a row in 98 px of list: rows 0 to 3 show; two more below make 6.
    EXPECT_EQ(l.ids(), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    // The limit of 1000 ends the loop if the list stops moving; the check after it then reports
    // that the last row never came.
    for (int notch = 0; notch < 1000 && !has_element(l.window(), ElementId("row", 999)); ++notch) {
        // Emptied each time, so the counts below belong to the one frame that this scroll draws.
        l.built.clear();
        scroll(l.window(), "list", {0, -wheel_notch * 10});
        ASSERT_EQ(l.built.size(), 1u) << "one build a frame";
        // Four steps of 25 px less one 20 px row is 80 px, under the 98 px in view, so a fifth row
        // can show when both ends are cut. That is the extra 1.
        EXPECT_LE(l.built[0], 4u + 2 * list_margin_rows + 1) << "the rows in view and the margins";
    }
    ASSERT_TRUE(has_element(l.window(), ElementId("row", 999)));
    Node& last = element(l.window(), ElementId("row", 999));
    Node& list = element(l.window(), "list");
    EXPECT_FLOAT_EQ(last.bounds.bottom(), list.bounds.bottom() - 5) << "the last row ends above the padding and border";
    // Comes to 24,905 px: border and padding at both ends, 1000 steps of 25 px without the gap
    // after the last row, less the 100 px box.
    EXPECT_EQ(l.rows.handle.max_offset().y, 1 + 4 + 1000 * 25 - 5 + 4 + 1 - 100);
}

TEST(UniformList, RowsLieWhereAPlainColumnPutsThemAtEveryOffset) {
    // The top, a cut through the first row, exactly ten row steps, and two places near the end;
    // 24,900 is 5 px short of the largest offset.
    for (float offset : {0.0f, 7.0f, 250.0f, 24'000.0f, 24'900.0f}) {
        SCOPED_TRACE(offset);
        ListFixture a(uniform), b(plain);
        for (ListFixture* l : {&a, &b}) {
            // Each fixture has its own handle, so both must be moved, and before the redraw that
            // is to use the offset.
            l->rows.handle.scroll_to({0, offset});
            l->redraw();
        }
        ASSERT_EQ(a.rows.handle.offset(), b.rows.handle.offset());
        ASSERT_EQ(a.rows.handle.max_offset(), b.rows.handle.max_offset());
        std::vector<std::size_t> shown = a.ids();
        // Without this an empty list would pass, as the loop below would have nothing to compare.
        ASSERT_FALSE(shown.empty());
        for (std::size_t i : shown) {
            SCOPED_TRACE(i);
            EXPECT_EQ(element(a.window(), ElementId("row", i)).bounds, element(b.window(), ElementId("row", i)).bounds);
        }
        // Every row of the plain column that shows is there.
        for (std::size_t i : b.ids()) {
            // The plain column records all 1000 rows, so the ones with no visible height are
            // passed over here.
            if (element(b.window(), ElementId("row", i)).visible.size.height <= 0) continue;
            EXPECT_TRUE(has_element(a.window(), ElementId("row", i))) << i;
        }
    }
}

// The view makes a new list element in each frame, so the 300 px can only come back through what
// the window holds for the id. With 10 rows the offset drops to 155, which puts row 9 at the
// bottom.
TEST(UniformList, ItsOffsetIsKeptUnderItsIdAndClampedWhenTheRowsGo) {
    ListFixture l(uniform);
    scroll(l.window(), "list", {0, -300});
    EXPECT_EQ(l.window().scroll_offset_of(element(l.window(), "list")).y, 300);
    l.rows.count = 10;  // 1 + 4 + 10 × 25 - 5 + 4 + 1 = 255 px: at most 155
    l.redraw();
    EXPECT_EQ(l.window().scroll_offset_of(element(l.window(), "list")).y, 155);
    EXPECT_TRUE(has_element(l.window(), ElementId("row", 9)));
    // With no rows, 10 px of padding and border are left in a 100 px box, so there is nothing to
    // scroll and the offset falls to 0.
    l.rows.count = 0;
    l.redraw();
    EXPECT_EQ(l.ids(), std::vector<std::size_t>{});
    EXPECT_EQ(l.window().scroll_offset_of(element(l.window(), "list")).y, 0);
}

TEST(UniformList, AFrameIsRightAtOnceWhenTheListIsNewOrItsRowsChangeHeight) {
    ListFixture a(uniform), b(plain);
    EXPECT_EQ(a.ids(), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5})) << "the first frame";
    // Read before the change, so the difference counts just the frame with the taller rows.
    int presented = a.f.platform_window().presented;
    for (ListFixture* l : {&a, &b}) {
        l->rows.height = 40;
        l->rows.handle.scroll_to({0, 200});
        l->redraw();
    }
    EXPECT_EQ(a.f.platform_window().presented, presented + 1) << "built twice, shown once";
    for (std::size_t i : a.ids()) EXPECT_EQ(element(a.window(), ElementId("row", i)).bounds, element(b.window(), ElementId("row", i)).bounds) << i;
    // Rows now come every 45 px. Inside the border, row 4 spans 184 to 224 px and is the first to
    // reach the view at 200, so a margin of two rows starts at row 2.
    EXPECT_TRUE(has_element(a.window(), ElementId("row", 2)));
    EXPECT_FALSE(has_element(a.window(), ElementId("row", 0))) << "above the margin";
    // Building the rows a second time within the frame must not leave the ids of the first build
    // in the records.
    EXPECT_TRUE(a.window().duplicate_ids().empty());
}

// Empty divs without a gap take 0 px each, so no number of them fills the box. The limit allows
// what 100 px would hold at 1 px a row, plus the margins, instead of all 1000.
TEST(UniformList, RowsOfNoHeightBuildAFewAFrame) {
    Rows zero;
    zero.height = 0;
    ListFixture l([](const Rows& r) {
        auto* built = r.built;
        return AnyElement(div().size_full().child(uniform_list("list", r.count, [built](std::size_t first, std::size_t last, Window&, App&) {
            if (built) built->push_back(last - first);
            std::vector<AnyElement> out;
            for (std::size_t i = first; i < last; ++i) out.emplace_back(div());
            return out;
        }).h(px(100))));
    }, zero);
    l.rows.built = &l.built;
    l.redraw();
    // Two frames are drawn with `built` set, and each may ask for rows once; the range of the
    // second is then checked.
    l.redraw();
    ASSERT_EQ(l.built.size(), 2u) << "one build a frame";
    EXPECT_LE(l.built[1], 100u + 2 * list_margin_rows + 1);
}

}  // namespace
