// Frames and input on the headless platform: the element tree by id, inherited text styles, hit
// testing with blocking elements and overlays, capture and bubble passes, clicks, looks, the drag
// area, focus, key bindings and contexts, typed text, scroll containers, and what is left out of a
// frame because it cannot show.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"

namespace {

using namespace gui;

// A view whose tree a test writes as a lambda; `state` is what listeners change.
struct Scratch {
    std::function<AnyElement(Scratch&, Window&, Context<Scratch>&)> build;
    std::vector<std::string> log;
    bool open = false;
    AnyElement render(Window& w, Context<Scratch>& cx) { return build(*this, w, cx); }
};

struct Fixture {
    TestApp t;
    std::optional<Entity<Scratch>> view;
    Window* window = nullptr;

    explicit Fixture(std::function<AnyElement(Scratch&, Window&, Context<Scratch>&)> build, Size size = {400, 300}) {
        view = t.app().new_entity<Scratch>([&](auto&) { return Scratch{std::move(build), {}, false}; });
        window = &t.open_view(size, *view);
    }
    std::vector<std::string> log() {
        return view->read(t, [](const Scratch& s, App&) { return s.log; });
    }
    TestWindow& platform_window() { return *static_cast<TestWindow*>(window->platform_window()); }
};

// A listener that appends to the view's log through its weak handle.
template <typename E>
EventHandler<E> logs(WeakEntity<Scratch> weak, std::string entry) {
    return [weak, entry](const E&, Window&, App& app) {
        (void)weak.update(app, [&](Scratch& s, Context<Scratch>&) { s.log.push_back(entry); });
    };
}

Div box(float x, float y, float w, float h) { return div().absolute().left(px(x)).top(px(y)).w(px(w)).h(px(h)); }

TEST(Frame, ElementsAreFoundByIdWithTheirTextAndInheritedTextStyle) {
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        return div().size_full().flex_col().text_color(rgb(0x112233)).text_size(rem(0.75f)).line_height(px(17))
            .child(div().id("row", 3).child("Hello ").child(div().font_weight(FontWeight::bold()).child("world")));
    });
    Node& row = element(*f.window, ElementId("row", 3));
    EXPECT_EQ(text_content(row), "Hello world");
    ASSERT_EQ(row.children.size(), 2u);
    const TextStyle& inner = row.children[1]->children[0]->text_style;
    EXPECT_EQ(inner.color, rgb(0x112233));
    EXPECT_FLOAT_EQ(inner.font_size, 12);
    EXPECT_FLOAT_EQ(inner.line_height, 17);
    EXPECT_EQ(inner.font_weight, FontWeight::bold());
    EXPECT_EQ(find_element(*f.window, ElementId("row", 4)), nullptr);
}

TEST(Frame, NothingIsDrawnAgainWhileNothingChanged) {
    Fixture f([]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) {
        return div().size_full().child(div().id("b").size(px(20)).on_click([weak = cx.weak_entity()](const ClickEvent&, Window&, App& app) {
            (void)weak.update(app, [](Scratch&, Context<Scratch>& cx) { cx.notify(); });
        }));
    });
    int presented = f.platform_window().presented;
    f.window->draw();
    f.window->draw();
    EXPECT_EQ(f.platform_window().presented, presented);
    click(*f.window, "b");
    EXPECT_EQ(f.platform_window().presented, presented + 1);
}

TEST(Frame, TextAndImagesPaintInsideTheirPaddingAsTheyWereLaidOut) {
    // 16 px text, 8 px a character: "ab cd ef" is 64 px, so a 64 px wide box with 10 px padding and
    // a 2 px border each side (40 px of content) holds "ab cd" on the first line and "ef" on the second.
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        return div().size_full().flex_col()
            .child(text("ab cd ef").id("text").w(px(64)).p(px(10)).border(2).line_height(px(20)))
            .child(img("photo.png").id("image").size(px(50)).pl(px(4)).pt(percent(10)));
    });
    std::vector<TextPrimitive> lines;
    std::vector<ImagePrimitive> images;
    for (const auto& p : f.window->scene().primitives) {
        if (auto* t = std::get_if<TextPrimitive>(&p)) lines.push_back(*t);
        if (auto* i = std::get_if<ImagePrimitive>(&p)) images.push_back(*i);
    }
    Node& text_node = element(*f.window, "text");
    EXPECT_FLOAT_EQ(text_node.bounds.size.height, 2 * 20 + 2 * 12) << "two lines inside padding and border";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line.text, "ab cd");
    EXPECT_EQ(lines[1].line.text, "ef");
    EXPECT_EQ(lines[0].origin, (Point{12, 12}));
    EXPECT_EQ(lines[1].origin, (Point{12, 32}));
    ASSERT_EQ(images.size(), 1u);
    float top = element(*f.window, "image").bounds.top();
    // A percentage of padding counts against the width of the parent's content box (400 px).
    EXPECT_EQ(images[0].bounds, (Bounds{{4, top + 40}, {46, 10}}));
}

