// The paint pass on the headless platform: content inside padding and borders, hover and press
// looks, and what is left out of a frame because it cannot show.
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

TEST(Frame, TextAndImagesPaintInsideTheirPaddingAsTheyWereLaidOut) {
    // 16 px text, 8 px a character: "ab cd ef" is 64 px, so a 64 px wide box with 10 px padding and
    // a 2 px border each side (40 px of content) holds "ab cd" on the first line and "ef" on the second.
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        // The image is 50 px square with 4 px of padding on the left and 10% of 400 px, so 40 px,
        // at the top. That leaves 46 by 10 px for the picture.
        return div().size_full().flex_col()
            .child(text("ab cd ef").id("text").w(px(64)).p(px(10)).border(2).line_height(px(20)))
            .child(img("photo.png").id("image").size(px(50)).pl(px(4)).pt(percent(10)));
    });
    std::vector<TextPrimitive> lines;
    std::vector<ImagePrimitive> images;
    // The order of the scene is kept, so `lines[0]` is the line painted first.
    for (const auto& p : f.window->scene().primitives) {
        if (auto* t = std::get_if<TextPrimitive>(&p)) lines.push_back(*t);
        if (auto* i = std::get_if<ImagePrimitive>(&p)) images.push_back(*i);
    }
    Node& text_node = element(*f.window, "text");
    // Two 20 px lines and 12 px of padding and border above and below make 64 px.
    EXPECT_FLOAT_EQ(text_node.bounds.size.height, 2 * 20 + 2 * 12) << "two lines inside padding and border";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line.text, "ab cd");
    EXPECT_EQ(lines[1].line.text, "ef");
    // 10 px of padding and 2 px of border on both axes; the second line starts one line height of
    // 20 px lower.
    EXPECT_EQ(lines[0].origin, (Point{12, 12}));
    EXPECT_EQ(lines[1].origin, (Point{12, 32}));
    ASSERT_EQ(images.size(), 1u);
    // Taken from the layout because the image sits under the text, whose height would otherwise be
    // written into the expected bounds.
    float top = element(*f.window, "image").bounds.top();
    // A percentage of padding counts against the width of the parent's content box (400 px).
    EXPECT_EQ(images[0].bounds, (Bounds{{4, top + 40}, {46, 10}}));
}

// The hover look sets background and border colour, the press look just the background. While
// pressed, the background must therefore come from the press look and the border colour from the
// hover look beneath it. The cover shares the button's lower right quarter: (20, 20) meets the
// button alone, (70, 70) meets both.
TEST(Looks, PressSitsOnHoverAndNeitherAppliesUnderABlockingElement) {
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        return div().size_full().relative()
            .child(box(0, 0, 100, 100).id("button").bg(rgb(0x352741)).border(1).border_color(rgb(0x503D62))
                       .hover([](StyleRefinement s) { return s.bg(rgb(0x47344F)).border_color(rgb(0x886697)); })
                       .active([](StyleRefinement s) { return s.bg(rgb(0x563D63)); })
                       .on_click([](const ClickEvent&, Window&, App&) {}))
            .child(box(50, 50, 50, 50).id("cover").block_mouse());
    });
    // Looks through the current scene on each call, since every mouse step can change it, and
    // returns a copy. The quad is told apart by its bounds, so no other element in this view may
    // have exactly the button's box.
    auto quad_of = [&]() -> QuadPrimitive {
        Node& b = element(*f.window, "button");
        for (const auto& p : f.window->scene().primitives)
            if (const auto* q = std::get_if<QuadPrimitive>(&p))
                if (q->bounds == b.bounds) return *q;
        ADD_FAILURE() << "no quad for the button";
        return {};
    };
    auto bg = [&] { return std::get<Hsla>(*quad_of().background); };
    EXPECT_EQ(bg(), rgb(0x352741));
    move_mouse(*f.window, {20, 20});
    EXPECT_EQ(bg(), rgb(0x47344F));
    EXPECT_EQ(quad_of().border_color, rgb(0x886697));
    press(*f.window, {20, 20});
    EXPECT_EQ(bg(), rgb(0x563D63)) << "press look on top";
    EXPECT_EQ(quad_of().border_color, rgb(0x886697)) << "the hover look still holds beneath it";
    // Letting go leaves the pointer where it was, so the look goes back to hover and not to the
    // plain colour.
    release(*f.window, {20, 20});
    EXPECT_EQ(bg(), rgb(0x47344F));
    move_mouse(*f.window, {70, 70});
    EXPECT_EQ(bg(), rgb(0x352741)) << "no hover under the blocking element";
}

