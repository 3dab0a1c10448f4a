// Damage tracking on the headless platform: what each frame tells the platform it changed against
// the frame before (hover and press looks, a caret, one card, paint order, clips, groups), and what
// makes a frame whole (the first one, scrolling, a resize, an image arriving, a change of most of
// the window).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"
#include "window_fixture.h"

namespace {

using namespace gui;
using namespace gui_test;

// Eight 30 px cards, 10 px apart from y = 10, in a 400 × 300 window; `open` changes card 5.
AnyElement cards(Scratch& self, Window&, Context<Scratch>&) {
    // Card i takes 30 px plus the 10 px gap, so its top is 10 + 40 i: card 5 lies at 210 to 240.
    // flex_none keeps the cards from shrinking, and the row numbers in the tests depend on that.
    auto list = div().id("list").absolute().left(px(10)).top(px(10)).w(px(150)).flex_col().gap(px(10));
    for (std::uint64_t i = 0; i < 8; ++i)
        list = std::move(list).child(div()
                                         .id("card", i)
                                         .h(px(30))
                                         .flex_none()
                                         .bg(rgb(i == 5 && self.open ? 0x43243E : 0x271D35))
                                         .hover([](StyleRefinement s) { return s.bg(rgb(0x352741)); })
                                         .active([](StyleRefinement s) { return s.bg(rgb(0x563D63)); })
                                         .on_click([](const ClickEvent&, Window&, App&) {})
                                         .child("card " + std::to_string(i)));
    // The caret shows while `open` is false, so one toggle changes two things: card 5's colour and
    // the caret. The caret stands right of the list, yet from y = 250 it shares rows with card 6
    // (250 to 280), so a toggle may touch that card's rows too.
    return div().size_full().relative().bg(rgb(0x1B1426)).child(std::move(list)).child(
        div().absolute().left(px(200)).top(px(250)).child(custom(Caret{!self.open})));
}

// The rows of the window that the last frame told the platform it changed.
struct Told {
    bool everything = false;
    std::vector<Bounds> rects;
    // One rect must span all the rows and the full 400 px width by itself; two rects that only
    // cover them together do not count.
    bool covers(float top, float bottom) const {
        if (everything) return true;
        for (const Bounds& r : rects)
            if (r.top() <= top && r.bottom() >= bottom && r.left() <= 0 && r.size.width >= 400) return true;
        return false;
    }
    // Edges that merely meet do not overlap: a rect ending at 210 does not touch card 5, which
    // starts there. The x range is ignored, so a narrow rect beside a card still touches its rows.
    bool touches(float top, float bottom) const {
        if (everything) return true;
        for (const Bounds& r : rects)
            if (r.top() < bottom && r.bottom() > top) return true;
        return false;
    }
};

// Copies the damage, so the answer stays that of this frame even if the test draws again.
Told told(Fixture& f) {
    const Damage& d = f.platform_window().last_damage;
    return {d.everything, d.rects};
}

// Draws before returning, so last_damage then describes the step from the old state of `open` to
// the new one.
void toggle(Fixture& f) {
    f.view->update(f.t, [](Scratch& s, Context<Scratch>& cx) {
        s.open = !s.open;
        cx.notify();
    });
    f.t.draw();
}

// The rows of card i: 10 + 40 i to 40 + 40 i.
float card_top(int i) { return 10 + 40.0f * float(i); }
// The 30 and 40 repeat the height and gap set in cards(), and have to change with them.
float card_bottom(int i) { return card_top(i) + 30; }

TEST(Damage, AFrameTellsThePlatformTheRowsThatChanged) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> act;
        std::vector<int> changed_cards;  // whose rows are covered
        std::vector<int> same_cards;     // whose rows are not touched
    };
    // A card in neither list is left open: for the hover on card 2, cards 1 and 3 may be touched
    // or not, so damage may reach a little past what changed.
    const Case cases[] = {
        {"a hover look", [](Fixture& f) { hover(*f.window, ElementId("card", 2)); }, {2}, {0, 4, 5, 6, 7}},
        {"the hover moving far down", [](Fixture& f) {
             // Two frames, of which only the second is checked: card 1 loses the look and card 6
             // gains it. Both must be covered with cards 3 and 4 untouched, so one rect from 50 to
             // 280 would fail; the damage has to come in separate pieces.
             hover(*f.window, ElementId("card", 1));
             hover(*f.window, ElementId("card", 6));
         },
         {1, 6}, {3, 4}},
        {"a press look on the hover look", [](Fixture& f) {
             hover(*f.window, ElementId("card", 3));
             press(*f.window, ElementId("card", 3));
         },
         {3}, {0, 1, 5, 6, 7}},
        {"one card changes its colour", [](Fixture& f) { toggle(f); }, {5}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(cards);
        c.act(f);
        Told t = told(f);
        // Has to come first: with `everything` set, covers() is true for any rows and would prove
        // nothing.
        ASSERT_FALSE(t.everything);
        for (int i : c.changed_cards) EXPECT_TRUE(t.covers(card_top(i), card_bottom(i))) << "card " << i;
        for (int i : c.same_cards) EXPECT_FALSE(t.touches(card_top(i), card_bottom(i))) << "card " << i;
    }
}

