// The main window's building blocks and looks: the standard and coloured buttons, the app mark,
// the window root's font per language, and what each named look changes (the language menu's too).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gui/gui.h"
#include "gui/testing.h"
#include "main/views/main_blocks.h"
#include "ui/language_menu.h"
#include "ui/palette.h"
#include "ui/view_fixture.h"

namespace launcher::testing {
namespace {

using namespace gui;
using ui::testing::changes;
using ui::testing::LanguageScope;
using ui::testing::Scratch;
using ui::testing::ViewFixture;

// The fixture draws the button and the test reads back the finished node by its id, so these
// values are the resting look, before any pointer input.
TEST(Button, HasTheStandardLookBlocksTheMouseAndHoldsOnlyItsLabel) {
    ViewFixture f([](Scratch&, Context<Scratch>&) { return div().size_full().child(ui::button("manage", "Manage servers")); });
    const Node& b = f.element("manage");
    EXPECT_EQ(b.style.padding, (Edges<Length>{rem(0.75f), rem(1), rem(0.75f), rem(1)}));
    EXPECT_EQ(b.style.corner_radii, Corners<Length>::all(rem(0.5f)));
    EXPECT_EQ(background_color(b.style), rgb(0x352741));
    EXPECT_EQ(b.style.border_widths, Edges<float>::all(1));
    EXPECT_EQ(b.style.border_color, rgb(0x503D62));
    EXPECT_EQ(b.style.text.color, rgb(0xF7F0FC));
    EXPECT_EQ(b.style.text.font_size, rem(0.875f));
    EXPECT_EQ(b.style.cursor, CursorStyle::PointingHand);
    // An assertion that stops the test, because the next lines dereference interactivity and a
    // null one would crash the run instead of failing it.
    ASSERT_TRUE(b.interactivity);
    EXPECT_TRUE(b.interactivity->block_mouse);
    // The plain button brings no hover look, press look or click handler of its own; callers chain
    // on what they need.
    EXPECT_FALSE(b.interactivity->hover_look);
    EXPECT_FALSE(b.interactivity->active_look);
    EXPECT_TRUE(b.interactivity->click.empty());
    EXPECT_EQ(text_content(b), "Manage servers");
    // The text check alone would miss an extra child that carries no text, so the count is checked
    // too.
    EXPECT_EQ(b.children.size(), 1u);
}

// The id is the pair of name and index, which lets several buttons share one name and still be
// found separately.
TEST(Button, WithTextTakesItsIdFromNameAndIndex) {
    ViewFixture f([](Scratch&, Context<Scratch>&) {
        return div().size_full().child(ui::button_with_text("legal-link", 1, core::SharedText(std::string("Privacy Policy"))));
    });
    EXPECT_EQ(text_content(f.element(ElementId("legal-link", 1))), "Privacy Policy");
}

TEST(ColorButton, PaintsItsColoursAndOnlyLooksDisabled) {
    struct Case {
        const char* name;
        std::uint32_t background;
        bool enabled;
        // The colour expected on screen. It differs from the input only when the top byte is set:
        // 0xFFF58BC3 is drawn as 0xF58BC3.
        std::uint32_t drawn;
    } cases[] = {
        {"enabled", 0x5865F2, true, 0x5865F2},
        {"disabled", 0x5865F2, false, 0x5865F2},
        {"top byte ignored", 0xFFF58BC3, true, 0xF58BC3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFixture f([&](Scratch&, Context<Scratch>& cx) {
            // The click handler is attached in the disabled row as well, so the test can tell a
            // disabled look from a disabled action.
            return div().size_full().child(ui::color_button("discord-sign-in", "Sign in with Discord", c.background, 0xFFFFFF, c.enabled)
                                               .on_click([weak = cx.weak_entity()](const ClickEvent&, Window& w, App& a) {
                                                   // The handler reaches the state through a weak
                                                   // handle and logs one entry per click, which makes
                                                   // stray clicks countable at the end.
                                                   changes(weak, [](Scratch& s) { s.log.push_back("clicked"); })(w, a);
                                               }));
        });
        const Node& b = f.element("discord-sign-in");
        EXPECT_EQ(background_color(b.style), rgb(c.drawn));
        EXPECT_EQ(b.style.border_color, rgb(c.drawn));
        EXPECT_EQ(b.style.text.color, rgb(0xFFFFFF));
        if (c.enabled) {
            EXPECT_FLOAT_EQ(b.style.opacity, 1);
            EXPECT_EQ(b.style.cursor, CursorStyle::PointingHand);
            // Pointer looks are read with painted_style after each gesture, since the node's own
            // style holds only the resting opacity of 1. The press look must win over the hover
            // look while both apply, giving 0.8 and not 0.9.
            hover(*f.window, "discord-sign-in");
            EXPECT_FLOAT_EQ(painted_style(*f.window, "discord-sign-in").opacity, 0.9f);
            press(*f.window, "discord-sign-in");
            EXPECT_FLOAT_EQ(painted_style(*f.window, "discord-sign-in").opacity, 0.8f);
            release(*f.window, Point{600, 700});  // away from it: no click
        } else {
            EXPECT_FLOAT_EQ(b.style.opacity, 0.6f);
            EXPECT_EQ(b.style.cursor, CursorStyle::Arrow);
            // A disabled button has to stay at 0.6 under the pointer; a hover look of 0.9 would
            // make it appear to come alive.
            EXPECT_FALSE(b.interactivity->hover_look);
            EXPECT_FALSE(b.interactivity->active_look);
        }
        click(*f.window, "discord-sign-in");
        // Exactly one entry is expected in every row. The enabled rows prove that the earlier
        // press released elsewhere logged nothing, and the disabled row proves that the click
        // still arrives, so a caller cannot rely on the flag to block the action.
        EXPECT_EQ(f.state().log, std::vector<std::string>{"clicked"});
    }
}

TEST(AppMark, IsAFixedAccentSquareWithTheMarkInTheWindowColour) {
    // Two sizes show that the square and its icon follow the argument while the corner radius
    // stays at half a rem.
    for (const float size : {18.0f, 64.0f}) {
        SCOPED_TRACE(size);
        ViewFixture f([&](Scratch&, Context<Scratch>&) { return div().size_full().child(ui::app_mark(size).id("mark")); });
        const Node& mark = f.element("mark");
        EXPECT_EQ(mark.style.size, (Axes<Length>{px(size), px(size)}));
        // With neither grow nor shrink, a crowded or roomy flex row cannot stretch the mark out of
        // its square.
        EXPECT_EQ(mark.style.grow, 0);
        EXPECT_EQ(mark.style.shrink, 0);
        EXPECT_EQ(mark.style.corner_radii, Corners<Length>::all(rem(0.5f)));
        EXPECT_EQ(background_color(mark.style), rgb(0xF58BC3));
        EXPECT_EQ(mark.style.align_items, Align::Center);
        EXPECT_EQ(mark.style.justify_content, Justify::Center);
        // Guards the index below: without a child, reading children[0] would be undefined
        // behaviour.
        ASSERT_EQ(mark.children.size(), 1u);
        const Node& icon = *mark.children[0];
        EXPECT_EQ(icon.kind, NodeKind::Svg);
        EXPECT_EQ(icon.text, "app-mark.svg");
        EXPECT_EQ(icon.style.size, (Axes<Length>{px(size), px(size)}));
        // The icon is tinted through the text colour, here the same 0x1B1426 that the window root
        // paints as its background.
        EXPECT_EQ(icon.style.text.color, rgb(0x1B1426));
        // Checks the laid-out width as well, since a requested size can still be changed by
        // layout.
        EXPECT_FLOAT_EQ(icon.bounds.size.width, size);
    }
}

TEST(WindowRoot, FillsTheWindowInTheCurrentLanguagesFont) {
    struct Case {
        const char* code;
        const char* font;
    } cases[] = {
        {"en", "Segoe UI"},          {"th", "Leelawadee UI"},         {"zh-CN", "Microsoft YaHei UI"},
        {"ja", "Yu Gothic UI"},      {"zh-TW", "Microsoft JhengHei UI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Declared before the fixture so that the language is set when the view is first drawn and
        // stays set until the fixture is gone.
        LanguageScope language(c.code);
        ViewFixture f([](Scratch&, Context<Scratch>&) { return ui::window_root().id("root").child(div().id("inner").child("text")); },
                      {300, 200});
        const Node& root = f.element("root");
        EXPECT_EQ(root.style.size, (Axes<Length>{full(), full()}));
        EXPECT_EQ(root.style.position, Position::Relative);
        EXPECT_EQ(root.style.overflow, (Axes<Overflow>{Overflow::Hidden, Overflow::Hidden}));
        EXPECT_EQ(root.style.direction, FlexDirection::Column);
        EXPECT_EQ(background_color(root.style), rgb(0x1B1426));
        EXPECT_EQ(root.style.text.color, rgb(0xF7F0FC));
        // The root sets a font family but no font size, leaving the size to whatever the text
        // inherits or sets itself.
        EXPECT_FALSE(root.style.text.font_size);
        // Read from a nested element that names no font, which proves that the family is inherited
        // and not merely stored on the root.
        EXPECT_EQ(f.element("inner").text_style.font_family, c.font);
        EXPECT_FLOAT_EQ(root.bounds.size.width, 300);
    }
}

TEST(Looks, ChangeWhatTheirTableSays) {
    // All three colours start black, so whatever a look leaves alone is still black afterwards.
    const Style base = [] {
        Style s;
        s.background = rgb(0x000000);
        s.border_color = rgb(0x000000);
        s.text.color = rgb(0x000000);
        return s;
    }();
    struct Case {
        const char* name;
        // Each look is built along with the table, and the language rows depend on English being
        // current at that moment: "en" gets 0xFFB0D9, while "EN" does not match and gets the
        // ordinary 0x503D62.
        StyleRefinement look;
        // An empty value means the look must not touch that property. A new row should not expect
        // black, because that could not be told from an untouched property.
        std::optional<std::uint32_t> background;
        std::optional<std::uint32_t> border;
        std::optional<std::uint32_t> text;
    } cases[] = {
        {"button hover", ui::button_hover(), 0x47344F, 0x886697, std::nullopt},
        {"button press", ui::button_press(), 0x563D63, std::nullopt, std::nullopt},
        {"menu toggle hover", ui::menu_toggle_hover(), 0x503D62, 0xF58BC3, 0xF7F0FC},
        {"menu toggle press", ui::menu_toggle_press(), 0x1B1426, std::nullopt, 0xF58BC3},
        {"current language hover", ui::language_option_hover("en"), 0xFFB0D9, std::nullopt, 0x29142A},
        {"other language hover", ui::language_option_hover("th"), 0x503D62, std::nullopt, 0xF7F0FC},
        {"code compared exactly", ui::language_option_hover("EN"), 0x503D62, std::nullopt, 0xF7F0FC},
        {"language press", ui::language_option_press(), 0x96CE48, std::nullopt, 0x29142A},
        {"link hover", ui::link_hover(), std::nullopt, std::nullopt, 0xF58BC3},
        {"close hover", ui::close_button_hover(), 0x61303A, std::nullopt, 0xFFB8C1},
        {"row hover", ui::row_hover(), 0x352741, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each row keeps one look's colours from leaking into the next.
        Style s = base;
        c.look.apply_to(s);
        // For "button press" this expects 0x563D63 as background, then 0 for border and text,
        // which that look leaves unchanged.
        EXPECT_EQ(background_color(s), rgb(c.background.value_or(0)));
        EXPECT_EQ(s.border_color, rgb(c.border.value_or(0)));
        EXPECT_EQ(s.text.color, rgb(c.text.value_or(0)));
    }
}

}  // namespace
}  // namespace launcher::testing
