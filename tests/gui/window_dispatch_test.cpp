// Input dispatch on the headless platform: hit testing with blocking elements and overlays, capture
// and bubble passes, clicks, the cursor, the drag area and resizing edges, key bindings and
// contexts, and focus.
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

// Each click is traced through the log in the view. A point covered by several elements reaches
// them topmost first, and goes on to the next one down until an element that blocks the mouse is
// met.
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
    // "plain" spans x 50 to 100 and "under" x 0 to 200, so both hold this point; "plain", the
    // later sibling, logs first.
    click_at(*f.window, {60, 10});   // over "plain" and "under": neither blocks
    click_at(*f.window, {160, 10});  // the blocker hides "under"
    // The anchor starts at y 150 and the overlay is shifted by -140, so it covers y 10 to 50 and x
    // 0 to 40. It blocks the mouse too, which is why "under" logs nothing for this click although
    // the point is inside its bounds.
    click_at(*f.window, {10, 20});   // the overlay, laid out below, is painted and hit first
    EXPECT_EQ(f.log(), (std::vector<std::string>{"plain", "under", "overlay"}));
    Node& under = element(*f.window, "under");
    move_mouse(*f.window, {160, 10});
    // Hovering obeys the same blocking as clicks: x 160 is within the bounds of "under" but the
    // blocker lies over it. At x 120, past "plain" and short of the blocker, nothing is in the
    // way.
    EXPECT_FALSE(f.window->is_hovered(under));
    move_mouse(*f.window, {120, 10});
    EXPECT_TRUE(f.window->is_hovered(under));
}