TEST(HitTesting, BlockingElementsHideWhatLiesBeneathAndOverlaysComeFirst) {
    Fixture f([]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) {
        auto w = cx.weak_entity();
        return div()
            .size_full()
            .relative()
            .child(box(0, 0, 200, 100).id("under").on_click(logs<ClickEvent>(w, "under")))
            .child(box(50, 0, 50, 50).id("plain").on_click(logs<ClickEvent>(w, "plain")))
            .child(box(150, 0, 50, 50).id("blocker").block_mouse())
            .child(box(0, 150, 100, 20).id("anchor").child(
                deferred(div().id("overlay").absolute().top(px(-140)).left(px(0)).w(px(40)).h(px(40)).block_mouse()
                             .on_click(logs<ClickEvent>(w, "overlay")), 2)));
    });
    click_at(*f.window, {60, 10});   // over "plain" and "under": neither blocks
    click_at(*f.window, {160, 10});  // the blocker hides "under"
    click_at(*f.window, {10, 20});   // the overlay, laid out below, is painted and hit first
    EXPECT_EQ(f.log(), (std::vector<std::string>{"plain", "under", "overlay"}));
    Node& under = element(*f.window, "under");
    move_mouse(*f.window, {160, 10});
    EXPECT_FALSE(f.window->is_hovered(under));
    move_mouse(*f.window, {120, 10});
    EXPECT_TRUE(f.window->is_hovered(under));
}

TEST(Overlays, DeferredElementsPaintAfterEverythingElseByPriorityIgnoringAncestorClips) {
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        return div().size_full().relative()
            .child(box(0, 0, 100, 30).overflow_hidden().bg(rgb(0x000001))
                       .child(deferred(div().absolute().top(px(20)).left(px(0)).w(px(80)).h(px(60)).bg(rgb(0x000002)), 2))
                       .child(deferred(div().absolute().top(px(0)).left(px(0)).w(px(10)).h(px(10)).bg(rgb(0x000003)), 1)))
            .child(box(0, 40, 100, 100).bg(rgb(0x000004)));
    });
    std::vector<Hsla> order;
    int clips_open = 0, overlay_clip_depth = -1;
    for (const auto& p : f.window->scene().primitives) {
        if (std::holds_alternative<PushClip>(p)) ++clips_open;
        if (std::holds_alternative<PopClip>(p)) --clips_open;
        if (const auto* q = std::get_if<QuadPrimitive>(&p)) {
            order.push_back(std::get<Hsla>(*q->background));
            if (order.back() == rgb(0x000002)) overlay_clip_depth = clips_open;
        }
    }
    EXPECT_EQ(order, (std::vector<Hsla>{rgb(0x000001), rgb(0x000004), rgb(0x000003), rgb(0x000002)}));
    EXPECT_EQ(overlay_clip_depth, 0) << "the overlay is not clipped by its overflow-hidden parent";
}

TEST(MouseDispatch, CaptureRunsOutsideInThenBubbleInsideOutUntilStopped) {
    struct Case {
        const char* name;
        bool stop_in_capture;
        bool stop_in_inner_bubble;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"full passes", false, false, {"outer capture", "inner capture", "inner bubble", "outer bubble"}},
        {"stopped in the inner bubble", false, true, {"outer capture", "inner capture", "inner bubble"}},
        {"stopped in the outer capture", true, false, {"outer capture"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f([c]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) {
            auto w = cx.weak_entity();
            auto listener = [w, c](std::string name, bool stop_capture, bool stop_bubble) {
                return MouseHandler<MouseDownEvent>([=](const MouseDownEvent&, const ListenerInfo& info, Window& win, App& app) {
                    if (!info.hovered) return;
                    bool capture = info.phase == DispatchPhase::Capture;
                    (void)w.update(app, [&](Scratch& s, auto&) { s.log.push_back(name + (capture ? " capture" : " bubble")); });
                    if ((capture && stop_capture) || (!capture && stop_bubble)) win.stop_propagation();
                });
            };
            return div().size_full().id("outer").on_mouse_event(listener("outer", c.stop_in_capture, false))
                .child(div().id("inner").size(px(50)).on_mouse_event(listener("inner", false, c.stop_in_inner_bubble)));
        });
        press(*f.window, {10, 10});
        EXPECT_EQ(f.log(), c.expected);
    }
}

TEST(MouseDispatch, APressOutsideClosesTheMenuBeforeTheToggleSeesItsCapturedState) {
    // The toggle acts on the open state it was drawn with; the outside press closes the menu first.
    Fixture f([]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) {
        auto w = cx.weak_entity();
        bool open = self.open;
        auto menu = div().id("menu").relative().w(px(100)).h(px(24)).block_mouse()
            .on_mouse_down(MouseButton::Left, [w](const MouseDownEvent&, Window& win, App&) { win.stop_propagation(); })
            .child(div().id("toggle").size_full().on_mouse_down(MouseButton::Left, [w, open](const MouseDownEvent&, Window&, App& app) {
                (void)w.update(app, [&](Scratch& s, Context<Scratch>& cx) {
                    s.open = !open;
                    s.log.push_back(open ? "toggle closes" : "toggle opens");
                    cx.notify();
                });
            }));
        if (open)
            menu = std::move(menu).child(deferred(div().id("options").absolute().top(px(30)).right(px(0)).w(px(80)).h(px(60)).block_mouse()
                .on_mouse_down_out([w](const MouseDownEvent&, Window&, App& app) {
                    (void)w.update(app, [](Scratch& s, Context<Scratch>& cx) {
                        s.open = false;
                        s.log.push_back("outside closes");
                        cx.notify();
                    });
                }), 2));
        return div().size_full().child(std::move(menu)).child(div().id("elsewhere").size(px(40)));
    });
    auto is_open = [&] { return f.view->read(f.t, [](const Scratch& s, App&) { return s.open; }); };
    press(*f.window, "toggle");
    EXPECT_TRUE(is_open());
    press(*f.window, center_of(element(*f.window, "options")));
    EXPECT_TRUE(is_open()) << "a press inside the dropdown leaves it open";
    press(*f.window, "toggle");
    EXPECT_FALSE(is_open()) << "pressing the toggle of an open menu closes it";
    EXPECT_EQ(f.log(), (std::vector<std::string>{"toggle opens", "outside closes", "toggle closes"}));
    press(*f.window, "toggle");
    press(*f.window, "elsewhere");
    EXPECT_FALSE(is_open());
}