// What a scene holds of the element painted in `mark`: its box or its shadow.
bool paints_mark(const Scene& scene, Hsla mark) {
    // Colours are compared exactly, so the caller must pass the very value the element was given
    // and use it for nothing else in the view. Backgrounds that are not a plain colour are
    // skipped. Opacity does not get in the way: a group's opacity is a primitive of its own and
    // the quad keeps its colour.
    for (const auto& p : scene.primitives) {
        if (const auto* q = std::get_if<QuadPrimitive>(&p); q && q->background) {
            const auto* c = std::get_if<Hsla>(&*q->background);
            if (c && *c == mark) return true;
        }
        if (const auto* s = std::get_if<ShadowPrimitive>(&p); s && s->shadow.color == mark) return true;
    }
    return false;
}

// Compares a whole laid-out line, not a part of it: "row 1" is not found in "row 10", and wrapped
// text has to be asked for line by line.
bool paints_text(const Scene& scene, std::string_view line) {
    for (const auto& p : scene.primitives)
        if (const auto* t = std::get_if<TextPrimitive>(&p); t && t->line.text == line) return true;
    return false;
}

TEST(Painting, RowsScrolledOutOfViewAreNeitherPaintedNorShaped) {
    // Twenty 20 px rows in a 100 px list scrolled by 100 px: rows 5 to 9 are in view.
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        // The list's top is 50 px down, so it covers 50 to 150 in the window and the scroll at
        // (50, 100) lands in it. Its rows make 400 px, enough to scroll by 100.
        auto list = div().id("list").w(px(100)).h(px(100)).flex_col().overflow_y_scroll();
        // A colour and a text for each row let the scene be searched for one row at a time.
        for (int i = 0; i < 20; ++i)
            list = std::move(list).child(div().h(px(20)).flex_none().bg(rgb(0x100000 + std::uint32_t(i))).child("row " + std::to_string(i)));
        return div().size_full().pt(px(50)).child(std::move(list));
    });
    scroll_at(*f.window, {50, 100}, {0, -100});
    ASSERT_EQ(f.window->scroll_offset_of(element(*f.window, "list")).y, 100);
    const Scene& scene = f.window->scene();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        bool quad = paints_mark(scene, rgb(0x100000 + std::uint32_t(i)));
        bool text = paints_text(scene, "row " + std::to_string(i));
        // After the scroll row i starts at 20 × i - 50 px: row 5 at 50, the top of the list, and
        // row 9 ends at 150, its bottom. Rows 3, 4, 10 and 11 lie close to the edges and are left
        // unchecked.
        if (i >= 5 && i <= 9) {
            EXPECT_TRUE(quad);
            EXPECT_TRUE(text);
        } else if (i <= 2 || i >= 12) {
            // Rows next to the view may still be painted: edges and glyphs reach a little past a box.
            EXPECT_FALSE(quad);
            EXPECT_FALSE(text);
        }
    }
    // Every row keeps its place in the window's records: hit testing and ids still find them.
    std::size_t shaped = 0, texts = 0;
    // A text that was passed over still has its node and its one line, but that line has no
    // `layout`. Counting the layouts shows how many rows were shaped.
    for (const Node* n : f.window->painted_nodes()) {
        if (n->kind != NodeKind::Text) continue;
        ++texts;
        ASSERT_EQ(n->lines.size(), 1u);
        if (n->lines[0].layout) ++shaped;
    }
    EXPECT_EQ(texts, 20u);
    // Five rows are in view; the limit leaves room for a few beside them but not for half the
    // list.
    EXPECT_LT(shaped, 10u);
}

