// ImeHandler: the platform's text input handler for a focused TextInput, translating the nine IME
// operations between UTF-16 ranges and the field's byte offsets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gui/app.h"
#include "gui/geometry.h"
#include "gui/input.h"

namespace input {

class TextInput;

class ImeHandler final : public gui::InputHandler {
public:
    ImeHandler(gui::Entity<TextInput> input_entity, gui::Bounds element_bounds)
        : input_entity(std::move(input_entity)), element_bounds(element_bounds) {}

    std::optional<gui::TextSelection> selected_text_range(bool ignore_disabled_input, gui::Window& window,
                                                           gui::App& app) override;
    std::optional<gui::TextRange> marked_text_range(gui::Window& window, gui::App& app) override;
    std::optional<std::string> text_for_range(gui::TextRange range, std::optional<gui::TextRange>& adjusted,
                                              gui::Window& window, gui::App& app) override;
    void replace_text_in_range(std::optional<gui::TextRange> range, std::string_view text, gui::Window& window,
                               gui::App& app) override;
    void replace_and_mark_text_in_range(std::optional<gui::TextRange> range, std::string_view text,
                                        std::optional<gui::TextRange> new_selected, gui::Window& window,
                                        gui::App& app) override;
    void unmark_text(gui::Window& window, gui::App& app) override;
    std::optional<gui::Bounds> bounds_for_range(gui::TextRange range, gui::Window& window, gui::App& app) override;
    std::optional<std::size_t> character_index_for_point(gui::Point point, gui::Window& window,
                                                         gui::App& app) override;
    // The ninth operation, accepts_text_input, keeps the framework's answer: true.

    gui::Entity<TextInput> input_entity;
    gui::Bounds element_bounds;  // as painted, not shifted by the scroll
};

}  // namespace input
