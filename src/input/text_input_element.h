// TextInputElement: draws the one line of a TextInput, scrolled to keep the caret in view, with its
// selection, caret and composition underline; and hands the window the field's IME handler.
#pragma once

#include <optional>

#include "gui/app.h"
#include "gui/element.h"
#include "gui/geometry.h"
#include "gui/text.h"
#include "gui/window.h"
#include "input/field_geometry.h"

namespace input {

class TextInput;

struct TextInputPaintState {
    std::optional<gui::ShapedLine> shaped_line;
    gui::Point text_origin;
    std::optional<Quad> caret_quad;
    std::optional<Quad> selection_quad;
};

class TextInputElement {
public:
    explicit TextInputElement(gui::Entity<TextInput> input_entity) : input_entity(std::move(input_entity)) {}

    gui::Style request_layout(gui::RequestLayoutContext& cx);
    TextInputPaintState prepaint(gui::Bounds bounds, gui::PrepaintContext& cx);
    void paint(gui::Bounds bounds, TextInputPaintState& state, gui::PaintContext& cx);

    gui::Entity<TextInput> input_entity;
};

}  // namespace input