TEST(MouseDispatch, AClickNeedsPressAndReleaseOnTheSameElementAndADoubleClickIsASecondPress) {
    Fixture f([]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) {
        auto w = cx.weak_entity();
        return div().size_full()
            .child(box(0, 0, 50, 50).id("a").on_click(logs<ClickEvent>(w, "click a"))
                       .on_any_mouse_down([w](const MouseDownEvent& e, Window&, App& app) {
                           (void)w.update(app, [&](Scratch& s, auto&) { s.log.push_back("press " + std::to_string(e.click_count)); });
                       }))
            .child(box(100, 0, 50, 50).id("b").on_click(logs<ClickEvent>(w, "click b")));
    });
    press(*f.window, {10, 10});
    release(*f.window, {110, 10});  // released over another element: no click
    f.window->dispatch(MouseDownEvent{MouseButton::Left, {10, 10}, {}, 2});
    release(*f.window, {10, 10});
    EXPECT_EQ(f.log(), (std::vector<std::string>{"press 1", "press 2", "click a"}));
}

struct Tally {
    int clicks = 0;
};

TEST(MouseDispatch, ListenersBoundByWeakHandleDropEventsOnceTheirEntityIsGone) {
    TestApp t;
    std::optional<Entity<Tally>> tally = t.app().new_entity<Tally>([](auto&) { return Tally{}; });
    EventHandler<ClickEvent> on_click = tally->update(t, [](Tally&, Context<Tally>& cx) {
        return EventHandler<ClickEvent>(cx.listener([](Tally& s, const ClickEvent&, Window&, Context<Tally>& cx) {
            ++s.clicks;
            cx.notify();
        }));
    });
    auto view = t.app().new_entity<Scratch>([&](auto&) {
        return Scratch{[on_click](Scratch&, Window&, Context<Scratch>&) { return div().size_full().child(div().id("b").size(px(20)).on_click(on_click)); }, {}, false};
    });
    Window& w = t.open_view({100, 100}, view);
    click(w, "b");
    EXPECT_EQ(tally->read(t, [](const Tally& s, App&) { return s.clicks; }), 1);
    tally.reset();
    click(w, "b");  // nothing happens, nothing fails
    SUCCEED();
}

struct Counter {
    std::vector<std::string> log;
    AnyElement render(Window&, Context<Counter>& cx) {
        return div()
            .size_full()
            .flex_col()
            .child(div().id("short").h(px(10)).on_click(cx.listener([](Counter& c, Context<Counter>& cx) {
                c.log.push_back("entity and context");
                cx.notify();
            })))
            .child(div().id("event").h(px(10)).on_click(cx.listener([](Counter& c, const ClickEvent& e, Context<Counter>&) {
                c.log.push_back("event at " + std::to_string(int(e.up.position.y)));
            })))
            .child(div().id("full").h(px(10)).on_click(cx.listener([](Counter& c, const ClickEvent&, Window& w, Context<Counter>&) {
                c.log.push_back("window " + std::to_string(int(w.viewport_size().width)));
            })));
    }
};

TEST(MouseDispatch, EntityListenersTakeOnlyWhatTheyNeed) {
    TestApp t;
    auto counter = t.app().new_entity<Counter>([](auto&) { return Counter{}; });
    Window& w = t.open_view({100, 100}, counter);
    for (const char* id : {"short", "event", "full"}) click(w, id);
    EXPECT_EQ(counter.read(t, [](const Counter& c, App&) { return c.log; }),
              (std::vector<std::string>{"entity and context", "event at 15", "window 100"}));
}

TEST(Builders, ConditionsOptionalChildrenBordersAndShadowsOnEveryBuilder) {
    std::optional<Hsla> accent = rgb(0xFFB0D9);
    std::optional<AnyElement> none;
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
    ASSERT_EQ(n.children.size(), 3u) << "the empty optional adds nothing";
    EXPECT_EQ(n.children[1]->style.text.color, rgb(0x112233));
    EXPECT_TRUE(n.children[2]->style.size.x.is_auto());
    StyleRefinement look;
    look.when(true, [](StyleRefinement r) { return r.bg(rgb(0x47344F)); });
    Style s;
    look.apply_to(s);
    EXPECT_EQ(s.background, std::optional<Fill>(rgb(0x47344F)));
    EXPECT_EQ(fraction(0.5f), percent(50));
}

