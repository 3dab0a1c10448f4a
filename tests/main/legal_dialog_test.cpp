// The legal dialog's body in every language (title, the fixed date, the sections of that language's
// document, the contact line, a scroll id per kind) and the sign-in panel's links.
#include <gtest/gtest.h>

#include <string>

#include "gui/gui.h"
#include "gui/testing.h"
#include "legal/legal.h"
#include "main/views/legal_dialog.h"
#include "ui/view_fixture.h"

namespace launcher::testing {
namespace {

using namespace gui;
using ui::testing::changes;
using ui::testing::LanguageScope;
using ui::testing::Scratch;
using ui::testing::ViewFixture;

// Builds the legal dialog's body, one section card and the two legal links in a fixture view, then
// compares the element tree and its styles with the legal and i18n data. Click handlers reach the
// view's Scratch state through a weak entity and append to its log, which the test reads back to
// see which callback ran. A LanguageScope stands before the fixture wherever text depends on the
// language, so the view and the expected strings come from the same one.
TEST(LegalDialog, ShowsTheDocumentOfTheCurrentLanguageWithTheFixedDate) {
    struct Case {
        const char* code;
        i18n::Language language;
        legal::LegalKind kind;
        // Null means the expected line is built from the translation; English is spelled out so
        // that the wording itself is pinned once.
        const char* updated;
    } cases[] = {
        {"en", i18n::Language::en, legal::LegalKind::Terms, "Updated 2026-11-17"},
        {"en", i18n::Language::en, legal::LegalKind::Privacy, "Updated 2026-11-17"},
        {"th", i18n::Language::th, legal::LegalKind::Terms, nullptr},
        {"zh-CN", i18n::Language::zh_cn, legal::LegalKind::Privacy, nullptr},
        {"ja", i18n::Language::ja, legal::LegalKind::Terms, nullptr},
        {"zh-TW", i18n::Language::zh_tw, legal::LegalKind::Privacy, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.kind == legal::LegalKind::Terms ? " terms" : " privacy"));
        LanguageScope language(c.code);
        ViewFixture f([&](Scratch&, Context<Scratch>& cx) {
            return div().size_full().flex_col().child(ui::legal_dialog_body(c.kind, [weak = cx.weak_entity()](const ClickEvent&, Window& w, App& a) {
                changes(weak, [](Scratch& s) { s.log.push_back("close"); })(w, a);
            }));
        });
        const model::Documents& documents = legal::documents(c.language);
        const model::Document& document = c.kind == legal::LegalKind::Terms ? documents.terms : documents.privacy;
        // The numeric kind is part of the id, so Terms and Privacy are different scroll elements.
        const Node& scroll = f.element(ElementId("legal-scroll", static_cast<std::uint64_t>(c.kind)));
        // One child per section. This and the next check are ASSERTs because index 0 of both lists
        // is read right after.
        ASSERT_EQ(scroll.children.size(), document.sections.size());
        ASSERT_FALSE(document.sections.empty());
        EXPECT_EQ(text_content(*scroll.children[0]), document.sections[0].heading + document.sections[0].body);
        EXPECT_EQ(scroll.style.overflow.y, Overflow::Scroll);

        // The body is found as the scroll area's parent; the title row is its first child and the
        // contact line its last.
        const Node& body = *scroll.parent;
        const std::string title_row = text_content(*body.children[0]);
        const std::string updated = c.updated ? c.updated : i18n::tr_args("Updated {0}", {"2026-11-17"});
        // The view may use the same translation as the expected text, so a template that lost its
        // {0} could match itself; looking for the date catches that.
        EXPECT_NE(updated.find("2026-11-17"), std::string::npos);
        // text_content joins the row's texts without separators, so title, date line and button
        // label follow each other directly.
        EXPECT_EQ(title_row, std::string(legal::title(c.kind)) + updated + std::string(i18n::tr("Close")));
        EXPECT_EQ(text_content(*body.children.back()), legal::contact_address());

        click(*f.window, "close-legal");
        EXPECT_EQ(f.state().log, std::vector<std::string>{"close"});
    }
}

// A card that could shrink would be squeezed to fit the list's height, and nothing would overflow
// to be scrolled.
TEST(LegalDialog, SectionCardsKeepTheirHeightSoTheListScrolls) {
    const model::Section section{"Heading", "Body text"};
    ViewFixture f([&](Scratch&, Context<Scratch>&) { return div().size_full().child(ui::legal_section_card(section).id("card")); });
    const Node& card = f.element("card");
    EXPECT_EQ(card.style.grow, 0);
    EXPECT_EQ(card.style.shrink, 0);
    EXPECT_EQ(background_color(card.style), rgb(0x271D35));
    EXPECT_EQ(card.children[0]->style.text.font_size, rem(1.125f));
    EXPECT_EQ(card.children[1]->style.text.line_height, px(24));
    EXPECT_EQ(card.children[1]->style.text.color, rgb(0xBEAECF));
}

TEST(LegalLinks, ArePlainLinksThatLightUpAndOpenTheirDocument) {
    LanguageScope language("th");
    ViewFixture f([](Scratch&, Context<Scratch>& cx) {
        auto link = [weak = cx.weak_entity()](std::uint64_t position, legal::LegalKind kind) {
            // The position is captured by value, so the log tells which link was clicked.
            return ui::legal_link_item(position, kind, [weak, position](const ClickEvent&, Window& w, App& a) {
                changes(weak, [position](Scratch& s) { s.log.push_back(std::to_string(position)); })(w, a);
            });
        };
        return div().size_full().flex_row().child(link(0, legal::LegalKind::Terms)).child(link(1, legal::LegalKind::Privacy));
    });
    for (const std::uint64_t position : {0u, 1u}) {
        SCOPED_TRACE(position);
        const Node& l = f.element(ElementId("legal-link", position));
        EXPECT_EQ(text_content(l), legal::title(position == 0 ? legal::LegalKind::Terms : legal::LegalKind::Privacy));
        EXPECT_EQ(l.style.border_widths, Edges<float>::all(0));
        // The link has a background colour, but with alpha 0, so nothing shows behind the text.
        EXPECT_EQ(background_color(l.style)->a, 0);
        EXPECT_EQ(l.style.padding, (Edges<Length>{rem(0.25f), rem(0.5f), rem(0.25f), rem(0.5f)}));
        EXPECT_EQ(l.style.text.font_size, rem(0.75f));
        EXPECT_EQ(l.style.text.color, rgb(0xBEAECF));
        EXPECT_FALSE(l.interactivity->active_look);
        // Hovering leaves the element's own style as it is, so the lit colour is looked up in the
        // painted style.
        hover(*f.window, ElementId("legal-link", position));
        EXPECT_EQ(painted_style(*f.window, ElementId("legal-link", position)).text.color, rgb(0xF58BC3));
    }
    // Clicked in reverse order, so a log of "1", "0" shows that each link runs its own handler.
    click(*f.window, ElementId("legal-link", 1));
    click(*f.window, ElementId("legal-link", 0));
    EXPECT_EQ(f.state().log, (std::vector<std::string>{"1", "0"}));
}

}  // namespace
}  // namespace launcher::testing
