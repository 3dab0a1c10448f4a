// The Details & theme page: the server's details, subtitle and theme colour swatches, FiveM launch
// settings and Discord invite link, all drawn from the open form's inputs.
#include <array>
#include <string>

#include "core/unicode.h"
#include "i18n/i18n.h"
#include "studio/views.h"
#include "ui/blocks.h"
#include "ui/color_text.h"
#include "ui/palette.h"

namespace studio::view {

namespace {

using gui::px;
using gui::rem;
using gui::rgb;

// A swatch whose text does not read as a colour shows the raised surface colour.
constexpr std::uint32_t unreadable_color = ui::raised_color;

// Columns sharing a row equally, each able to shrink below its content.
gui::Div half(gui::AnyElement child) { return gui::div().flex_1().min_w(px(0)).child(std::move(child)); }

// Reads the field's text, trims it and parses it. The button shows the parsed value written back
// as hex, not the typed text, so for text that does not parse both the code and the square show
// the fallback colour. The ids contain the key's name, which keeps the four swatches of the page
// apart.
gui::Div swatch(Frame& f, const ServerForm& form, FormKey key) {
    const std::uint32_t value = ui::parse_hex_color(core::trim(form_text(form, key, f.cx)), unreadable_color);
    // A neutral button 46 px high across its column, the value at one end and its colour at the other.
    return button_frame("choose-color-" + std::string(key.name()), ButtonTone::Neutral, f.idle)
        .h(px(46))
        .w_full()
        .justify_between()
        .on_click(gui::bind<&Studio::on_choose_color>(f.cx, key))
        .child("#" + ui::hex_color_text(value))
        .child(gui::div()
                   .id("swatch-" + std::string(key.name()))
                   .size(px(26))
                   .flex_none()
                   .rounded(rem(0.375f))
                   .border(1, rgb(ui::line_color))
                   .bg(rgb(value & 0xFFFFFF)));
}

// Takes the untranslated label and translates it here, unlike field and field_label, which expect
// translated text. Callers pass the English text as the key. Equal flex and a zero minimum width
// give two columns in a row the same share.
gui::Div colour_column(Frame& f, const ServerForm& form, std::string_view label, FormKey key) {
    return gui::div()
        .flex_1()
        .min_w(px(0))
        .flex_col()
        .gap(rem(0.5f))
        .child(field_label(i18n::tr(label)))
        .child(swatch(f, form, key));
}

// Needs no Frame because it holds only text inputs, which the form owns: there is no button to dim
// and no handler to bind.
gui::Div details_card(const ServerForm& form) {
    return panel()
        .id("details-card")
        .child(heading(i18n::tr("Details & theme")))
        .child(gui::div()
                   .flex_row()
                   .items_end()
                   .gap(rem(1))
                   .child(half(field(i18n::tr("Server name"), form.input("name"))))
                   .child(half(field(i18n::tr("Server type"), form.input("category")))))
        .child(field(i18n::tr("FiveM address (host:port)"), form.input("address")))
        .child(field(i18n::tr("Description"), form.input("description")));
}

// Two rows of two swatches. Each string beside a label is the key of a form field: the swatch
// reads its text and hands the same key to on_choose_color, so a wrong key would both show and
// edit another colour.
gui::Div theme_card(Frame& f, const ServerForm& form) {
    return panel()
        .id("theme-card")
        .child(field(i18n::tr("Subtitle"), form.input("subtitle")))
        .child(ui::muted_text(i18n::tr("Shown below the server name on the launcher")))
        .child(ui::muted_text(i18n::tr("Click a color to open the color picker")))
        .child(gui::div()
                   .flex_row()
                   .gap(rem(1))
                   .child(colour_column(f, form, "Accent", "accent"))
                   .child(colour_column(f, form, "Text", "text")))
        .child(gui::div()
                   .flex_row()
                   .gap(rem(1))
                   .child(colour_column(f, form, "Background", "background"))
                   .child(colour_column(f, form, "Gradient end", "background_end")));
}

// Indexed by the number of a model::UpdateChannel, so the order must match that enum. These are
// translation keys, translated where the buttons are made.
constexpr std::array<std::string_view, 3> channel_labels{"Release", "Beta", "Latest"};

// Builds both button groups before the card, as each needs a loop, and moves them in under their
// headings.
gui::Div launch_card(Frame& f, const ServerForm& form) {
    auto channels = gui::div().flex_row().flex_wrap().gap(rem(0.5f));
    for (std::size_t i = 0; i < channel_labels.size(); ++i) {
        // The position becomes the channel: i = 1 shows "Beta" and binds the channel numbered 1.
        // Reordering the labels alone would make buttons choose something other than they say.
        const auto channel = static_cast<model::UpdateChannel>(i);
        channels.child(indexed_button("launch-channel", i, i18n::tr(channel_labels[i]),
                                      form.channel == channel ? ButtonTone::Accent : ButtonTone::Neutral, f.idle)
                           .min_h(px(34))
                           .text_size(rem(0.75f))
                           .on_click(gui::bind<&Studio::choose_channel>(f.cx, channel)));
    }
    auto levels = gui::div().flex_row().gap(rem(0.5f));
    // Offers the levels 0, 1 and 2. The same number serves as id, label and bound value.
    // std::to_string promotes the 8-bit level to int, so the label is the digit and not a
    // character with that code.
    for (std::uint8_t level = 0; level < 3; ++level) {
        levels.child(choice_button("pure-level", level, std::to_string(level), form.pure_level == level, f.idle)
                         .min_h(px(34))
                         .p_x(rem(1))
                         .text_size(rem(0.75f))
                         .on_click(gui::bind<&Studio::choose_pure_level>(f.cx, level)));
    }
    return panel()
        .id("launch-card")
        .child(heading(i18n::tr("FiveM launch settings")))
        .child(field(i18n::tr("Game build (optional)"), form.input("game_build")))
        .child(ui::muted_text(i18n::tr("Leave blank to use FiveM's default game build.")))
        .child(heading(i18n::tr("Update channel")))
        .child(std::move(channels))
        .child(heading(i18n::tr("Pure level")))
        .child(std::move(levels))
        .child(ui::muted_text(i18n::tr("Choose the pure level required by this server.")));
}

// Like details_card, it needs only the form, since the link is a plain text field with a hint
// below.
gui::Div discord_card(const ServerForm& form) {
    return panel()
        .id("discord-card")
        .child(field(i18n::tr("Discord invite link (optional)"), form.input("discord_url")))
        .child(ui::muted_text(i18n::tr("Use https://discord.gg/code or https://discord.com/invite/code.")));
}

}  // namespace

// Relies on an open form, as content_page does. child returns the element, so the four cards are
// appended in reading order.
void details_page(Frame& f, gui::Div& scroll) {
    const ServerForm& form = *f.studio.form;
    scroll.child(details_card(form)).child(theme_card(f, form)).child(launch_card(f, form)).child(discord_card(form));
}

}  // namespace studio::view