TEST(Damage, ACaretBlinkingIsItsOwnRows) {
    Fixture f(cards);
    toggle(f);  // the caret goes, card 5 changes
    // The frame checked is this one, where the caret comes back and card 5 returns to its first
    // colour.
    toggle(f);
    Told t = told(f);
    ASSERT_FALSE(t.everything);
    EXPECT_TRUE(t.covers(250, 266)) << "the caret";
    // One span from 10 to 200, so the gaps between cards 0 to 4 must be untouched as well.
    EXPECT_FALSE(t.touches(card_top(0), card_bottom(4)));
}

TEST(Damage, NothingChangedIsNothingToPaintAndTheWholeWindowIsTheRuleWhenMuchMoved) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> act;
        bool everything;
    };
    const Case cases[] = {
        {"a frame that draws what the last one drew", [](Fixture& f) {
             f.window->refresh();
             f.t.draw();
         },
         false},
        {"the wheel scrolls", [](Fixture& f) { scroll(*f.window, "page", {0, -20}); }, true},
        {"the window resized", [](Fixture& f) {
             // The size is set before the event, so the platform's field and the event's argument
             // agree while the window handles it.
             f.platform_window().size = {420, 300};
             f.platform_window().events->on_resize({420, 300}, 1);
             f.t.draw();
         },
         true},
        {"an image arrives", [](Fixture& f) {
             // The view is unchanged here, so comparing the two scenes would find nothing to
             // paint. The event itself has to make the frame whole.
             f.platform_window().events->on_redraw_needed();
             f.t.draw();
         },
         true},
        {"most of the window changes", [](Fixture& f) {
             f.view->update(f.t, [](Scratch& s, Context<Scratch>& cx) {
                 s.build = [](Scratch&, Window&, Context<Scratch>&) { return AnyElement(div().size_full().bg(rgb(0x271D35))); };
                 cx.notify();
             });
             f.t.draw();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 600 px spacer cannot shrink, which makes the page taller than the 300 px window.
        // Without it the wheel would have nothing to scroll.
        Fixture f([](Scratch& self, Window& w, Context<Scratch>& cx) {
            auto page = div().id("page").size_full().overflow_y_scroll().flex_col().child(cards(self, w, cx));
            return std::move(page).child(div().h(px(600)).flex_none());
        });
        EXPECT_TRUE(f.platform_window().last_damage.everything) << "the first frame";
        c.act(f);
        const Damage& d = f.platform_window().last_damage;
        EXPECT_EQ(d.everything, c.everything);
        if (!c.everything) {
            EXPECT_TRUE(d.none());
        }
    }
}

TEST(Damage, PaintOrderClipsAndGroupsCountAsWhatTheyPaint) {
    // Two 40 px boxes at y 100 that overlap; `open` changes one thing about them.
    struct Case {
        const char* name;
        std::function<AnyElement(bool)> build;
    };
    const Case cases[] = {
        {"two overlapping boxes swap their order",
         [](bool open) {
             // Neither box moves or changes colour; only the strip they share, x from 70 to 90,
             // looks different. A comparison that ignored order would miss it.
             auto a = box(50, 100, 40, 40).bg(rgb(0x112233));
             auto b = box(70, 100, 40, 40).bg(rgb(0x445566));
             auto root = div().size_full().relative();
             if (open) return AnyElement(std::move(root).child(std::move(b)).child(std::move(a)));
             return AnyElement(std::move(root).child(std::move(a)).child(std::move(b)));
         }},
        {"the clip around an unchanged box",
         [](bool open) {
             // The inner box keeps its bounds and colour. Only the outer width goes from 40 to 20,
             // which hides the inner box's right half.
             return AnyElement(div().size_full().relative().child(
                 box(50, 100, open ? 20 : 40, 40).overflow_hidden().child(box(0, 0, 40, 40).bg(rgb(0x112233)))));
         }},
        {"a box inside a translucent group",
         [](bool open) {
             // The box that changes fills only rows 100 to 120, but the check below wants 100 to
             // 140: a translucent group counts as one piece with the rows of the whole group.
             return AnyElement(div().size_full().relative().child(box(50, 100, 60, 40).opacity(0.5f).child(
                 box(0, 0, 20, 20).bg(rgb(open ? 0x112233 : 0x332211)))));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f([&c](Scratch& self, Window&, Context<Scratch>&) { return c.build(self.open); });
        toggle(f);
        Told t = told(f);
        ASSERT_FALSE(t.everything);
        EXPECT_TRUE(t.covers(100, 140));
        EXPECT_FALSE(t.touches(0, 90));
        EXPECT_FALSE(t.touches(150, 300));
    }
}

// The pieces of a scene that can paint row y, in paint order.
std::vector<DamageTracker::Piece> pieces_on_row(const Scene& scene, float y) {
    std::vector<DamageTracker::Piece> out;
    // Uses the tracker's own split of the scene, with the bottom edge excluded, so a piece ending
    // at y = 20 is not on row 20.5.
    for (const auto& p : DamageTracker::pieces_of(scene))
        if (p.extent.top() <= y && p.extent.bottom() > y) out.push_back(p);
    return out;
}

TEST(Damage, OutsideTheDamageEveryRowIsPaintedByTheSamePiecesInTheSameOrder) {
    // Random scenes of quads, each changed by a few random edits: inserted, removed, recoloured,
    // moved or swapped with its neighbour.
    std::mt19937 random(20240611);
    auto quad = [&] {
        // Quads may stick out of the window: x reaches 380 and y 285 (380 × 0.75), with sizes up
        // to 60.
        std::uniform_real_distribution<float> at(0, 380), size(4, 60);
        return Primitive(QuadPrimitive{{{at(random), at(random) * 0.75f}, {size(random), size(random)}},
                                       Fill(rgb(std::uint32_t(random() & 0xFFFFFF))), {}, {}, {}});
    };
    int partial = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Scene before;
        before.size = {400, 300};
        for (int i = 0; i < 40; ++i) before.primitives.push_back(quad());
        Scene after = before;
        int edits = 1 + int(random() % 6);
        for (int e = 0; e < edits; ++e) {
            auto& list = after.primitives;
            // Picked anew for each edit because the length changes. The erase below keeps at least
            // one quad, so this never divides by zero.
            std::size_t at = random() % list.size();
            switch (random() % 5) {
                case 0: list.insert(list.begin() + std::ptrdiff_t(at), quad()); break;
                case 1: if (list.size() > 1) list.erase(list.begin() + std::ptrdiff_t(at)); break;
                case 2: std::get<QuadPrimitive>(list[at]).background = Fill(rgb(0x123456)); break;
                case 3: std::get<QuadPrimitive>(list[at]).bounds.origin.y += 7; break;
                case 4: if (at + 1 < list.size()) std::swap(list[at], list[at + 1]); break;
            }
        }
        DamageTracker tracker;
        // The first call only gives the tracker its frame to compare with; the damage of the
        // second is what is tested.
        tracker.track(before, false);
        Damage d = tracker.track(after, false);
        if (d.everything) continue;
        ++partial;
        // Samples the middle of each pixel row, 0.5 to 299.5, away from whole-number edges.
        for (float y = 0.5f; y < 300; y += 1) {
            bool damaged = false;
            for (const Bounds& r : d.rects) damaged = damaged || (r.top() <= y && r.bottom() > y);
            if (damaged) continue;
            // An undamaged row keeps its old pixels, so both scenes must paint it alike; comparing
            // the vectors checks the order too.
            ASSERT_EQ(pieces_on_row(before, y), pieces_on_row(after, y)) << "row " << y;
        }
    }
    // Whole frames skip the row check, so without this count a tracker that always answered
    // "everything" would pass.
    EXPECT_GT(partial, 100) << "most of these small changes are painted in part";
}

}  // namespace
