// The editing model of a text field: its text, caret and selection, composition, clipboard
// operations and key handlers, free of any UI framework so that every rule can be tested alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shared_text.h"
#include "gui/text_range.h"

namespace input {

// Ranges are in bytes of the UTF-8 text, or in UTF-16 code units at the IME boundary (the names
// say "utf16" there); the field's selection as the platform IME sees it is a TextSelection.
using gui::TextRange;
using gui::TextSelection;

// The text of a requested range together with the range actually answered (widened to whole
// characters and clamped to the text).
struct TextInRange {
    std::string text;
    TextRange adjusted;
};

// What the field's operations need from around them. The entity wires this to the framework (change
// notification, the system clipboard, the window); tests count and record instead.
class FieldEffects {
public:
    virtual ~FieldEffects() = default;
    // The framework's change notification: observers run and the field's windows redraw.
    virtual void notify() = 0;
    // Replaces the clipboard's content with one plain-text entry.
    virtual void write_clipboard_text(std::string text) = 0;
    // All text entries of the clipboard joined in order; none when it holds no text entry.
    virtual std::optional<std::string> read_clipboard_text() = 0;
    virtual void show_character_palette() = 0;
};

// The largest character boundary of `text` at or before `offset`, and never past the end.
std::size_t clamp_to_char_boundary(std::string_view text, std::size_t offset);

class TextInputState {
public:
    TextInputState() = default;
    explicit TextInputState(std::string_view text);
    static TextInputState with_placeholder(core::SharedText placeholder);

    // Selection
    std::size_t cursor_offset() const;
    void move_to(std::size_t offset, FieldEffects& fx);
    void select_to(std::size_t offset, FieldEffects& fx);
    std::size_t previous_boundary(std::size_t offset) const;
    std::size_t next_boundary(std::size_t offset) const;

    // Editing; ranges are in UTF-16 code units.
    void replace_text(std::optional<TextRange> range_utf16, std::string_view text, FieldEffects& fx);
    void replace_and_mark_text(std::optional<TextRange> range_utf16, std::string_view text,
                               std::optional<TextRange> selection_utf16, FieldEffects& fx);

    // Clipboard
    void copy(FieldEffects& fx) const;
    void cut(FieldEffects& fx);
    void paste(FieldEffects& fx);

    // Key handlers
    void backspace(FieldEffects& fx);
    void delete_(FieldEffects& fx);  // the Delete key; `delete` itself is reserved in C++
    void left(FieldEffects& fx);
    void right(FieldEffects& fx);
    void select_left(FieldEffects& fx);
    void select_right(FieldEffects& fx);
    void select_all(FieldEffects& fx);
    void home(FieldEffects& fx);
    void end(FieldEffects& fx);
    void show_character_palette(FieldEffects& fx) const;
    void on_paste(FieldEffects& fx) { paste(fx); }
    void on_cut(FieldEffects& fx) { cut(fx); }
    void on_copy(FieldEffects& fx) const { copy(fx); }

    // The IME's view in UTF-16 code units
    TextRange range_to_utf16(TextRange bytes) const;
    TextRange range_from_utf16(TextRange utf16) const;
    // One offset of `content` converted: a byte inside a character counts the whole character, a
    // UTF-16 offset between the halves of a surrogate pair lands after it, and an offset past the
    // end gives the end.
    std::size_t utf16_offset(std::size_t byte) const;
    std::size_t byte_offset(std::size_t utf16) const;
    TextSelection selection_utf16() const;
    std::optional<TextRange> composition_range_utf16() const;
    TextInRange text_in_range(TextRange utf16) const;
    void clear_composition();

    core::SharedText content;
    core::SharedText placeholder;
    std::optional<TextRange> marked_range;
    TextRange selected_range;
    bool selection_reversed = false;
    bool is_selecting = false;

private:
    // Where `content`'s UTF-16 offsets stand in bytes at a character start every few KiB, built once
    // for each text the first time an offset is converted: the platform asks for the selection, the
    // text and the caret's place after every key and every frame, and a walk from the start each
    // time would cost a long text's length many times over. The index holds the text it was built
    // for, so that no other text can take its place in memory and pass for it.
    struct Utf16Index {
        core::SharedText text;
        std::vector<TextRange> marks;  // start: a byte offset, end: its UTF-16 offset
    };
    const Utf16Index& utf16_index() const;
    mutable Utf16Index utf16_index_;

    // `bytes` ordered and brought onto character boundaries of `content`.
    TextRange on_content(TextRange bytes) const;
    // The byte range a replacement without an explicit range works on, ordered and inside `content`.
    TextRange splice_range(std::optional<TextRange> range_utf16) const;
    // Replaces `range` of `content` by `text`; answers the range's start.
    std::size_t splice(TextRange range, std::string_view text);
};

}  // namespace input
