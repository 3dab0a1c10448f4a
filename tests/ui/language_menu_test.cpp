// The shared language menu: the toggle's label and looks, the dropdown's place and options, and the
// press sequence (toggle, press inside the panel, press outside, option click, the press stopper).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"
#include "ui/language_menu.h"
#include "view_fixture.h"

namespace ui::testing {
namespace {

using namespace gui;

// A bar holding the menu at its right end; the bar logs the presses that reach it.
AnyElement menu_bar(Scratch& s, Context<Scratch>& cx) {
    // The handlers run on later presses, so they copy the weak handle instead of keeping the
    // references to this build's state and context.
    auto weak = cx.weak_entity();
    ui::LanguageMenuHandlers handlers{
        .toggle = [weak](bool was_open, Window& w, App& a) {
            // The new state comes from what the toggle was built with, not from flipping s.open.
            // When a press on the open toggle has already run the close handler, s.open is false;
            // was_open is still true, so the result stays false. A flip would open the menu again.
            changes(weak, [was_open](Scratch& s) {
                s.log.push_back(was_open ? "toggle open" : "toggle closed");
                s.open = !was_open;
            })(w, a);
        },
        .close = [weak](Window& w, App& a) {
            changes(weak, [](Scratch& s) {
                s.log.push_back("close");
                s.open = false;
            })(w, a);
        },
        .choose = [weak](std::string_view code, Window& w, App& a) {
            // The code arrives as a view, so the inner handler takes a string of its own.
            changes(weak, [code = std::string(code)](Scratch& s) {
                s.log.push_back("choose " + code);
                s.open = false;
            })(w, a);
        },
    };
    return div().size_full().flex_col().child(
        div()
            .id("bar")
            .h(px(36))
            .flex_row()
            .items_center()
            .justify_end()
            .p_x(px(12))
            .on_mouse_down(MouseButton::Left,
                           [weak](const MouseDownEvent&, Window& w, App& a) {
                               // A witness for the press test: a "bar" entry in the log means a
                               // left press got through to the bar.
                               changes(weak, [](Scratch& s) { s.log.push_back("bar"); })(w, a);
                           })
            .child(ui::language_menu("header-language", s.open, std::move(handlers))));
}

// The point is worked out before the press, so the release lands on the same spot even when the
// press has changed the layout.
void press_and_release(Window& window, Point at) {
    press(window, at);
    release(window, at);
}

TEST(LanguageMenu, TheToggleShowsTheCurrentBadgeWithItsArrow) {
    struct Case {
        const char* code;
        bool open;
        const char* label;
        std::uint32_t background;
        std::uint32_t border;
    } cases[] = {
        {"en", false, "EN ▾", 0x352741, 0x503D62},
        {"en", true, "EN ▴", 0x503D62, 0xF58BC3},
        {"zh-TW", false, "ZH-TW ▾", 0x352741, 0x503D62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Set before the fixture so that the first drawing already uses it, and destroyed after
        // the fixture, so English returns only once the view is gone.
        LanguageScope language(c.code);
        ViewFixture f([&](Scratch& s, Context<Scratch>& cx) {
            // Set on each build, so the menu is drawn in the state the row asks for.
            s.open = c.open;
            return menu_bar(s, cx);
        });
        const Node& toggle = f.element("toggle");
        EXPECT_EQ(text_content(toggle), c.label);
        EXPECT_EQ(background_color(toggle.style), rgb(c.background));
        EXPECT_EQ(toggle.style.border_color, rgb(c.border));
        EXPECT_EQ(toggle.style.size.y, px(24));
        EXPECT_EQ(toggle.style.min_size.x, px(48));
        EXPECT_EQ(toggle.style.text.font_size, px(11));
        // The dropdown must be missing, not just hidden, while the menu is closed; find_element
        // returns null for that.
        EXPECT_EQ(find_element(*f.window, "options") != nullptr, c.open);
    }
}

TEST(LanguageMenu, TheDropdownHangsUnderTheToggleWithEveryLanguageInItsOwnFont) {
    // Japanese is fourth in the list, so a menu that simply marked its first row would fail.
    LanguageScope language("ja");
    ViewFixture f([](Scratch& s, Context<Scratch>& cx) {
        s.open = true;
        return menu_bar(s, cx);
    });
    const Node& menu = f.element("header-language");
    const Node& options = f.element("options");
    EXPECT_FLOAT_EQ(options.bounds.size.width, 220);
    // The menu sits at the right end of the bar, so the dropdown shares its right edge and grows
    // to the left.
    EXPECT_FLOAT_EQ(options.bounds.right(), menu.bounds.right());
    EXPECT_FLOAT_EQ(options.bounds.top(), menu.bounds.top() + 30);
    EXPECT_EQ(options.overlay_priority, 2u);
    EXPECT_EQ(options.style.box_shadows.size(), 2u);
    struct Case {
        const char* code;
        const char* label;
        const char* font;
        bool current;
    } cases[] = {
        {"en", "EN · English", "Segoe UI", false},
        {"th", "TH · ไทย", "Leelawadee UI", false},
        {"zh-CN", "ZH-CN · 简体中文", "Microsoft YaHei UI", false},
        {"ja", "JA · 日本語", "Yu Gothic UI", true},
        {"zh-TW", "ZH-TW · 繁體中文", "Microsoft JhengHei UI", false},
    };
    // Stops the test on a wrong count, since the loop indexes the children by the table's rows. It
    // also fixes the order of the languages.
    ASSERT_EQ(options.children.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.code);
        const Node& option = *options.children[i];
        ASSERT_TRUE(option.id);
        EXPECT_EQ(option.id->name, c.code);
        EXPECT_EQ(text_content(option), c.label);
        EXPECT_EQ(option.style.text.font_family, c.font);
        // The other rows must set no colours of their own, hence no value here instead of the
        // panel's colour. The same holds for the text colour.
        EXPECT_EQ(background_color(option.style), c.current ? std::optional(rgb(0xF58BC3)) : std::nullopt);
        EXPECT_EQ(option.style.text.color, c.current ? std::optional(rgb(0x29142A)) : std::nullopt);
    }
}

TEST(LanguageMenu, PressesOpenAndCloseItAsTheyShould) {
    ViewFixture f(menu_bar);
    // Returns a copy, so each check sees the whole log as it stands at that step.
    auto log = [&] { return f.state().log; };

    press(*f.window, "toggle");
    release(*f.window, center_of(f.element("toggle")));
    EXPECT_EQ(log(), (std::vector<std::string>{"toggle closed"}));
    // Fatal, because the next step reads the panel's bounds.
    ASSERT_NE(find_element(*f.window, "options"), nullptr);

    // Between two options, inside the panel's padding: nothing happens.
    const Node& options = f.element("options");
    // Three pixels in from the panel's corner. The log staying at one entry shows that the press
    // neither closed the menu, nor chose a language, nor reached the bar.
    press_and_release(*f.window, options.bounds.origin + Point{3, 3});
    EXPECT_EQ(log().size(), 1u);
    ASSERT_NE(find_element(*f.window, "options"), nullptr);

    // On the toggle while open: the outside press closes it, the toggle built open closes it again.
    press_and_release(*f.window, center_of(f.element("toggle")));
    // The order matters: close runs first and the toggle second, still reporting the state it was
    // built with.
    EXPECT_EQ(log(), (std::vector<std::string>{"toggle closed", "close", "toggle open"}));
    EXPECT_EQ(find_element(*f.window, "options"), nullptr);

    // Anywhere else: closed. A right press counts too.
    press_and_release(*f.window, center_of(f.element("toggle")));
    // The point is far below the 36 pixel bar, so the bar plays no part in this press.
    press(*f.window, {400, 500}, MouseButton::Right);
    release(*f.window, {400, 500}, MouseButton::Right);
    EXPECT_EQ(log().back(), "close");
    EXPECT_EQ(find_element(*f.window, "options"), nullptr);

    // An option's click chooses it.
    press_and_release(*f.window, center_of(f.element("toggle")));
    // Options can be found by language code because each one carries its code as its id.
    click(*f.window, "th");
    EXPECT_EQ(log().back(), "choose th");
    EXPECT_EQ(find_element(*f.window, "options"), nullptr);

    // No press on the menu reached the bar around it.
    for (const auto& entry : log()) EXPECT_NE(entry, "bar");
    // Shows that the witness works, without which the loop above would prove nothing: a press at
    // half the bar's height, away from the menu at its right end, is logged.
    press_and_release(*f.window, {100, 18});
    EXPECT_EQ(log().back(), "bar");
}

}  // namespace
}  // namespace ui::testing