// A parent cuts off its children only if it clips. The child at 120 in a parent at -100 lands at
// 20 and is painted. The child at -120 in a clipping parent at 150 lands at 30, inside the window,
// yet is not. The shadow case moves a box at 110 to 130 up by 30 px, so its shadow covers 80 to
// 100 before the blur.
TEST(Painting, OnlyWhatCanShowInTheWindowOrItsClippingAncestorsIsPainted) {
    // A 200 × 100 window; `mark` is the colour of the element (or of its shadow) looked for.
    const Hsla mark = rgb(0x123456), other = rgb(0x654321);
    struct Case {
        const char* name;
        // A function and not a finished element, so the element is made while the window builds
        // its view. The functions refer to `mark` and `other` above, which must outlive them.
        std::function<AnyElement()> build;
        // Whether the colour `mark` is expected anywhere in the scene.
        bool painted;
    };
    const Case cases[] = {
        {"wholly below the window", [&] { return AnyElement(box(10, 150, 50, 20).bg(mark)); }, false},
        {"wholly left of the window", [&] { return AnyElement(box(-80, 10, 50, 20).bg(mark)); }, false},
        {"partly inside the window", [&] { return AnyElement(box(10, 90, 50, 20).bg(mark)); }, true},
        {"below the window, its shadow reaching in",
         [&] { return AnyElement(box(10, 110, 50, 20).bg(other).shadow(box_shadow(mark, {0, -30}, 4))); }, true},
        {"outside its hidden-overflow parent",
         [&] {
             return AnyElement(box(0, 0, 100, 50).overflow_hidden().child(box(0, 60, 20, 20).bg(mark)));
         },
         false},
        {"in view under a parent out of view that does not clip",
         [&] { return AnyElement(box(10, -100, 50, 20).child(box(0, 120, 20, 20).bg(mark))); }, true},
        {"in the window but inside a clipping parent out of view",
         [&] { return AnyElement(box(10, 150, 50, 20).overflow_hidden().child(box(0, -120, 20, 20).bg(mark))); }, false},
        {"a translucent group out of view",
         [&] { return AnyElement(box(10, 150, 50, 20).opacity(0.5f).child(box(0, 0, 20, 20).bg(mark))); }, false},
        {"a translucent group in view", [&] { return AnyElement(box(10, 50, 50, 20).opacity(0.5f).bg(mark)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so no scene or scroll state is carried from one to the next.
        Fixture f([&](Scratch&, Window&, Context<Scratch>&) { return div().size_full().child(c.build()); }, {200, 100});
        const Scene& scene = f.window->scene();
        EXPECT_EQ(paints_mark(scene, mark), c.painted);
        if (!c.painted) {
            // Nor a clip or a group around nothing.
            for (const auto& p : scene.primitives) {
                // A group with nothing to show must not leave its opacity behind. For clips, only
                // those starting at or below the window's bottom edge of 100 px count, since the
                // hidden-overflow parent at 0 is in view and may clip.
                EXPECT_FALSE(std::holds_alternative<PushOpacity>(p));
                EXPECT_FALSE(std::holds_alternative<PushClip>(p) && std::get<PushClip>(p).bounds.top() >= 100);
            }
        }
    }
}

// What counts is where the glyphs fall, not the box. Forty characters take 320 px, so a line
// starting at -200 runs to 120 although its box ends at -100. Eight characters take 64 px, so
// right-aligned in a box from 210 to 230 they start at 166, inside the 200 px window.
TEST(Painting, TextLinesAreLeftOutOnlyWhenNoGlyphCanReachTheView) {
    // 16 px text, 8 px a character, in a 200 × 100 window.
    struct Case {
        const char* name;
        std::function<AnyElement()> build;
        // Lines in neither list are not checked. In the wrapped case 40 px holds one word a line,
        // so the lines start at 60, 80, 100, 120 and 140 px; "cccc" and "dddd" are near the edge
        // and belong to neither.
        std::vector<std::string> painted, left_out;
    };
    const Case cases[] = {
        {"wrapped lines running below the window",
         [] { return AnyElement(box(0, 60, 40, 400).line_height(px(20)).child("aaaa bbbb cccc dddd eeee ffff")); },
         {"aaaa", "bbbb"}, {"eeee", "ffff"}},
        {"a line too long for its box, reaching in from the left",
         [] { return AnyElement(box(-200, 10, 100, 20).child(text(std::string(40, 'x')).w(px(100)).whitespace_nowrap())); },
         {std::string(40, 'x')}, {}},
        {"a right-aligned line wider than its box, reaching in from the right",
         [] { return AnyElement(box(210, 10, 20, 20).child(text("yyyyyyyy").w(px(20)).whitespace_nowrap().text_right())); },
         {"yyyyyyyy"}, {}},
        {"a line above the window", [] { return AnyElement(box(0, -200, 100, 20).child("zz")); }, {}, {"zz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f([&](Scratch&, Window&, Context<Scratch>&) { return div().size_full().child(c.build()); }, {200, 100});
        for (const auto& line : c.painted) EXPECT_TRUE(paints_text(f.window->scene(), line)) << line;
        for (const auto& line : c.left_out) EXPECT_FALSE(paints_text(f.window->scene(), line)) << line;
    }
}

// Painting and typing are checked apart: the field's colour must leave the scene, while the typed
// letter must still reach the focused field through the log. The app is set up by hand because the
// focus handle has to exist before the view that uses it.
TEST(Painting, AFocusedFieldScrolledOutOfViewDrawsNothingButStillTakesTypedText) {
    TestApp t;
    std::vector<std::string> log;
    FocusHandle field = t.app().focus_handle();
    auto view = t.app().new_entity<Scratch>([&](auto&) {
        return Scratch{[&log, field](Scratch&, Window&, Context<Scratch>&) {
                           // The clipping wrapper round the field matters: once it is scrolled
                           // away, its clip must be gone from the scene as well.
                           auto list = div().id("list").w(px(100)).h(px(100)).flex_col().overflow_y_scroll()
                                           .child(div().h(px(40)).flex_none().overflow_hidden().child(
                                               div().track_focus(field).w(px(100)).child(custom(FieldElement{field, &log}))));
                           // Ten more 40 px rows bring the content to 440 px, so the 100 px list
                           // can scroll by 340 and the 200 below is reached in full.
                           for (int i = 0; i < 10; ++i) list = std::move(list).child(div().h(px(40)).flex_none());
                           return div().size_full().child(std::move(list));
                       },
                       {}, false};
    });
    Window& w = t.open_view({300, 200}, view);
    w.focus(field);
    // Draws a frame with the field focused, and the check after it proves that the colour can be
    // found at all before its absence is tested.
    w.draw();
    ASSERT_TRUE(paints_mark(w.scene(), rgb(0x1B1426)));
    scroll_at(w, {50, 50}, {0, -200});
    ASSERT_FALSE(paints_mark(w.scene(), rgb(0x1B1426))) << "scrolled out of view";
    // The field's wrapper now lies from -200 to -160 px, so a clip that ends at or above 0 would
    // be one around nothing.
    for (const auto& p : w.scene().primitives) EXPECT_FALSE(std::holds_alternative<PushClip>(p) && std::get<PushClip>(p).bounds.bottom() <= 0);
    type_text(w, "a");
    // The whole log is compared, so the letter must arrive exactly once and nothing else may have
    // been written.
    EXPECT_EQ(log, (std::vector<std::string>{"replace a"}));
}

}  // namespace