TEST(Looks, PressSitsOnHoverAndNeitherAppliesUnderABlockingElement) {
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        return div().size_full().relative()
            .child(box(0, 0, 100, 100).id("button").bg(rgb(0x352741)).border(1).border_color(rgb(0x503D62))
                       .hover([](StyleRefinement s) { return s.bg(rgb(0x47344F)).border_color(rgb(0x886697)); })
                       .active([](StyleRefinement s) { return s.bg(rgb(0x563D63)); })
                       .on_click([](const ClickEvent&, Window&, App&) {}))
            .child(box(50, 50, 50, 50).id("cover").block_mouse());
    });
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
    release(*f.window, {20, 20});
    EXPECT_EQ(bg(), rgb(0x47344F));
    move_mouse(*f.window, {70, 70});
    EXPECT_EQ(bg(), rgb(0x352741)) << "no hover under the blocking element";
}

TEST(Cursor, TheHoveredElementsCursorWins) {
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        return div().size_full().cursor_text().child(box(0, 0, 50, 50).cursor_pointer().child(box(0, 0, 10, 10).cursor_default()));
    });
    move_mouse(*f.window, {30, 30});
    EXPECT_EQ(f.platform_window().cursor, CursorStyle::PointingHand);
    move_mouse(*f.window, {5, 5});
    EXPECT_EQ(f.platform_window().cursor, CursorStyle::Arrow);
    move_mouse(*f.window, {200, 200});
    EXPECT_EQ(f.platform_window().cursor, CursorStyle::IBeam);
}

TEST(DragArea, MovesTheWindowExceptWhereAMouseBlockingElementCoversThePress) {
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        return div().size_full().flex_col().child(
            div().id("header").h(px(36)).w_full().flex_row().items_center().gap(px(6)).window_drag_area()
                .child(div().id("mark").size(px(18)))
                .child(div().id("brand").flex_1().child("ORLO"))
                .child(div().id("close").size(px(24)).block_mouse().on_click([](const ClickEvent&, Window&, App&) {})));
    });
    press(*f.window, "mark");
    release(*f.window, center_of(element(*f.window, "mark")));
    press(*f.window, "brand");
    EXPECT_EQ(f.platform_window().moves, 2);
    press(*f.window, "close");
    EXPECT_EQ(f.platform_window().moves, 2) << "the button refuses the drag";
}

TEST(DragArea, PressesAtTheWindowEdgeResizeIt) {
    Fixture f([]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) {
        return div().size_full().on_click(logs<ClickEvent>(cx.weak_entity(), "clicked"));
    });
    press(*f.window, {399, 150});
    press(*f.window, {1, 1});
    EXPECT_EQ(f.platform_window().resizes, (std::vector<ResizeEdge>{ResizeEdge::Right, ResizeEdge::TopLeft}));
    click_at(*f.window, {200, 150});
    EXPECT_EQ(f.log(), (std::vector<std::string>{"clicked"}));
}

struct Backspace {
    static constexpr std::string_view name = "test::Backspace";
};
struct SelectAll {
    static constexpr std::string_view name = "test::SelectAll";
};

// A field-like element with a key context, the actions and a capture-pass key listener above it.
AnyElement keyed_tree(Context<Scratch>& cx, const FocusHandle& field, bool card_stops_escape) {
    auto w = cx.weak_entity();
    return div().size_full()
        .capture_key_down([w, card_stops_escape](const KeyDownEvent& e, Window& win, App& app) {
            if (e.keystroke.key != "escape") return;
            (void)w.update(app, [](Scratch& s, auto&) { s.log.push_back("card escape"); });
            if (card_stops_escape) win.stop_propagation();
        })
        .child(div().id("field").key_context("TextInput").track_focus(field).size(px(100))
                   .on_action<Backspace>([w](const Backspace&, Window&, App& app) {
                       (void)w.update(app, [](Scratch& s, auto&) { s.log.push_back("backspace"); });
                   })
                   .on_action<SelectAll>([w](const SelectAll&, Window&, App& app) {
                       (void)w.update(app, [](Scratch& s, auto&) { s.log.push_back("select all"); });
                   })
                   .on_key_down([w](const KeyDownEvent& e, Window&, App& app) {
                       (void)w.update(app, [&](Scratch& s, auto&) { s.log.push_back("field key " + e.keystroke.key); });
                   }));
}

TEST(Keys, BindingsDispatchAsActionsInTheirContextWithExactModifiers) {
    TestApp t;
    t.app().bind_keys({KeyBinding::make("backspace", Backspace{}, "TextInput"),
                       KeyBinding::make("ctrl-a", SelectAll{}, "TextInput")});
    FocusHandle field = t.app().focus_handle();
    auto view = t.app().new_entity<Scratch>([&](auto&) {
        return Scratch{[field]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) { return keyed_tree(cx, field, true); }, {}, false};
    });
    Window& w = t.open_view({300, 200}, view);
    auto log = [&] { return view.read(t, [](const Scratch& s, App&) { return s.log; }); };
    key(w, "ctrl-a");
    EXPECT_EQ(log(), std::vector<std::string>{}) << "outside the context nothing is bound";
    w.focus(field);
    w.draw();
    key(w, "ctrl-a");
    key(w, "ctrl-shift-a");  // not the same modifiers: no binding, the key reaches the field
    key(w, "backspace");
    key(w, "escape");        // the capture listener above the field stops it
    EXPECT_EQ(log(), (std::vector<std::string>{"select all", "field key a", "backspace", "card escape"}));
}

