// The view test kit itself: lookups by id chain that fail the calling test without ending it and
// name the ids that exist, the style painted under the pointer and under a press, and the colour
// prompt of the test platform.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "gui/gui.h"
#include "gui/testing.h"

namespace {

using namespace gui;

// Tests the helpers that other view tests rely on, using a small list whose two rows repeat the
// same inner ids. Kit opens that list afresh for each test, so the lookups, the failure messages
// and the painted looks are all checked against one known tree. The last two tests need no list:
// they play the user's side of a colour prompt through the test platform, and set the system
// handle that a window reports.
struct List {
    AnyElement render(Window&, Context<List>&) {
        // Both rows contain "name" and "play", so only the row's own id tells them apart. Each row
        // is 20 px high, which puts their tops at 0 and 20, the values the lookup cases expect.
        auto row = [](std::uint64_t i) {
            return div()
                .id("city", i)
                .flex_row()
                .h(px(20))
                .child(div().id("name").w(px(60)).child("City " + std::to_string(i)))
                .child(div()
                           .id("play")
                           .w(px(40))
                           .bg(rgb(0x271D35))
                           .text_color(rgb(0xFFFFFF))
                           .hover([](StyleRefinement s) { return s.bg(rgb(0xFFB0D9)); })
                           .active([](StyleRefinement s) { return s.bg(rgb(0xE0609F)).text_color(rgb(0x000000)); })
                           .child("Play"));
        };
        // The unnamed wrapper between the list and its rows is what a chain skips.
        return div().id("sidebar").flex_col().child(div().flex_col().child(row(1)).child(row(2))).child(div().id("footer").h(px(10)));
    }
};

// The members are built in this order, and each needs the one before: the list is created in the
// app and the window shows the list.
struct Kit : ::testing::Test {
    TestApp t;
    Entity<List> list = t.app().new_entity<List>([](auto&) { return List{}; });
    Window& w = t.open_view({200, 100}, list);
};

TEST_F(Kit, ChainsNameElementsThroughTheIdsAboveThem) {
    struct Case {
        const char* name;
        IdChain chain;
        // Top is enough to tell the rows apart: 0 means the first row was found and 20 the second.
        std::optional<float> top;  // of the element found; none when there is none
    };
    const Case cases[] = {
        {"one id finds the first in paint order", "play", 0},
        {"a chain as a path", "sidebar/city-2/play", 20},
        {"a chain built from ids", "sidebar" / ElementId("city", 2) / "name", 20},
        {"ids in between may be left out", "sidebar/play", 0},
        {"a name and an index", ElementId("city", 2), 20},
        {"the chain is in order", "city-2/sidebar", std::nullopt},
        {"every id must be there", "city-3/play", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = find_element(w, c.chain);
        // Stops before the dereference below when only one side has a value. Where nothing is
        // expected and nothing is found, the case ends here.
        ASSERT_EQ(n != nullptr, c.top.has_value());
        if (n) {
            EXPECT_EQ(n->bounds.top(), *c.top);
        }
    }
    EXPECT_EQ(text_of(w, "city-2/name"), "City 2");
}

// Gives back the address, so a test can look at what element() returns after it has reported the
// failure.
Node* missing_lookup(Window& w) { return &element(w, "sidebar/city-9/play"); }

TEST_F(Kit, AMissingElementFailsTheTestWithTheIdsThatExistAndTheTestGoesOn) {
    static Window* window;
    window = &w;
    // The macro passes only if the statement causes exactly one non-fatal failure whose text
    // contains the given part. It checks one part at a time, so the same lookup runs again for the
    // next one.
    EXPECT_NONFATAL_FAILURE(missing_lookup(*window), "sidebar/city-1/play");
    EXPECT_NONFATAL_FAILURE(missing_lookup(*window), "no element \"sidebar/city-9/play\"");
    EXPECT_NONFATAL_FAILURE(click(*window, "nowhere"), "sidebar/footer");
    // The footer exists, so this fails for another reason than the lookups above: it has nothing
    // to take the focus.
    EXPECT_NONFATAL_FAILURE(type_into(*window, "footer", "x"), "tracks no focus handle");
    // The stand-in is empty: nothing a test does with it reaches the frame.
    Node* stand_in = nullptr;
    EXPECT_NONFATAL_FAILURE(stand_in = missing_lookup(*window), "city-9");
    EXPECT_TRUE(stand_in->children.empty());
    EXPECT_TRUE(stand_in->bounds.empty());
    // The sidebar, the footer, and three ids in each of the two rows.
    EXPECT_EQ(element_ids(w).size(), 8u);
}

TEST_F(Kit, PaintedStyleShowsTheLooksUnderThePointerAndThePress) {
    struct Step {
        const char* name;
        // The lambdas capture nothing, so plain function pointers can hold them, and the window
        // comes in as an argument.
        void (*act)(Window&);
        std::uint32_t background;
        std::uint32_t text;
    };
    // Each step goes on from the one before. After the release the pointer is still over the
    // button, so the hover look comes back, and the look at rest returns only when the pointer
    // leaves.
    const Step steps[] = {
        {"at rest", [](Window&) {}, 0x271D35, 0xFFFFFF},
        {"under the pointer", [](Window& w) { hover(w, "city-1/play"); }, 0xFFB0D9, 0xFFFFFF},
        {"pressed", [](Window& w) { press(w, "city-1/play"); }, 0xE0609F, 0x000000},
        {"released", [](Window& w) { release(w, "city-1/play"); }, 0xFFB0D9, 0xFFFFFF},
        {"the pointer gone", [](Window& w) { leave(w); }, 0x271D35, 0xFFFFFF},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act(w);
        Style painted = painted_style(w, "city-1/play");
        EXPECT_EQ(background_color(painted), rgb(s.background));
        EXPECT_EQ(painted.text.color, rgb(s.text));
        // The other row has an element of the same name, so this catches a look that is applied by
        // the last id alone.
        EXPECT_EQ(background_color(painted_style(w, "city-2/play")), rgb(0x271D35)) << "the other row keeps its look";
    }
    // The alpha digits are written only for a colour that is not opaque.
    EXPECT_EQ(to_hex(rgb(0xFFB0D9)), "#FFB0D9");
    EXPECT_EQ(to_hex(rgba(0xFFB0D980)), "#FFB0D980");
}

TEST(ColorPrompt, TheTestPlatformAnswersLaterWithAColourACancelOrAFailure) {
    TestApp t;
    struct Case {
        const char* name;
        ColorPromptAnswer answer;
    };
    const Case cases[] = {
        {"a colour", std::optional(rgb(0xFFB0D9))},
        {"a cancel", std::optional<Hsla>()},
        {"a failure", std::unexpected(core::Error("no colour dialog"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call returns at once with a receiver, and the answer arrives there when the test
        // platform gives one.
        auto rx = t.app().prompt_for_color({rgb(0x271D35), "Theme colour", false});
        ASSERT_FALSE(t.platform().color_prompts.empty());
        EXPECT_EQ(t.platform().color_prompts.back().options.prompt, "Theme colour");
        EXPECT_EQ(t.platform().color_prompts.back().options.initial, rgb(0x271D35));
        EXPECT_EQ(std::get<core::RecvError>(rx.try_recv()), core::RecvError::Empty) << "no answer before the user acts";
        ASSERT_TRUE(t.platform().answer_color_prompt(c.answer));
        auto got = rx.try_recv();
        ASSERT_TRUE(std::holds_alternative<ColorPromptAnswer>(got));
        const auto& answer = std::get<ColorPromptAnswer>(got);
        // A cancel is a successful answer that holds an empty optional, so it takes the first
        // branch below and compares two empty optionals. Only the failure case reaches the
        // messages.
        ASSERT_EQ(answer.has_value(), c.answer.has_value());
        if (answer) {
            EXPECT_EQ(*answer, *c.answer);
        } else {
            EXPECT_EQ(answer.error().message(), c.answer.error().message());
        }
    }
    // With no prompt waiting, the platform reports that there was nothing to answer.
    EXPECT_FALSE(t.platform().answer_color_prompt(std::optional<Hsla>())) << "every prompt has its answer";
    auto dropped = t.app().prompt_for_color({});
    ASSERT_TRUE(t.platform().drop_color_prompt());
    // A dropped prompt reads as Disconnected and not as Empty, so a caller can tell an answer that
    // will not come from one still awaited.
    EXPECT_EQ(std::get<core::RecvError>(dropped.try_recv()), core::RecvError::Disconnected);
}

TEST(NativeHandle, CarriesTheKindOfSystemItBelongsTo) {
    TestApp t;
    Window& w = t.open_window({10, 10}, [](Window&, App&) { return AnyView{}; });
    EXPECT_EQ(w.native_handle(), NativeWindowHandle{}) << "a test window has no system window";
    // Set after the window was opened and still seen below, so the window asks its platform window
    // for the handle and keeps no value from the start.
    t.platform_window(w).handle = {NativeWindowKind::Win32, 0x1234};
    EXPECT_EQ(w.native_handle().kind, NativeWindowKind::Win32);
    EXPECT_EQ(w.native_handle().value, 0x1234u);
}

}  // namespace
