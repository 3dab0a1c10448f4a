// The Logo and Backgrounds pages: the cached logo or its letter mark with upload and removal, and the
// background gallery in rows of two with its count against the limit.
#include <string>

#include "i18n/i18n.h"
#include "studio/views.h"
#include "ui/blocks.h"
#include "ui/palette.h"

namespace studio::view {

namespace {

using gui::px;
using gui::rem;
using gui::rgb;

// Shows the image when a local path is present and the name's initial otherwise. Contain keeps the
// whole logo visible without distorting it, and overflow_hidden clips it to the box.
gui::Div logo_box(const model::Server& server) {
    auto box = ui::mark_box(72).id("logo-box").rounded(rem(0.75f)).border(1, rgb(ui::line_color)).overflow_hidden();
    if (server.logo_path) return std::move(box).child(gui::img(*server.logo_path).object_fit(gui::ObjectFit::Contain).size_full());
    return std::move(box).text_size(rem(1.875f)).text_color(rgb(ui::accent_color)).child(name_initial(server.name));
}

// One gallery card. The position serves the element ids and the caption, while the remove handler
// is bound to the image's own id and so does not depend on the order of the gallery.
gui::Div image_card(Frame& f, const model::BackgroundImage& image, std::size_t position) {
    auto thumbnail = gui::div()
                         .id("thumbnail", position)
                         .w_full()
                         .h(px(144))
                         .rounded(rem(0.5f))
                         .bg(rgb(ui::raised_color))
                         .overflow_hidden();
    // An image can be in the list without a local file. The placeholder then fills the same 144 px
    // box, so cards in a row keep equal height. Cover fills the box and crops what sticks out,
    // whereas the logo is fitted whole.
    if (image.image_path) {
        thumbnail.child(gui::img(*image.image_path).object_fit(gui::ObjectFit::Cover).size_full());
    } else {
        thumbnail = std::move(thumbnail).flex().items_center().justify_center().child(
            ui::muted_text(i18n::tr("Preview unavailable")));
    }
    // Positions start at 0 and captions at 1, so position 0 reads "Image 1". Captions are
    // renumbered after a removal, since they come from the place in the list. The equal flex share
    // and zero minimum width let two cards split a row evenly.
    return ui::card()
        .id("image-card", position)
        .flex_1()
        .min_w(px(0))
        .flex_col()
        .gap(rem(0.75f))
        .p(rem(0.75f))
        .child(std::move(thumbnail))
        .child(ui::spread_row()
                   .gap(rem(0.5f))
                   .child(ui::muted_text(i18n::tr_args("Image {0}", {std::to_string(position + 1)})))
                   .child(indexed_button("remove-background", position, i18n::tr("Remove image"), ButtonTone::Danger, f.idle)
                              .min_h(px(34))
                              .p_x(rem(0.75f))
                              .text_size(rem(0.75f))
                              .on_click(gui::bind<&Studio::on_remove_background>(f.cx, image.id))));
}

}  // namespace

// Needs an open form, like the other pages. It shows the draft's logo and offers upload and
// removal, each through its own handler.
void logo_page(Frame& f, gui::Div& scroll) {
    const model::Server& server = f.studio.form->draft;
    // Whether there is a logo is judged by logo_url, but logo_box draws from logo_path. With a URL
    // and no local file the box shows the initial while the text still says there is a logo and
    // removal stays enabled.
    const bool has_logo = server.logo_url.has_value();
    auto title = gui::div()
                     .flex_row()
                     .items_center()
                     .gap(rem(1))
                     .child(logo_box(server))
                     .child(gui::div()
                                .flex_1()
                                .min_w(px(0))
                                .flex_col()
                                .gap(rem(0.5f))
                                .child(heading(i18n::tr("Logo")))
                                .child(ui::muted_text(i18n::tr("PNG / JPEG / WebP, up to 2 MB and 2048 × 2048 pixels"), rem(0.875f))));
    // Uploading is offered with or without a logo, since it also replaces one. Removing needs one
    // and is dimmed otherwise.
    auto buttons =
        gui::div()
            .flex_row()
            .gap(rem(0.75f))
            .child(button("upload-logo", i18n::tr("Choose file & upload"), ButtonTone::Accent, f.idle)
                       .on_click(gui::bind<&Studio::on_upload_logo>(f.cx)))
            .child(button("remove-logo", i18n::tr("Remove logo"), ButtonTone::Danger, f.idle && has_logo)
                       .on_click(gui::bind<&Studio::on_remove_logo>(f.cx)));
    scroll.child(ui::card()
                     .id("logo-card")
                     .flex_col()
                     .gap(rem(1))
                     .p(rem(1.25f))
                     .flex_none()
                     .child(std::move(title))
                     .child(gui::div().id("logo-status").child(i18n::tr(has_logo ? "This server has a logo" : "No logo yet")))
                     .child(ui::muted_text(i18n::tr("Replacing the logo keeps your unsaved settings")))
                     .child(std::move(buttons)));
}

// Draws the upload card first and then either a notice or the gallery, all appended to the same
// scroll element. The list is read from the open form's draft, so a form is required.
void backgrounds_page(Frame& f, gui::Div& scroll) {
    const auto& images = f.studio.form->draft.backgrounds;
    // The test is >= and not ==, so a list that is already longer than the limit also counts as
    // full.
    const bool full = images.size() >= max_backgrounds;
    auto upload_row = gui::div().flex_row().items_center().gap(rem(0.75f)).child(
        button("upload-backgrounds", i18n::tr("Add images"), ButtonTone::Accent, f.idle && !full)
            .on_click(gui::bind<&Studio::on_upload_backgrounds>(f.cx)));
    // Tells the user why the add button is dimmed. When the Studio is merely busy this hint does
    // not appear.
    if (full) upload_row.child(ui::muted_text(i18n::tr("Remove an image to add another one")).id("backgrounds-full"));
    // The counter is computed from max_backgrounds, but the hint below it has the number 8 written
    // in its text. If the limit changes, that text and its translations have to change too.
    scroll.child(panel()
                     .id("slideshow-card")
                     .child(ui::spread_row()
                                .child(heading(i18n::tr("Background slideshow")))
                                .child(ui::muted_text(std::to_string(images.size()) + " / " + std::to_string(max_backgrounds)).id("background-count")))
                     .child(ui::muted_text(i18n::tr("Add up to 8 images. PNG, JPEG or WebP, up to 5 MB each. Images rotate automatically."), rem(0.875f)))
                     .child(ui::muted_text(i18n::tr("Images are resized to 1920 pixels. Wide images work best.")))
                     .child(std::move(upload_row)));
    // Returns after the notice, so the gallery loop below runs with at least one image.
    if (images.empty()) {
        scroll.child(panel()
                         .id("no-backgrounds")
                         .items_center()
                         .p_y(rem(2))
                         .child(heading(i18n::tr("No background images yet")))
                         .child(ui::muted_text(i18n::tr("Your theme colors appear until you add an image."), rem(0.875f))));
        return;
    }
    // Steps through the images in pairs, where first is the position of the left card. Five images
    // give first = 0, 2 and 4, hence the rows 0, 1 and 2, the last with a single card.
    for (std::size_t first = 0; first < images.size(); first += 2) {
        auto row = gui::div().id("gallery-row", first / 2).flex_none().flex_row().gap(rem(0.75f));
        row.child(image_card(f, images[first], first));
        // The right card exists only if its position is within the list. For the fifth of five
        // images first + 1 is 5, which is not below the size, so the filler takes its place and
        // images[5] is not read.
        if (first + 1 < images.size()) row.child(image_card(f, images[first + 1], first + 1));
        // Boxed like a card, so that the last card keeps half of the row.
        else row.child(gui::div().id("gallery-filler").flex_1().min_w(px(0)).p_x(rem(0.75f)).border_l(1).border_r(1).border_color(gui::transparent_black()));
        scroll.child(std::move(row));
    }
}

}  // namespace studio::view
