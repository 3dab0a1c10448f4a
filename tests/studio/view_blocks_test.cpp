// The Studio's building blocks in a headless window: the three tones and their looks, what a
// disabled button does not do, the focus release on a press, and how buttons and fields size.
#include "studio/view_blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/testing.h"
#include "gui/window.h"
#include "input/actions.h"
#include "input/text_input.h"

namespace studio::testing {
namespace {

using gui::px;

// A column of whatever the test puts in it, with a field to hold the focus.
struct Board {
    // Called on each render, so it has to make fresh elements every time; the earlier ones have
    // been moved into an earlier column.
    std::function<std::vector<gui::AnyElement>()> build;
    gui::Entity<input::TextInput> field;

    // Puts the built elements above the field, so the first id on the board belongs to the first
    // element a test built, not to "field-box".
    gui::AnyElement render(gui::Window&, gui::Context<Board>&) {
        auto column = gui::div().flex_col().items_start().gap(px(8)).w(px(400));
        for (auto& e : build()) column.child(std::move(e));
        return std::move(column).child(gui::div().id("field-box").w(px(200)).child(field));
    }
};

class BlocksTest : public ::testing::Test {
protected:
    // Builds the board and its window, then keeps the field's focus handle so that a test can give
    // the field the focus later. A second call in the same test replaces `board`, `window` and
    // `field_focus`, while `app` stays.
    void open(std::function<std::vector<gui::AnyElement>()> build) {
        input::bind_text_input_keys(app);
        auto field = input::TextInput::new_entity(app, "draft");
        board.emplace(app.app().new_entity<Board>([&](gui::Context<Board>&) { return Board{build, field}; }));
        window = &app.open_view({600, 400}, *board);
        field_focus = field.read(app, [](const input::TextInput& t, gui::App&) { return t.focus_handle; });
    }

    gui::TestApp app;
    std::optional<gui::Entity<Board>> board;
    // Does not own the window, and stays null until open() has run.
    gui::Window* window = nullptr;
    gui::FocusHandle field_focus;
};

gui::Hsla background(const gui::Style& s) { return std::get<gui::Hsla>(s.background.value()); }

TEST_F(BlocksTest, EachToneRestsHoversAndPressesInItsColours) {
    struct Case {
        const char* name;
        std::function<gui::Div()> make;
        // There is no pressed border and only one label colour: a pressed button is expected to
        // keep its hover border, and the label is the same in all three states.
        std::uint32_t rest, border, label, hover, hover_border, pressed;
    };
    // The selected choice expects the accent row's numbers and the unselected one the neutral
    // row's, so a change to either tone has to be made in two rows.
    const std::vector<Case> cases = {
        {"neutral", [] { return studio::button("b", "Cancel", ButtonTone::Neutral, true); },
         0x352741, 0x503D62, 0xF7F0FC, 0x47344F, 0x886697, 0x21172D},
        {"accent", [] { return studio::button("b", "Save changes", ButtonTone::Accent, true); },
         0xF58BC3, 0xF58BC3, 0x29142A, 0xFFB0D9, 0xFFB0D9, 0xDB70AC},
        {"danger", [] { return studio::indexed_button("b", 3, "Remove entry", ButtonTone::Danger, true); },
         0x302126, 0x65353F, 0xFFB1BB, 0x46262F, 0xA65465, 0x25191D},
        {"selected choice", [] { return studio::choice_button("b", 0, "Jobs", true, true); },
         0xF58BC3, 0xF58BC3, 0x29142A, 0xFFB0D9, 0xFFB0D9, 0xDB70AC},
        {"unselected choice", [] { return studio::choice_button("b", 0, "Jobs", false, true); },
         0x352741, 0x503D62, 0xF7F0FC, 0x47344F, 0x886697, 0x21172D},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `make` is copied into the closure, which the board keeps and calls at each render. The
        // vector is filled with emplace_back because an initializer list would copy its elements.
        open([make = c.make] {
            std::vector<gui::AnyElement> button;
            button.emplace_back(make());
            return button;
        });
        // The button's id, "b" or "b" with an index, comes first on the board.
        const std::string b = gui::element_ids(*window).front();
        auto rest = gui::painted_style(*window, b);
        EXPECT_EQ(background(rest), gui::rgb(c.rest));
        EXPECT_EQ(rest.border_color, gui::rgb(c.border));
        EXPECT_EQ(rest.text.color, gui::rgb(c.label));
        EXPECT_EQ(rest.border_widths.top, 1);
        EXPECT_EQ(rest.cursor, gui::CursorStyle::PointingHand);
        gui::hover(*window, b);
        auto hover = gui::painted_style(*window, b);
        EXPECT_EQ(background(hover), gui::rgb(c.hover));
        EXPECT_EQ(hover.border_color, gui::rgb(c.hover_border));
        EXPECT_EQ(hover.text.color, gui::rgb(c.label));
        // The pointer is still over the button, so press and hover apply together. For the neutral
        // button that gives the pressed background 0x21172D with the hover border 0x886697.
        gui::press(*window, b);
        auto pressed = gui::painted_style(*window, b);
        gui::release(*window, b);
        EXPECT_EQ(background(pressed), gui::rgb(c.pressed));
        EXPECT_EQ(pressed.border_color, gui::rgb(c.hover_border));
        EXPECT_EQ(pressed.text.color, gui::rgb(c.label));
    }
}

// The view of the focus and click tests: two buttons of every tone, enabled and disabled, counting clicks.
std::vector<gui::AnyElement> enabled_and_disabled(const std::shared_ptr<int>& clicks) {
    std::vector<gui::AnyElement> out;
    for (bool enabled : {true, false}) {
        for (auto tone : {ButtonTone::Neutral, ButtonTone::Accent, ButtonTone::Danger}) {
            // The tone's number is the id's index, so the buttons are "on" 0 to 2 and "off" 0 to
            // 2, which is how the test below finds them. All six handlers add to one counter.
            out.emplace_back(studio::indexed_button(enabled ? "on" : "off", static_cast<std::uint64_t>(tone), "Go", tone, enabled)
                                 .on_click([clicks](const gui::ClickEvent&, gui::Window&, gui::App&) { ++*clicks; }));
        }
    }
    return out;
}

TEST_F(BlocksTest, APressOnAnEnabledButtonTakesTheCaretAndADisabledOneLeavesIt) {
    // Shared, because the handlers are made anew with each render and have to keep adding to the
    // same number.
    auto clicks = std::make_shared<int>(0);
    open([clicks] { return enabled_and_disabled(clicks); });
    struct Case {
        const char* name;
        bool focus_kept;
    };
    int expected_clicks = 0;
    for (const Case c : {Case{"on", false}, Case{"off", true}}) {
        for (std::uint64_t tone = 0; tone < 3; ++tone) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(tone));
            // An enabled button takes the focus away on each press, so it is given back before
            // every round; otherwise the "off" rounds would start without it.
            window->focus(field_focus);
            window->draw();
            gui::ElementId id(c.name, tone);
            gui::press(*window, gui::IdChain(id));
            // Checked between press and release, which shows that the press alone decides about
            // the focus, before a click is complete.
            EXPECT_EQ(window->is_focused(field_focus), c.focus_kept);
            gui::release(*window, gui::IdChain(id));
            // The caller's handler runs on a disabled button too; what it calls decides.
            EXPECT_EQ(*clicks, ++expected_clicks);
        }
    }
}

