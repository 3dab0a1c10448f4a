// The legal dialog's body and links.
#include "main/views/legal_dialog.h"

#include <string>

#include "i18n/i18n.h"
#include "main/views/main_blocks.h"
#include "ui/blocks.h"
#include "ui/palette.h"

namespace ui {

using gui::px;
using gui::rem;
using gui::rgb;

// Fetches the document by kind on each call, so a render after a language change picks up the new
// text. Only the sections scroll; the title row and the contact line stay in place above and below
// them.
gui::Div legal_dialog_body(legal::LegalKind kind, gui::EventHandler<gui::ClickEvent> on_close) {
    const model::Document& document = legal::document(kind);
    // flex_1 makes the title column fill the row, which keeps the Close button at the right edge.
    auto title_column = gui::div()
                            .flex_1()
                            .flex_col()
                            .gap(rem(0.25f))
                            .child(gui::div().text_size(rem(1.5f)).font_weight(gui::FontWeight::bold()).child(std::string(legal::title(kind))))
                            .child(muted_text(i18n::tr_args("Updated {0}", {legal_date})));
    auto title_row = gui::div()
                         .flex_row()
                         .items_center()
                         .gap(rem(1))
                         .child(std::move(title_column))
                         .child(button_with_looks("close-legal", i18n::tr("Close")).on_click(std::move(on_close)));
    // The kind is part of the element id, so the documents count as different scroll areas and one
    // does not take over the other's scroll position. min_h(0) lets the area become shorter than
    // its cards, without which it would grow and not scroll.
    auto sections = gui::div()
                        .id("legal-scroll", static_cast<std::uint64_t>(kind))
                        .flex_1()
                        .min_h(px(0))
                        .overflow_y_scroll()
                        .flex_col()
                        .gap(rem(1));
    for (const model::Section& section : document.sections) sections.child(legal_section_card(section));
    return gui::div()
        .flex_1()
        .min_h(px(0))
        .p(rem(1.5f))
        .flex_col()
        .gap(rem(1))
        .child(std::move(title_row))
        .child(std::move(sections))
        .child(muted_text(legal::contact_address()));
}

// flex_none keeps each card at its full height. In the scrolling column the cards could otherwise
// be squeezed to fit, which would cut their text instead of making the column scroll.
gui::Div legal_section_card(const model::Section& section) {
    return card()
        .p(rem(1.25f))
        .flex_col()
        .gap(rem(0.75f))
        .flex_none()
        .child(gui::div().text_size(rem(1.125f)).font_weight(gui::FontWeight::bold()).child(section.heading))
        .child(muted_text(section.body, rem(0.875f)).line_height(px(24)));
}

// Starts from the ordinary button and removes its border and background, so it reads as a link but
// keeps the pointer cursor and mouse handling. The position goes into the id and keeps several
// links with the same name apart.
gui::Div legal_link_item(std::uint64_t position, legal::LegalKind kind, gui::EventHandler<gui::ClickEvent> on_click) {
    return button_with_text("legal-link", position, core::SharedText::literal(legal::title(kind)))
        .border(0)
        .bg(gui::transparent_black())
        .p_y(rem(0.25f))
        .p_x(rem(0.5f))
        .text_size(rem(0.75f))
        .text_color(rgb(muted_color))
        .hover(link_hover())
        .on_click(std::move(on_click));
}

}  // namespace ui