TEST(Keys, KeyNamesParseWithTheirModifiers) {
    struct Case {
        std::string text;
        bool ok;
        Modifiers modifiers;
        std::string key;
    };
    const Case cases[] = {
        {"ctrl-a", true, {true, false, false, false}, "a"},
        {"shift-left", true, {false, false, true, false}, "left"},
        {"escape", true, {}, "escape"},
        {"ctrl--", true, {true, false, false, false}, "-"},
        {"hyper-a", false, {}, ""},
        {"Ctrl-A", false, {}, ""},
        {"", false, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto k = Keystroke::parse(c.text);
        ASSERT_EQ(k.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(k->modifiers, c.modifiers);
        EXPECT_EQ(k->key, c.key);
    }
}

TEST(Focus, AHandleFocusedBeforeItsElementExistsTakesEffectWhenDrawn) {
    TestApp t;
    t.app().bind_keys({KeyBinding::make("backspace", Backspace{}, "TextInput")});
    FocusHandle field = t.app().focus_handle();
    auto view = t.app().new_entity<Scratch>([&](auto&) {
        return Scratch{[field]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) {
                           bool shown = self.open;
                           if (!shown) return AnyElement(div().size_full());
                           return keyed_tree(cx, field, false);
                       },
                       {}, false};
    });
    Window& w = t.open_view({300, 200}, view);
    w.focus(field);
    EXPECT_TRUE(field.is_focused(w));
    key(w, "backspace");
    view.update(t, [](Scratch& s, Context<Scratch>& cx) {
        s.open = true;
        cx.notify();
    });
    t.draw();
    key(w, "backspace");
    EXPECT_EQ(view.read(t, [](const Scratch& s, App&) { return s.log; }), std::vector<std::string>{"backspace"});
    w.blur();
    EXPECT_FALSE(field.is_focused(w));
}

TEST(Focus, APressFocusesTheInnermostTrackingElement) {
    TestApp t;
    FocusHandle outer = t.app().focus_handle(), inner = t.app().focus_handle();
    auto view = t.app().new_entity<Scratch>([&](auto&) {
        return Scratch{[=](Scratch&, Window&, Context<Scratch>&) {
                           return div().size_full().track_focus(outer).child(div().id("inner").size(px(50)).track_focus(inner));
                       },
                       {}, false};
    });
    Window& w = t.open_view({300, 200}, view);
    press(w, "inner");
    EXPECT_TRUE(inner.is_focused(w));
    press(w, {200, 150});
    EXPECT_TRUE(outer.is_focused(w));
    EXPECT_FALSE(outer == inner);
}

// Records what the window asks of the focused field's text input handler.
struct RecordingHandler final : InputHandler {
    std::vector<std::string>* log;
    explicit RecordingHandler(std::vector<std::string>* l) : log(l) {}
    std::optional<TextSelection> selected_text_range(bool, Window&, App&) override { return TextSelection{{1, 1}, false}; }
    std::optional<TextRange> marked_text_range(Window&, App&) override { return std::nullopt; }
    std::optional<std::string> text_for_range(TextRange, std::optional<TextRange>& adjusted, Window&, App&) override {
        adjusted = TextRange{0, 2};
        return "ab";
    }
    void replace_text_in_range(std::optional<TextRange>, std::string_view text, Window&, App&) override {
        log->push_back("replace " + std::string(text));
    }
    void replace_and_mark_text_in_range(std::optional<TextRange>, std::string_view text, std::optional<TextRange>, Window&, App&) override {
        log->push_back("mark " + std::string(text));
    }
    void unmark_text(Window&, App&) override { log->push_back("unmark"); }
    std::optional<Bounds> bounds_for_range(TextRange, Window&, App&) override { return Bounds{{5, 6}, {0, 20}}; }
    std::optional<std::size_t> character_index_for_point(Point, Window&, App&) override { return 0; }
};

// A custom element that registers a handler every paint, as a text field does.
struct FieldElement {
    FocusHandle focus;
    std::vector<std::string>* log;
    Style request_layout(RequestLayoutContext& cx) {
        Style s;
        s.size = {full(), px(cx.line_height())};
        return s;
    }
    int prepaint(Bounds, PrepaintContext&) { return 0; }
    void paint(Bounds bounds, int&, PaintContext& cx) {
        cx.fill(bounds, rgb(0x1B1426));
        cx.handle_input(focus, std::make_unique<RecordingHandler>(log));
    }
};

TEST(TextInput, TypedTextReachesTheFocusedHandlerButControlCharactersDoNot) {
    TestApp t;
    std::vector<std::string> log;
    FocusHandle field = t.app().focus_handle();
    auto view = t.app().new_entity<Scratch>([&](auto&) {
        return Scratch{[&log, field](Scratch&, Window&, Context<Scratch>&) {
                           return div().size_full().child(div().id("field").track_focus(field).w(px(100)).child(custom(FieldElement{field, &log})));
                       },
                       {}, false};
    });
    Window& w = t.open_view({300, 200}, view);
    type_text(w, "x");
    EXPECT_TRUE(log.empty()) << "no focused field, no handler";
    w.focus(field);
    w.draw();
    ASSERT_NE(w.focused_input_handler(), nullptr);
    type_text(w, "hé");
    key(w, "tab", "\t");
    key(w, "ctrl-v", "v");
    w.dispatch(ImeCommitEvent{"中", std::nullopt});
    w.dispatch(ImePreeditEvent{"ni", 2, std::nullopt});
    EXPECT_EQ(log, (std::vector<std::string>{"replace h", "replace é", "replace 中", "mark ni"}));
    auto& ime = w.platform_input_handler();
    EXPECT_TRUE(ime.has_focused_input());
    EXPECT_EQ(ime.text(), "ab");
    EXPECT_EQ(ime.cursor_rectangle(), (Bounds{{5, 6}, {0, 20}}));
    w.blur();
    w.draw();
    EXPECT_EQ(w.focused_input_handler(), nullptr) << "the handler is kept only while its field is focused";
}

TEST(TextInput, TextTypedAfterTheFocusMovedNeverReachesTheFieldThatLostIt) {
    struct Case {
        const char* name;
        bool to_other;  // the focus moves to the other field, or nowhere
    };
    for (Case c : {Case{"focus moved to the other field", true}, Case{"focus cleared", false}}) {
        SCOPED_TRACE(c.name);
        TestApp t;
        std::vector<std::string> first_log, second_log;
        FocusHandle first = t.app().focus_handle(), second = t.app().focus_handle();
        auto view = t.app().new_entity<Scratch>([&](auto&) {
            return Scratch{[&](Scratch&, Window&, Context<Scratch>&) {
                               return div().size_full().flex_col()
                                   .child(div().track_focus(first).child(custom(FieldElement{first, &first_log})))
                                   .child(div().track_focus(second).child(custom(FieldElement{second, &second_log})));
                           },
                           {}, false};
        });
        Window& w = t.open_view({300, 200}, view);
        w.focus(first);
        w.draw();
        type_text(w, "a");
        // The focus moves and keys follow before the next frame is drawn, as a burst of Qt events can.
        if (c.to_other) w.focus(second);
        else w.blur();
        w.dispatch(KeyDownEvent{Keystroke{{}, "x", "x"}, false});
        w.dispatch(ImeCommitEvent{"y", std::nullopt});
        EXPECT_EQ(first_log, (std::vector<std::string>{"replace a"}));
        EXPECT_EQ(second_log, c.to_other ? (std::vector<std::string>{"replace x", "replace y"}) : std::vector<std::string>{});
        EXPECT_EQ(w.platform_input_handler().has_focused_input(), c.to_other);
    }
}

TEST(TextInput, InputArrivingDuringAnUpdateIsDeferredUntilItEnds) {
    TestApp t;
    std::vector<std::string> log;
    FocusHandle field = t.app().focus_handle();
    auto view = t.app().new_entity<Scratch>([&](auto&) {
        return Scratch{[&log, field](Scratch&, Window&, Context<Scratch>&) { return div().size_full().child(custom(FieldElement{field, &log})); }, {}, false};
    });
    Window& w = t.open_view({300, 200}, view);
    w.focus(field);
    w.draw();
    view.update(t, [&](Scratch&, Context<Scratch>&) {
        w.dispatch(ImeCommitEvent{"a", std::nullopt});  // as Qt may call back synchronously
        log.push_back("update ends");
    });
    EXPECT_EQ(log, (std::vector<std::string>{"update ends", "replace a"}));
}

TEST(Scrolling, TheWheelScrollsTheInnermostContainerAndOffsetsAreKeptAndClamped) {
    Fixture f([]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) {
        int rows = self.open ? 3 : 20;
        auto list = div().id("list").w(px(100)).h(px(100)).flex_col().overflow_y_scroll();
        for (int i = 0; i < rows; ++i) list = std::move(list).child(div().id("row", std::uint64_t(i)).h(px(20)).flex_none());
        return div().size_full().id("page").overflow_y_scroll().child(std::move(list));
    });
    scroll_at(*f.window, {50, 50}, {0, -30});
    Node& list = element(*f.window, "list");
    EXPECT_EQ(f.window->scroll_offset_of(list).y, 30);
    EXPECT_FLOAT_EQ(element(*f.window, ElementId("row", 2)).bounds.top(), 10);
    scroll_at(*f.window, {50, 50}, {0, -1000});
    EXPECT_EQ(f.window->scroll_offset_of(element(*f.window, "list")).y, 300) << "clamped at the end";
    f.view->update(f.t, [](Scratch& s, Context<Scratch>& cx) {
        s.open = true;  // the content shrinks below the viewport
        cx.notify();
    });
    f.t.draw();
    EXPECT_EQ(f.window->scroll_offset_of(element(*f.window, "list")).y, 0);
    scroll_at(*f.window, {50, 50}, {0, 40});
    EXPECT_EQ(f.window->scroll_offset_of(element(*f.window, "list")).y, 0);
}