// Both elements contain the pressed point and carry the same kind of listener, so the order of the
// log is the order of dispatch. An event stopped in one pass skips the rest of that pass and the
// whole of the next.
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
            // One listener serves both passes and tells them apart by the phase it is handed. It
            // captures by value because it is called after the build lambda has returned.
            auto listener = [w, c](std::string name, bool stop_capture, bool stop_bubble) {
                return MouseHandler<MouseDownEvent>([=](const MouseDownEvent&, const ListenerInfo& info, Window& win, App& app) {
                    if (!info.hovered) return;
                    bool capture = info.phase == DispatchPhase::Capture;
                    (void)w.update(app, [&](Scratch& s, auto&) { s.log.push_back(name + (capture ? " capture" : " bubble")); });
                    // Each flag counts only in its own pass. With the outer capture stopped, the
                    // inner element sees the press in neither pass, so a single entry is left.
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
        // This copy is fixed when the tree is built. The listeners below keep it until the next
        // render, whatever happens to the view's state in between.
        bool open = self.open;
        // The menu's own listener stops the press in the bubble pass, after the toggle inside it
        // has had its turn, since that pass runs from the inside out.
        auto menu = div().id("menu").relative().w(px(100)).h(px(24)).block_mouse()
            .on_mouse_down(MouseButton::Left, [w](const MouseDownEvent&, Window& win, App&) { win.stop_propagation(); })
            .child(div().id("toggle").size_full().on_mouse_down(MouseButton::Left, [w, open](const MouseDownEvent&, Window&, App& app) {
                (void)w.update(app, [&](Scratch& s, Context<Scratch>& cx) {
                    // The new state comes from the captured value and not from s.open. On an open
                    // menu the outside press has already set s.open to false, so negating that
                    // would open the menu again; negating the captured true keeps it closed.
                    s.open = !open;
                    s.log.push_back(open ? "toggle closes" : "toggle opens");
                    cx.notify();
                });
            }));
        // The dropdown and its outside-press listener are in the tree only while the menu is open,
        // so a press on a closed menu logs nothing but the toggle.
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
    // This point is inside the dropdown, so its outside-press listener stays quiet, and the press
    // adds no entry to the log checked below.
    press(*f.window, center_of(element(*f.window, "options")));
    EXPECT_TRUE(is_open()) << "a press inside the dropdown leaves it open";
    // The toggle lies outside the dropdown although the dropdown is a child of the menu. One press
    // therefore makes two entries: "outside closes", then "toggle closes".
    press(*f.window, "toggle");
    EXPECT_FALSE(is_open()) << "pressing the toggle of an open menu closes it";
    EXPECT_EQ(f.log(), (std::vector<std::string>{"toggle opens", "outside closes", "toggle closes"}));
    press(*f.window, "toggle");
    // "elsewhere" has no listener of its own, so it is the dropdown's outside-press listener that
    // closes the menu here.
    press(*f.window, "elsewhere");
    EXPECT_FALSE(is_open());
}

// Presses are logged with their click count, so the log shows that both presses arrived and that
// only the second became a click.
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
    // Neither "a", which had the press, nor "b", which has the release, gets a click.
    release(*f.window, {110, 10});  // released over another element: no click
    // Dispatched directly so that the event can carry a click count of 2. The release that follows
    // is over the same element and completes an ordinary click.
    f.window->dispatch(MouseDownEvent{MouseButton::Left, {10, 10}, {}, 2});
    release(*f.window, {10, 10});
    EXPECT_EQ(f.log(), (std::vector<std::string>{"press 1", "press 2", "click a"}));
}

// An entity apart from the view, so that it can go away while the view goes on drawing a button
// bound to it.
struct Tally {
    int clicks = 0;
};

TEST(MouseDispatch, ListenersBoundByWeakHandleDropEventsOnceTheirEntityIsGone) {
    TestApp t;
    // Held in an optional so that the handle can be dropped in the middle of the test.
    std::optional<Entity<Tally>> tally = t.app().new_entity<Tally>([](auto&) { return Tally{}; });
    // The listener is made inside an update because binding it needs the entity's own context. It
    // is kept outside the entity and handed to the view, so it outlives the tally.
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
    // This gives up the test's handle while the view still holds the listener. The listener's own
    // reference is weak and does not keep the entity alive.
    tally.reset();
    click(w, "b");  // nothing happens, nothing fails
    // The count can no longer be read because its handle is gone, so getting this far is the whole
    // check.
    SUCCEED();
}

// A view with three rows, each 10 px high and stacked from the top. Their listeners take different
// parameter lists: state and context; state, event and context; or all of these with the window.
// The same cx.listener call accepts each form.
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
                // The row spans y 10 to 20 and a click by id lands on its centre, which gives
                // "event at 15".
                c.log.push_back("event at " + std::to_string(int(e.up.position.y)));
            })))
            .child(div().id("full").h(px(10)).on_click(cx.listener([](Counter& c, const ClickEvent&, Window& w, Context<Counter>&) {
                // The view is opened in a window 100 px wide, hence "window 100".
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

// Three nested cursors are probed from the middle one inwards and then out: {30, 30} is in the 50
// px box only, {5, 5} is also in the 10 px box, and {200, 200} is on the root alone. The innermost
// element under the pointer decides.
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

// A header that moves the window, with a word and a button that blocks the mouse.
AnyElement drag_header(Scratch&, Window&, Context<Scratch>&) {
    // In the default window, 400 px wide, the mark takes x 0 to 18, the brand 24 to 370 and the
    // button 376 to 400. Tests that press at fixed points rely on this layout.
    return div().size_full().flex_col().child(
        div().id("header").h(px(36)).w_full().flex_row().items_center().gap(px(6)).window_drag_area()
            .child(div().id("mark").size(px(18)))
            .child(div().id("brand").flex_1().child("ORLO"))
            .child(div().id("close").size(px(24)).block_mouse().on_click([](const ClickEvent&, Window&, App&) {})));
}

TEST(DragArea, APressMovesTheWindowAsATitleBarDoesExceptWhereAMouseBlockingElementCoversIt) {
    Fixture f(drag_header);
    // The counts below hold only if a press alone starts a move, so the test ends here if the
    // platform is set otherwise.
    ASSERT_EQ(f.platform_window().move_start, WindowMoveStart::Press) << "the test platform moves as Windows does";
    press(*f.window, "mark");
    release(*f.window, center_of(element(*f.window, "mark")));
    press(*f.window, "brand");
    // One move for each press: the mark and the brand do not block the mouse, so the drag area
    // behind them still gets it.
    EXPECT_EQ(f.platform_window().moves, 2);
    press(*f.window, "close");
    EXPECT_EQ(f.platform_window().moves, 2) << "the button refuses the drag";
}

TEST(DragArea, WhereATapWouldStartAMoveTheMoveWaitsUntilThePointerMovesWithTheButtonHeld) {
    // On the brand, which spans x 24 to 370, and halfway down the 36 px header.
    const Point start{60, 18};
    struct Case {
        const char* name;
        // The window is a parameter because the cases are listed before there is a fixture; each
        // case later runs on a window of its own.
        std::function<void(Window&)> input;
        int moves;
    };
    const Case cases[] = {
        {"a tap", [&](Window& w) { press(w, start); release(w, start); }, 0},
        {"a press that moves less than the distance",
         [&](Window& w) {
             press(w, start);
             // The two offsets add up to exactly window_move_distance, and a drag that far along
             // one axis does start a move. The case thus also shows that the axes are not simply
             // summed.
             drag_to(w, start + Point{window_move_distance - 1, 1});
             release(w, start);
         },
         0},
        {"a drag", [&](Window& w) { press(w, start); drag_to(w, start + Point{0, window_move_distance}); }, 1},
        {"a drag that goes on",
         [&](Window& w) {
             press(w, start);
             drag_to(w, start + Point{window_move_distance, 0});
             // The move began at the previous step, so going further with the button held must not
             // start a second one.
             drag_to(w, start + Point{3 * window_move_distance, 0});
         },
         1},
        {"a move after the press was released",
         [&](Window& w) {
             press(w, start);
             release(w, start);
             // The release has ended the wait for a move, so even motion with the button held,
             // from the same starting point, starts nothing.
             drag_to(w, start + Point{20, 0});
         },
         0},
        {"a move with the button no longer held",
         [&](Window& w) {
             press(w, start);
             // This motion reports no button held, which ends the wait just as a release would.
             // The drag after it must not pick the old press up again.
             move_mouse(w, start + Point{20, 0});
             drag_to(w, start + Point{40, 0});
         },
         0},
        {"a drag from the button", [&](Window& w) { press(w, "close"); drag_to(w, center_of(element(w, "close")) + Point{20, 0}); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, because the count of moves adds up and a press left without
        // a release would carry over.
        Fixture f(drag_header);
        // Set before any input, since the platform's default would count a mere tap as a move.
        f.platform_window().move_start = WindowMoveStart::Drag;
        c.input(*f.window);
        EXPECT_EQ(f.platform_window().moves, c.moves);
    }
}

// The log is a local and not the view's, so the listener needs no entity; it is declared before
// the fixture and so outlives the window that refers to it.
TEST(DragArea, AMoveThatBeganAsAPressClicksNothingWhenTheButtonComesUp) {
    std::vector<std::string> log;
    Fixture f([&log](Scratch&, Window&, Context<Scratch>&) {
        return div().size_full().child(div().id("header").h(px(36)).w_full().window_drag_area().on_click(
            [&log](const ClickEvent&, Window&, App&) { log.push_back("clicked"); }));
    });
    f.platform_window().move_start = WindowMoveStart::Drag;
    // Even with a drag area under it, a press and release without motion is an ordinary click.
    click(*f.window, "header");
    EXPECT_EQ(log, std::vector<std::string>{"clicked"}) << "a tap is a tap";
    press(*f.window, Point{100, 18});
    drag_to(*f.window, Point{140, 18});
    // The release is still over the header, the element that was pressed, so only the move that
    // began in between can account for the missing click.
    release(*f.window, Point{140, 18});
    EXPECT_EQ(f.platform_window().moves, 1);
    EXPECT_EQ(log, std::vector<std::string>{"clicked"}) << "the drag was the system's";
}

// The window is 400 by 300. The point {399, 150} is near the right edge only, while {1, 1} is near
// two edges at once and yields the corner.
TEST(DragArea, PressesAtTheWindowEdgeResizeIt) {
    Fixture f([]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) {
        return div().size_full().on_click(logs<ClickEvent>(cx.weak_entity(), "clicked"));
    });
    press(*f.window, {399, 150});
    press(*f.window, {1, 1});
    EXPECT_EQ(f.platform_window().resizes, (std::vector<ResizeEdge>{ResizeEdge::Right, ResizeEdge::TopLeft}));
    // The middle of the window is far from the edges, so the press and release reach the root as a
    // normal click.
    click_at(*f.window, {200, 150});
    EXPECT_EQ(f.log(), (std::vector<std::string>{"clicked"}));
}

// An action needs no data here: the type itself links a key binding to the on_action listener
// registered for it.
struct Backspace {
    static constexpr std::string_view name = "test::Backspace";
};

struct SelectAll {
    static constexpr std::string_view name = "test::SelectAll";
};

// A field-like element with a key context, the actions and a capture-pass key listener above it.
AnyElement keyed_tree(Context<Scratch>& cx, const FocusHandle& field, bool card_stops_escape) {
    // Listeners reach the view through this weak handle, so the tree does not keep its own view
    // alive.
    auto w = cx.weak_entity();
    return div().size_full()
        .capture_key_down([w, card_stops_escape](const KeyDownEvent& e, Window& win, App& app) {
            // Other keys leave early and untouched, so they go on to the field.
            if (e.keystroke.key != "escape") return;
            (void)w.update(app, [](Scratch& s, auto&) { s.log.push_back("card escape"); });
            // Stopping in the capture pass keeps the key from the field's own listener, which
            // would otherwise log "field key escape".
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
    // The tree's lambda captures a focus handle that comes from the app, so app, handle and view
    // are made one by one in this order, where Fixture would make the app and the view in one
    // step.
    TestApp t;
    t.app().bind_keys({KeyBinding::make("backspace", Backspace{}, "TextInput"),
                       KeyBinding::make("ctrl-a", SelectAll{}, "TextInput")});
    FocusHandle field = t.app().focus_handle();
    auto view = t.app().new_entity<Scratch>([&](auto&) {
        return Scratch{[field]([[maybe_unused]] Scratch& self, Window&, [[maybe_unused]] Context<Scratch>& cx) { return keyed_tree(cx, field, true); }, {}, false};
    });
    Window& w = t.open_view({300, 200}, view);
    auto log = [&] { return view.read(t, [](const Scratch& s, App&) { return s.log; }); };
    // Nothing has the focus yet, so no "TextInput" context applies and the field's key listener is
    // not reached either.
    key(w, "ctrl-a");
    EXPECT_EQ(log(), std::vector<std::string>{}) << "outside the context nothing is bound";
    w.focus(field);
    // The keys below then meet a frame drawn with the field focused.
    w.draw();
    key(w, "ctrl-a");
    // The logged name is the bare key, "a", since the listener does not write out the modifiers.
    key(w, "ctrl-shift-a");  // not the same modifiers: no binding, the key reaches the field
    key(w, "backspace");
    key(w, "escape");        // the capture listener above the field stops it
    // The list also shows that a key turned into an action is not delivered as a key as well: no
    // "field key a" follows "select all", and no "field key backspace" follows "backspace".
    EXPECT_EQ(log(), (std::vector<std::string>{"select all", "field key a", "backspace", "card escape"}));
}

TEST(Keys, KeyNamesParseWithTheirModifiers) {
    struct Case {
        std::string text;
        bool ok;
        // Filled by position: in the cases below the first flag goes with ctrl and the third with
        // shift.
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
        // An assertion and not an expectation, because the lines below dereference the result.
        ASSERT_EQ(k.has_value(), c.ok);
        // For rejected text the modifiers and key in the table are only fillers and are not
        // compared.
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
                           // The explicit AnyElement is needed: both returns of the lambda must
                           // have the same type, and keyed_tree returns an AnyElement.
                           if (!shown) return AnyElement(div().size_full());
                           return keyed_tree(cx, field, false);
                       },
                       {}, false};
    });
    Window& w = t.open_view({300, 200}, view);
    w.focus(field);
    // The focus belongs to the handle, so it is already reported although no drawn element tracks
    // it.
    EXPECT_TRUE(field.is_focused(w));
    // No element with the "TextInput" context is in the tree yet, so this key is lost and not kept
    // for later; the log ends with one "backspace", from the second press.
    key(w, "backspace");
    view.update(t, [](Scratch& s, Context<Scratch>& cx) {
        s.open = true;
        // Changing the state alone does not ask for a new frame; the notification does, and the
        // draw below then brings the field in.
        cx.notify();
    });
    t.draw();
    key(w, "backspace");
    EXPECT_EQ(view.read(t, [](const Scratch& s, App&) { return s.log; }), std::vector<std::string>{"backspace"});
    w.blur();
    EXPECT_FALSE(field.is_focused(w));
}

// The inner element, 50 px square, lies within one that fills the window. A press on it hits both,
// yet only the inner handle ends up focused.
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
    // Outside the inner square, so the root is the only tracking element hit.
    press(w, {200, 150});
    EXPECT_TRUE(outer.is_focused(w));
    // Were the two handles equal, the checks above could not tell which element took the focus.
    EXPECT_FALSE(outer == inner);
}

}  // namespace
