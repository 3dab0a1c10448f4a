// The frame pipeline on the headless platform: the element tree by id with inherited text styles,
// nothing drawn again while nothing changed, and deferred overlays painted last by priority.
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

// Color, size and line height are set on the root and the weight on a nested div, while the style
// is read from the text node "world" beneath both. The node has to combine what its ancestors set.
TEST(Frame, ElementsAreFoundByIdWithTheirTextAndInheritedTextStyle) {
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        return div().size_full().flex_col().text_color(rgb(0x112233)).text_size(rem(0.75f)).line_height(px(17))
            .child(div().id("row", 3).child("Hello ").child(div().font_weight(FontWeight::bold()).child("world")));
    });
    Node& row = element(*f.window, ElementId("row", 3));
    EXPECT_EQ(text_content(row), "Hello world");
    // The two children are the text "Hello " and the nested div; the indexing below depends on
    // that.
    ASSERT_EQ(row.children.size(), 2u);
    const TextStyle& inner = row.children[1]->children[0]->text_style;
    EXPECT_EQ(inner.color, rgb(0x112233));
    // The size 0.75 rem comes out as 12 px, so one rem is 16 px here.
    EXPECT_FLOAT_EQ(inner.font_size, 12);
    EXPECT_FLOAT_EQ(inner.line_height, 17);
    EXPECT_EQ(inner.font_weight, FontWeight::bold());
    // The name and the number must both match: "row" with 4 is not found although "row" with 3
    // exists.
    EXPECT_EQ(find_element(*f.window, ElementId("row", 4)), nullptr);
}

TEST(Frame, NothingIsDrawnAgainWhileNothingChanged) {
    Fixture f([]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) {
        // The listener changes no state and only notifies, so a new frame can come from the
        // notification alone.
        return div().size_full().child(div().id("b").size(px(20)).on_click([weak = cx.weak_entity()](const ClickEvent&, Window&, App& app) {
            (void)weak.update(app, [](Scratch&, Context<Scratch>& cx) { cx.notify(); });
        }));
    });
    // Opening the window may already have presented frames, so the checks compare against this
    // count and not against zero.
    int presented = f.platform_window().presented;
    f.window->draw();
    f.window->draw();
    EXPECT_EQ(f.platform_window().presented, presented);
    click(*f.window, "b");
    EXPECT_EQ(f.platform_window().presented, presented + 1);
}

// The first box clips at y 30 while its overlay runs from y 20 to 80, past that clip and over the
// last box, which starts at y 40.
TEST(Overlays, DeferredElementsPaintAfterEverythingElseByPriorityIgnoringAncestorClips) {
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        return div().size_full().relative()
            .child(box(0, 0, 100, 30).overflow_hidden().bg(rgb(0x000001))
                       .child(deferred(div().absolute().top(px(20)).left(px(0)).w(px(80)).h(px(60)).bg(rgb(0x000002)), 2))
                       .child(deferred(div().absolute().top(px(0)).left(px(0)).w(px(10)).h(px(10)).bg(rgb(0x000003)), 1)))
            .child(box(0, 40, 100, 100).bg(rgb(0x000004)));
    });
    std::vector<Hsla> order;
    // The depth starts at -1, so an overlay that was never painted would fail the check as surely
    // as a clipped one.
    int clips_open = 0, overlay_clip_depth = -1;
    for (const auto& p : f.window->scene().primitives) {
        // Primitives come in paint order, so the running count of pushes less pops tells how many
        // clips apply to the quad at hand.
        if (std::holds_alternative<PushClip>(p)) ++clips_open;
        if (std::holds_alternative<PopClip>(p)) --clips_open;
        if (const auto* q = std::get_if<QuadPrimitive>(&p)) {
            order.push_back(std::get<Hsla>(*q->background));
            if (order.back() == rgb(0x000002)) overlay_clip_depth = clips_open;
        }
    }
    // The overlays come after the last box though declared before it, and priority 1 is painted
    // before priority 2 though declared after it.
    EXPECT_EQ(order, (std::vector<Hsla>{rgb(0x000001), rgb(0x000004), rgb(0x000003), rgb(0x000002)}));
    EXPECT_EQ(overlay_clip_depth, 0) << "the overlay is not clipped by its overflow-hidden parent";
}

}  // namespace