TEST(Scrolling, EachScrollContainerKeepsItsOffsetUnderItsIdWhileItIsAway) {
    Fixture f([](Scratch& self, Window&, Context<Scratch>&) {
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
    EXPECT_EQ(offset(1), 0);
    scroll_at(*f.window, {50, 50}, {0, -120});
    show(false);
    EXPECT_EQ(offset(0), 50);
    show(true);
    EXPECT_EQ(offset(1), 120);
}

// A scroll container "description" of 10 rows of 30 px in a 100 px box, inside an unnamed column
// that a photo may come before; `open` shows the photo.
AnyElement described(Scratch& self, Window&, Context<Scratch>&) {
    auto description = div().id("description").w(px(100)).h(px(100)).flex_col().overflow_y_scroll();
    for (int i = 0; i < 10; ++i) description = std::move(description).child(div().h(px(30)).flex_none());
    auto page = div().id("page").size_full().flex_col();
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
    scroll_at(*f.window, {150, 50}, {0, -60});
    std::vector<Point> offsets;
    for (Node* n : f.window->painted_nodes())
        if (n->id && n->id->name == "list") offsets.push_back(f.window->scroll_offset_of(*n));
    EXPECT_EQ(offsets, (std::vector<Point>{{0, 0}, {0, 60}}));
    EXPECT_EQ(f.window->duplicate_ids(), std::vector<std::string>{"page/list"});
}

TEST(Scrolling, AWheelOverAContainerWhoseContentFitsScrollsTheOneAroundIt) {
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        auto page = div().id("page").size_full().flex_col().overflow_y_scroll();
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
            s.build = shown ? described : [](Scratch&, Window&, Context<Scratch>&) { return AnyElement(div()); };
            cx.notify();
        });
        f.t.draw();
    };
    auto offset = [&] { return f.window->scroll_offset_of(element(*f.window, "description")).y; };
    scroll(*f.window, "description", {0, -50});
    show(false);
    f.t.advance(scroll_offset_memory / 2);
    show(true);
    EXPECT_EQ(offset(), 50) << "away for a moment";
    show(false);
    f.t.advance(scroll_offset_memory + std::chrono::seconds(1));
    f.window->refresh();
    f.t.draw();
    show(true);
    EXPECT_EQ(offset(), 0) << "away for longer than the window remembers";

    // A view resets the offset through the handle its container tracks.
    ScrollHandle handle;
    f.view->update(f.t, [&](Scratch& s, Context<Scratch>& cx) {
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
    EXPECT_EQ(handle.max_offset(), (Point{0, 200}));
    handle.scroll_to({0, 0});
    f.window->refresh();
    f.t.draw();
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(handle.offset(), (Point{0, 0}));
    handle.scroll_to({0, 1000});
    f.window->refresh();
    f.t.draw();
    EXPECT_EQ(offset(), 200) << "clamped like the wheel";
}

// What a scene holds of the element painted in `mark`: its box or its shadow.
bool paints_mark(const Scene& scene, Hsla mark) {
    for (const auto& p : scene.primitives) {
        if (const auto* q = std::get_if<QuadPrimitive>(&p); q && q->background) {
            const auto* c = std::get_if<Hsla>(&*q->background);
            if (c && *c == mark) return true;
        }
        if (const auto* s = std::get_if<ShadowPrimitive>(&p); s && s->shadow.color == mark) return true;
    }
    return false;
}

bool paints_text(const Scene& scene, std::string_view line) {
    for (const auto& p : scene.primitives)
        if (const auto* t = std::get_if<TextPrimitive>(&p); t && t->line.text == line) return true;
    return false;
}

TEST(Painting, RowsScrolledOutOfViewAreNeitherPaintedNorShaped) {
    // Twenty 20 px rows in a 100 px list scrolled by 100 px: rows 5 to 9 are in view.
    Fixture f([](Scratch&, Window&, Context<Scratch>&) {
        auto list = div().id("list").w(px(100)).h(px(100)).flex_col().overflow_y_scroll();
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
    for (const Node* n : f.window->painted_nodes()) {
        if (n->kind != NodeKind::Text) continue;
        ++texts;
        ASSERT_EQ(n->lines.size(), 1u);
        if (n->lines[0].layout) ++shaped;
    }
    EXPECT_EQ(texts, 20u);
    EXPECT_LT(shaped, 10u);
}

TEST(Painting, OnlyWhatCanShowInTheWindowOrItsClippingAncestorsIsPainted) {
    // A 200 × 100 window; `mark` is the colour of the element (or of its shadow) looked for.
    const Hsla mark = rgb(0x123456), other = rgb(0x654321);
    struct Case {
        const char* name;
        std::function<AnyElement()> build;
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
        Fixture f([&](Scratch&, Window&, Context<Scratch>&) { return div().size_full().child(c.build()); }, {200, 100});
        const Scene& scene = f.window->scene();
        EXPECT_EQ(paints_mark(scene, mark), c.painted);
        if (!c.painted) {
            // Nor a clip or a group around nothing.
            for (const auto& p : scene.primitives) {
                EXPECT_FALSE(std::holds_alternative<PushOpacity>(p));
                EXPECT_FALSE(std::holds_alternative<PushClip>(p) && std::get<PushClip>(p).bounds.top() >= 100);
            }
        }
    }
}

TEST(Painting, TextLinesAreLeftOutOnlyWhenNoGlyphCanReachTheView) {
    // 16 px text, 8 px a character, in a 200 × 100 window.
    struct Case {
        const char* name;
        std::function<AnyElement()> build;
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

TEST(Painting, AFocusedFieldScrolledOutOfViewDrawsNothingButStillTakesTypedText) {
    TestApp t;
    std::vector<std::string> log;
    FocusHandle field = t.app().focus_handle();
    auto view = t.app().new_entity<Scratch>([&](auto&) {
        return Scratch{[&log, field](Scratch&, Window&, Context<Scratch>&) {
                           auto list = div().id("list").w(px(100)).h(px(100)).flex_col().overflow_y_scroll()
                                           .child(div().h(px(40)).flex_none().overflow_hidden().child(
                                               div().track_focus(field).w(px(100)).child(custom(FieldElement{field, &log}))));
                           for (int i = 0; i < 10; ++i) list = std::move(list).child(div().h(px(40)).flex_none());
                           return div().size_full().child(std::move(list));
                       },
                       {}, false};
    });
    Window& w = t.open_view({300, 200}, view);
    w.focus(field);
    w.draw();
    ASSERT_TRUE(paints_mark(w.scene(), rgb(0x1B1426)));
    scroll_at(w, {50, 50}, {0, -200});
    ASSERT_FALSE(paints_mark(w.scene(), rgb(0x1B1426))) << "scrolled out of view";
    for (const auto& p : w.scene().primitives) EXPECT_FALSE(std::holds_alternative<PushClip>(p) && std::get<PushClip>(p).bounds.bottom() <= 0);
    type_text(w, "a");
    EXPECT_EQ(log, (std::vector<std::string>{"replace a"}));
}

TEST(Windows, ClosingRunsTheHookAndListsNoWindow) {
    TestApp t;
    int hooks = 0;
    t.app().on_window_closed([&](App& app) {
        ++hooks;
        if (app.windows().empty()) app.quit();
    });
    auto view = t.app().new_entity<Scratch>([](auto&) {
        return Scratch{[](Scratch&, Window&, Context<Scratch>&) {
                           return div().size_full().child(div().id("close").size(px(20)).on_click([](const ClickEvent&, Window& w, App&) { w.remove_window(); }));
                       },
                       {}, false};
    });
    Window& w = t.open_view({200, 100}, view);
    EXPECT_EQ(t.app().windows().size(), 1u);
    click(w, "close");
    EXPECT_EQ(hooks, 1);
    EXPECT_TRUE(t.app().windows().empty());
    EXPECT_TRUE(t.platform().quit_requested);
}

TEST(Windows, AreCentredOnThePrimaryDisplayOrPlacedAtTheOriginWithoutOne) {
    TestApp t;
    t.platform().display = Bounds{{0, 0}, {1920, 1080}};
    EXPECT_EQ(t.app().centered_on_primary_display({1240, 780}), (Bounds{{340, 150}, {1240, 780}}));
    t.platform().display = Bounds{{1920, 0}, {1280, 1024}};
    EXPECT_EQ(t.app().centered_on_primary_display({1240, 780}).origin, (Point{1940, 122}));
    t.platform().display.reset();
    EXPECT_EQ(t.app().centered_on_primary_display({1240, 780}).origin, (Point{0, 0}));
}

TEST(Assets, TheStaticSourceAnswersExactNamesOnly) {
    static constexpr std::string_view logo = "<svg/>", mark = "<svg></svg>";
    StaticAssetSource assets({{"app-logo.svg", logo}, {"app-mark.svg", mark}});
    ASSERT_TRUE(assets.load("app-mark.svg").has_value());
    EXPECT_EQ(assets.load("app-mark.svg")->data(), mark.data()) << "borrowed, never copied";
    EXPECT_FALSE(assets.load("App-mark.svg").has_value());
    EXPECT_FALSE(assets.load("icons/app-mark.svg").has_value());
    EXPECT_EQ(assets.list("anything"), (std::vector<std::string>{"app-logo.svg", "app-mark.svg"}));
}

TEST(Services, ClipboardTellsEmptyTextFromNoTextAndPromptsAnswerLater) {
    TestApp t;
    EXPECT_EQ(t.app().read_from_clipboard(), std::nullopt);
    t.app().write_to_clipboard("");
    EXPECT_EQ(t.app().read_from_clipboard(), std::optional<std::string>(""));
    auto rx = t.app().prompt_for_paths({true, false, true, "Choose images"});
    ASSERT_EQ(t.platform().prompts.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<core::RecvError>(rx.try_recv()));
    t.platform().prompts[0].answer->send(std::optional(std::vector<std::filesystem::path>{"/tmp/a.png"}));
    auto answer = rx.try_recv();
    ASSERT_TRUE(std::holds_alternative<PathPromptAnswer>(answer));
    EXPECT_EQ(std::get<PathPromptAnswer>(answer)->value().size(), 1u);
    auto none = t.app().prompt_for_paths({});
    t.platform().prompts[1].answer.reset();  // the prompt ended without answering
    EXPECT_EQ(std::get<core::RecvError>(none.try_recv()), core::RecvError::Disconnected);
}

}  // namespace
