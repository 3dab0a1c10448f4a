// Layout, prepaint and paint of a TextInput's line.
#include "input/text_input_element.h"

#include <memory>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "input/field_geometry.h"
#include "input/ime_handler.h"
#include "input/text_input.h"

namespace input {

// Draws the field in three steps that run in order: a request for full width and one line of
// height, a prepaint that shapes the text and places caret and selection, and a paint that draws
// the result. The paint state carries the shaped line between the last two. Paint finally moves
// that line into the TextInput, where mouse and IME queries read it until the next paint.
gui::Style TextInputElement::request_layout(gui::RequestLayoutContext& cx) {
    gui::Style style;
    style.size.x = gui::fraction(1.0f);
    style.size.y = gui::px(cx.line_height());
    return style;
}

TextInputPaintState TextInputElement::prepaint(gui::Bounds bounds, gui::PrepaintContext& cx) {
    struct Snapshot {
        core::SharedText content;
        core::SharedText placeholder;
        TextRange selected_range;
        bool selection_reversed;
        std::optional<TextRange> marked_range;
        gui::FocusHandle focus_handle;
    };
    // Copies the needed members out, so that nothing below refers into the entity once the read
    // has ended.
    const Snapshot field = input_entity.read(cx.app(), [](const TextInput& t, gui::App&) {
        return Snapshot{t.content, t.placeholder, t.selected_range, t.selection_reversed, t.marked_range,
                        t.focus_handle};
    });
    const gui::TextStyle& style = cx.text_style();

    // The placeholder is translated every frame, so a change of language shows on the next one.
    std::string placeholder;
    // A view into either `field.content` or the local `placeholder`; both live until the line is
    // shaped.
    std::string_view displayed = field.content;
    gui::Hsla color = style.color;
    if (field.content.empty()) {
        placeholder = i18n::translate(field.placeholder);
        displayed = placeholder;
        color = placeholder_color;
    }

    std::vector<gui::TextRun> runs;
    // The marked range counts bytes of the content, so it must not be applied to a placeholder.
    const std::optional<TextRange> marked = field.content.empty() ? std::nullopt : field.marked_range;
    for (const TextRun& run : field_runs(displayed.size(), marked)) {
        gui::TextRun r = style.to_run(run.length);
        r.color = color;
        if (run.underline) r.underline = gui::UnderlineStyle{color, composition_underline_thickness, false};
        runs.push_back(std::move(r));
    }

    gui::ShapedLine line = cx.shape_line(displayed, style.font_size, runs);
    const bool focused = field.focus_handle.is_focused(cx.window());
    const FieldPlacement placement =
        place_field(*line.layout, bounds, field.selected_range, field.selection_reversed, focused);

    TextInputPaintState state;
    state.shaped_line = std::move(line);
    state.text_origin = placement.text_origin;
    state.caret_quad = placement.caret_quad;
    state.selection_quad = placement.selection_quad;
    return state;
}

void TextInputElement::paint(gui::Bounds bounds, TextInputPaintState& state, gui::PaintContext& cx) {
    const gui::FocusHandle focus_handle =
        input_entity.read(cx.app(), [](const TextInput& t, gui::App&) { return t.focus_handle; });
    // Handed over on each paint, so that the handler answers with the bounds of the current frame.
    cx.handle_input(focus_handle, std::make_unique<ImeHandler>(input_entity, bounds));

    // The drawing order is the stacking order: highlight below the glyphs, caret above them.
    if (state.selection_quad) cx.fill(state.selection_quad->bounds, state.selection_quad->color);
    // Requires the line that prepaint stored, and takes it out, so one prepaint serves one paint.
    gui::ShapedLine line = std::move(*state.shaped_line);
    state.shaped_line.reset();
    cx.paint_line(state.text_origin, cx.line_height(), line);
    if (state.caret_quad && focus_handle.is_focused(cx.window())) {
        cx.fill(state.caret_quad->bounds, state.caret_quad->color);
    }

    const gui::Point origin = state.text_origin;
    // Comes last because it gives the line away. remember_layout does not notify, so storing the
    // layout asks for no further frame.
    input_entity.update(cx.app(), [&](TextInput& field, TextInput::Cx&) {
        field.remember_layout(std::move(line), origin, bounds.size);
    });
}

}  // namespace input
