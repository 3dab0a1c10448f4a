// The Categories / Rules / Updates page: the category chips, then the rule and update cards as the
// draft holds them, each with its edit and remove buttons.
#include <string>

#include "gui/text_isolation.h"
#include "i18n/i18n.h"
#include "studio/views.h"
#include "ui/blocks.h"
#include "ui/palette.h"

namespace studio::view {

namespace {

using gui::px;
using gui::rem;
using gui::rgb;

// Works on a finished button: the later min_h and text_size replace the 40 px and 0.875 rem that
// button_frame set. Inside this function the parameter hides the builder of the same name, so
// button(...) cannot be called here.
gui::Div small(gui::Div button) { return std::move(button).min_h(px(34)).text_size(rem(0.75f)); }

// Builds the chips first and moves them in under the header row. With no names the chip row is
// simply empty, and the header with its add button is still drawn.
gui::Div categories_card(Frame& f, const std::vector<std::string>& names) {
    auto chips = gui::div().id("category-chips").flex_row().flex_wrap().gap(rem(0.5f));
    // The index only makes the element ids distinct. The remove handler is bound to the category's
    // name, so it does not depend on the position in this list.
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The name may shrink to nothing (min_w 0) and ends in an ellipsis, while the chip is
        // capped at the full width. A long name is therefore cut and the remove button beside it
        // stays visible.
        chips.child(gui::div()
                        .flex_row()
                        .items_center()
                        .gap(rem(0.5f))
                        .p_x(rem(0.75f))
                        .p_y(rem(0.25f))
                        .rounded(rem(0.5f))
                        .bg(rgb(ui::raised_color))
                        .border(1, rgb(ui::line_color))
                        .max_w(gui::percent(100))
                        .child(gui::div()
                                   .id("category-name", i)
                                   .min_w(px(0))
                                   .whitespace_nowrap()
                                   .text_ellipsis()
                                   .text_size(rem(0.875f))
                                   .child(gui::isolate(names[i])))
                        .child(indexed_button("remove-category", i, "×", ButtonTone::Neutral, f.idle)
                                   .min_h(px(24))
                                   .h(px(24))
                                   .p_x(rem(0.25f))
                                   .p_y(px(0))
                                   .on_click(gui::bind<&Studio::on_remove_category>(f.cx, names[i]))));
    }
    // The add button looks disabled while the Studio is busy and also once the list has
    // max_categories names.
    return panel()
        .id("categories-card")
        .child(ui::spread_row()
                   .gap(rem(0.75f))
                   .child(heading(i18n::tr("Categories")))
                   .child(small(button("add-category", i18n::tr("Add category"), ButtonTone::Neutral,
                                       f.idle && names.size() < max_categories))
                              .on_click(gui::bind<&Studio::on_add_category>(f.cx))))
        .child(std::move(chips));
}

// The card of one rule or update. The flag is_update and the index together name the entry: index
// 0 exists in both lists, so the element ids carry the kind and both click handlers receive the
// flag as well as the index.
gui::Div entry_card(Frame& f, const model::Entry& entry, std::size_t index, bool is_update) {
    auto top = ui::spread_row()
                   .gap(rem(0.75f))
                   .child(gui::div()
                              .flex_1()
                              .min_w(px(0))
                              .text_size(rem(0.875f))
                              .font_weight(gui::FontWeight::medium())
                              .child(gui::isolate(entry.title)));
    // An entry without a category gets no badge at all, rather than an empty raised box.
    if (!entry.category.empty()) {
        // A category name stays on one line in at most half of the row, the title keeps the rest.
        top.child(ui::muted_text(gui::isolate(entry.category))
                      .id("entry-category")
                      .flex_none()
                      .max_w(gui::percent(50))
                      .truncate()
                      .p_x(rem(0.5f))
                      .p_y(rem(0.25f))
                      .rounded(rem(0.375f))
                      .bg(rgb(ui::raised_color)));
    }
    // Completes the button names, so the first rule gets "edit-rule" with index 0 and the first
    // update "edit-update" with index 0. Both sections are children of the same page, so a shared
    // name would give two buttons one id.
    const std::string kind = is_update ? "update" : "rule";
    // The body is limited to 86 px and clipped, so a long text cannot stretch the card. The full
    // text stays in the form.
    return panel()
        .id(is_update ? "update-card" : "rule-card", index)
        .child(std::move(top))
        .child(ui::muted_text(entry.body, rem(0.875f)).id("entry-body").max_h(px(86)).overflow_hidden())
        .child(gui::div()
                   .flex_row()
                   .justify_end()
                   .gap(rem(0.5f))
                   .child(small(indexed_button("edit-" + kind, index, i18n::tr("Edit"), ButtonTone::Neutral, f.idle))
                              .on_click(gui::bind<&Studio::on_edit_entry>(f.cx, is_update, index)))
                   .child(small(indexed_button("delete-" + kind, index, i18n::tr("Remove entry"), ButtonTone::Danger, f.idle))
                              .on_click(gui::bind<&Studio::delete_entry>(f.cx, is_update, index))));
}

// Appends a header and then the cards straight to the page's scroll element, without a container
// of their own. The header has flex_none so that it keeps its height when the page is longer than
// the window.
void entry_section(Frame& f, gui::Div& scroll, const std::vector<EntryInputs>& entries, bool is_update) {
    scroll.child(ui::spread_row()
                     .id(is_update ? "updates-header" : "rules-header")
                     .flex_none()
                     .mt(rem(0.5f))
                     .child(heading(i18n::tr(is_update ? "Updates" : "City rules")))
                     .child(small(button(is_update ? "add-update" : "add-rule", i18n::tr(is_update ? "Add update" : "Add rule"),
                                         ButtonTone::Neutral, f.idle && entries.size() < max_entries))
                                .on_click(gui::bind<&Studio::on_add_entry>(f.cx, is_update))));
    // to_entry makes a temporary from the inputs that lives until the card is built. The card must
    // not keep a reference to it, which is why its handlers take the index instead.
    for (std::size_t i = 0; i < entries.size(); ++i) scroll.child(entry_card(f, entries[i].to_entry(f.cx), i, is_update));
}

}  // namespace

// Needs an open form, which is dereferenced without a check. studio_main returns before page_area
// when there is none.
void content_page(Frame& f, gui::Div& scroll) {
    const ServerForm& form = *f.studio.form;
    // The categories come from the form through form_categories, not from the stored server, so
    // the chips follow unsaved edits.
    scroll.child(categories_card(f, form_categories(form, f.cx)));
    entry_section(f, scroll, form.rules, false);
    entry_section(f, scroll, form.updates, true);
}

}  // namespace studio::view
