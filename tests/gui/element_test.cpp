// The element builders: conditions, optional children, borders and shadows on every builder, and
// looks as refinements.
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

TEST(Builders, ConditionsOptionalChildrenBordersAndShadowsOnEveryBuilder) {
    std::optional<Hsla> accent = rgb(0xFFB0D9);
    std::optional<AnyElement> none;
    // Callbacks come in two forms: one takes the builder by reference and changes it in place, the
    // other takes it by value and returns it. The padding tells whether a false condition is
    // skipped: 3 if it is, 9 if it ran.
    auto d = div()
                 .border(2, rgb(0x271D35))
                 .shadow(box_shadow(rgba(0x00000066), {0, 8}, 24, 1))
                 .when(true, [](Div& x) { x.p(px(3)); })
                 .when(false, [](Div x) { return std::move(x).p(px(9)); })
                 .when_some(accent, [](Div& x, Hsla c) { x.bg(c); })
                 .child(std::optional<AnyElement>(text("shown")))
                 .child(std::move(none))
                 .child(text("x").when(true, [](Text& x) { x.text_color(rgb(0x112233)); }))
                 .child(img("photo.png").when_some(std::optional<float>(), [](Img& x, float) { x.w(px(1)); }));
    Node& n = *d.node_ptr();
    EXPECT_EQ(n.style.border_widths, Edges<float>::all(2));
    EXPECT_EQ(n.style.border_color, rgb(0x271D35));
    ASSERT_EQ(n.style.box_shadows.size(), 1u);
    EXPECT_EQ(n.style.box_shadows[0].offset, (Point{0, 8}));
    EXPECT_EQ(n.style.box_shadows[0].blur_radius, 24);
    EXPECT_EQ(n.style.box_shadows[0].spread_radius, 1);
    EXPECT_EQ(n.style.padding, Edges<Length>::all(px(3)));
    EXPECT_EQ(n.style.background, std::optional<Fill>(rgb(0xFFB0D9)));
    // Four child calls before this, one of them empty, leave the shown text, the "x" text and the
    // image, so index 1 below is "x" and index 2 the image.
    ASSERT_EQ(n.children.size(), 3u) << "the empty optional adds nothing";
    EXPECT_EQ(n.children[1]->style.text.color, rgb(0x112233));
    // An empty optional must not call back, or the width would be 1 px instead of auto.
    EXPECT_TRUE(n.children[2]->style.size.x.is_auto());
    StyleRefinement look;
    look.when(true, [](StyleRefinement r) { return r.bg(rgb(0x47344F)); });
    Style s;
    // A refinement holds only what was set on it, so it shows once applied to a style.
    look.apply_to(s);
    EXPECT_EQ(s.background, std::optional<Fill>(rgb(0x47344F)));
    EXPECT_EQ(fraction(0.5f), percent(50));
}

}  // namespace
