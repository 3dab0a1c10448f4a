// Text keeps to its box on the headless platform: a word with no break point breaks to fit its card
// and lets its flex item shrink, what cannot break is clipped to its container, and the test kit's
// text placements say where each text lies against the box it is clipped to.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"
#include "gui/text_box.h"

namespace {

using namespace gui;

struct Tree {
    std::function<AnyElement()> build;
    AnyElement render(Window&, Context<Tree>&) { return build(); }
};

struct Fixture {
    TestApp t;
    std::optional<Entity<Tree>> view;
    Window* window = nullptr;

    explicit Fixture(std::function<AnyElement()> build, Size size = {400, 300}) {
        view = t.app().new_entity<Tree>([&](auto&) { return Tree{std::move(build)}; });
        window = &t.open_view(size, *view);
    }
    const TextPlacement& placement_of(std::string_view text) {
        placements = text_placements(*window);
        for (const TextPlacement& p : placements)
            if (p.node->text == text) return p;
        ADD_FAILURE() << "no text " << text;
        placements.push_back({nullptr, {}, {}});
        return placements.back();
    }
    std::vector<TextPlacement> placements;
};

// A card of the given width: padding, a border and a background, like the views' panels.
Div card(float width) {
    return div().id("card").w(px(width)).flex_col().p(px(10)).border(1, rgb(0x503D62)).bg(rgb(0x271D35));
}

// The test text system draws every character half the font size wide: 8 px at the 16 px default.
const std::string long_word(60, 'w');

TEST(TextBox, AWordWiderThanItsCardBreaksBetweenClustersAndStaysInside) {
    struct Case {
        const char* name;
        std::string text;
        std::function<AnyElement(const std::string&)> build;
    };
    const Case cases[] = {
        {"alone in a card", long_word, [](const std::string& t) { return div().child(card(120).child(t)); }},
        {"after a short word", "go " + long_word, [](const std::string& t) { return div().child(card(120).child(t)); }},
        {"in a row between fixed items, whose text item shrinks to let it break", long_word,
         [](const std::string& t) {
             return div().child(card(200).flex_row().child(div().w(px(40)).h(px(10)).flex_none()).child(t)
                                    .child(div().w(px(40)).h(px(10)).flex_none()));
         }},
        {"under an unboxed wrapper", long_word,
         [](const std::string& t) { return div().child(card(120).child(div().child(t))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f([&] { return c.build(c.text); });
        const TextPlacement& p = f.placement_of(c.text);
        ASSERT_TRUE(p.node);
        EXPECT_GT(p.node->lines.size(), 2u);
        EXPECT_EQ(p.container, element(*f.window, "card").bounds);
        EXPECT_TRUE(contains(p.container, p.lines)) << "the text's lines leave its card";
    }
}

TEST(TextBox, OverflowWrapNormalKeepsTheWordWholeAndThePlacementShowsItLeavingTheCard) {
    Fixture f([] { return div().child(card(120).child(text(long_word).overflow_wrap_normal())); });
    const TextPlacement& p = f.placement_of(long_word);
    ASSERT_TRUE(p.node);
    EXPECT_EQ(p.node->lines.size(), 1u);
    EXPECT_FALSE(contains(p.container, p.lines));
    EXPECT_EQ(p.lines.size.width, 480);
}

// The primitives between the clip pushed for a text and the clip's end.
struct Clipped {
    Bounds clip;
    std::size_t lines = 0;
};
std::vector<Clipped> text_clips(const Scene& scene) {
    std::vector<Clipped> out;
    std::vector<std::optional<std::size_t>> open;  // each open clip, and whether it holds text
    for (const auto& p : scene.primitives) {
        if (const auto* push = std::get_if<PushClip>(&p)) {
            out.push_back({push->bounds, 0});
            open.push_back(out.size() - 1);
        } else if (std::holds_alternative<PopClip>(p)) {
            open.pop_back();
        } else if (std::holds_alternative<TextPrimitive>(p)) {
            if (!open.empty() && open.back()) ++out[*open.back()].lines;
        }
    }
    std::erase_if(out, [](const Clipped& c) { return c.lines == 0; });
    return out;
}

TEST(TextBox, EachTextIsClippedToItsContainer) {
    struct Case {
        const char* name;
        std::function<AnyElement()> build;
        Bounds clip;
    };
    const Case cases[] = {
        {"the nearest ancestor with a background",
         [] { return div().size_full().child(div().m(px(5)).w(px(100)).h(px(30)).bg(rgb(0x271D35)).child(div().child("name"))); },
         {{5, 5}, {100, 30}}},
        {"the nearest ancestor with a border",
         [] { return div().size_full().child(div().m(px(7)).w(px(90)).h(px(30)).border(1, rgb(0x503D62)).child("name")); },
         {{7, 7}, {90, 30}}},
        {"an absolutely placed element, which may lie outside its ancestors",
         [] {
             return div().size_full().relative().bg(rgb(0x1B1426))
                 .child(div().absolute().left(px(300)).top(px(200)).w(px(60)).h(px(20)).child("name"));
         },
         {{300, 200}, {60, 20}}},
        {"a deferred overlay",
         [] {
             return div().size_full().bg(rgb(0x1B1426)).child(div().w(px(50)).h(px(20)).child(
                 deferred(div().absolute().top(px(30)).left(px(0)).w(px(80)).h(px(40)).child("name"), 1)));
         },
         {{0, 30}, {80, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.build);
        const std::vector<Clipped> clips = text_clips(f.window->scene());
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(clips[0].clip, c.clip);
        EXPECT_EQ(clips[0].lines, 1u);
    }

    // With no box above it, the window is its box: no clip of its own.
    Fixture bare([] { return div().child("name"); });
    EXPECT_TRUE(text_clips(bare.window->scene()).empty());
    const TextPlacement& p = bare.placement_of("name");
    EXPECT_EQ(p.container, (Bounds{{0, 0}, {400, 300}}));
}

}  // namespace