TEST_F(BlocksTest, ADisabledButtonIsDimmedWithTheArrowAndNoLooks) {
    for (auto tone : {ButtonTone::Neutral, ButtonTone::Accent, ButtonTone::Danger}) {
        SCOPED_TRACE(static_cast<int>(tone));
        // No window is opened: the node is moved out of a temporary element and its style is read
        // directly.
        gui::Node node = std::move(*gui::AnyElement(studio::button("b", "Go", tone, false)).take_node());
        EXPECT_FLOAT_EQ(node.style.opacity, studio::disabled_opacity);
        EXPECT_EQ(node.style.cursor, gui::CursorStyle::Arrow);
        // A node with no interactivity passes as well. With one, it must have no hover look, no
        // active look and no mouse-down handler, in keeping with the press above that leaves the
        // focus alone.
        ASSERT_FALSE(node.interactivity && (node.interactivity->hover_look || node.interactivity->active_look ||
                                            !node.interactivity->mouse_down.empty()));
    }
}

TEST_F(BlocksTest, ButtonsKeepOneLineAndTheirWidthAndFieldsShareARow) {
    auto long_text = input::TextInput::new_entity(app, "a long text typed into a narrow field, longer than its column");
    auto other = input::TextInput::new_entity(app, "");
    open([long_text, other] {
        // The zero minimum lets a column become narrower than its content, so flex_1 divides the
        // row evenly whatever the texts need.
        auto column = [](gui::AnyElement e) { return gui::div().flex_1().min_w(px(0)).child(std::move(e)); };
        std::vector<gui::AnyElement> out;
        // A crowded 120 px row: the button neither wraps nor shrinks.
        out.emplace_back(gui::div().flex_row().w(px(120)).child(
            studio::button("long", "A label far wider than its row", ButtonTone::Neutral, true)));
        // Two fields share a row equally, whatever their texts.
        out.emplace_back(gui::div()
                             .flex_row()
                             .w(px(120))
                             .child(column(studio::field("Name", long_text).id("long-field")))
                             .child(column(studio::field("Server type", other).id("short-field"))));
        // Both sizes are set because the height alone would be held up at the builder's 40 px
        // minimum.
        out.emplace_back(studio::button("small", "Go", ButtonTone::Accent, true).h(px(24)).min_h(px(24)));
        return out;
    });
    const auto& long_button = gui::element(*window, "long");
    EXPECT_GT(long_button.bounds.size.width, 120);
    EXPECT_FLOAT_EQ(long_button.bounds.size.height, 40);  // the minimum height holds one line
    // The 120 px row has two equal columns and no gap, so each field gets 120 / 2 = 60.
    EXPECT_FLOAT_EQ(gui::element(*window, "long-field").bounds.size.width, 60);
    EXPECT_FLOAT_EQ(gui::element(*window, "short-field").bounds.size.width, 60);
    // The label line keeps 16 px even for a 12 px label.
    EXPECT_GE(gui::element(*window, "short-field").children.at(0)->bounds.size.height, 16);
    // A caller's size wins over the builder's.
    EXPECT_FLOAT_EQ(gui::element(*window, "small").bounds.size.height, 24);
}

}  // namespace
}  // namespace studio::testing
