// The input method's side of the window: composition events reach the focused field's handler,
// and the platform's queries are answered from a snapshot taken after the last frame or event, so
// that a query never enters an update.
#include "gui/window.h"

namespace gui {

void Window::dispatch_ime(const InputEvent& event) {
    if (!input_handler_) return;
    if (const auto* commit = std::get_if<ImeCommitEvent>(&event)) {
        input_handler_->replace_text_in_range(commit->replacement, commit->text, *this, app_);
    } else if (const auto* preedit = std::get_if<ImePreeditEvent>(&event)) {
        std::optional<TextRange> selected;
        if (preedit->cursor) selected = TextRange{*preedit->cursor, *preedit->cursor};
        input_handler_->replace_and_mark_text_in_range(preedit->replacement, preedit->text, selected, *this, app_);
    }
    if (platform_) platform_->invalidate_input_method();
}
void Window::refresh_ime_snapshot() {
    if (app_.is_updating()) return;
    if (!input_handler_) {
        bool had = ime_.present;
        ime_ = {};
        if (had && platform_) platform_->invalidate_input_method();
        return;
    }
    // A query that moves the focus retires the handler; it lives on until the next frame.
    InputHandler* h = input_handler_.get();
    ImeSnapshot snap;
    snap.present = true;
    snap.selection = h->selected_text_range(false, *this, app_);
    snap.marked = h->marked_text_range(*this, app_);
    std::optional<TextRange> adjusted;
    snap.text = h->text_for_range({0, std::size_t(-1) / 2}, adjusted, *this, app_).value_or("");
    if (snap.selection) {
        std::size_t caret = snap.selection->reversed ? snap.selection->range.start : snap.selection->range.end;
        snap.cursor_rect = h->bounds_for_range({caret, caret}, *this, app_);
    }
    bool changed = snap.present != ime_.present || snap.selection != ime_.selection || snap.marked != ime_.marked ||
                   snap.text != ime_.text || snap.cursor_rect != ime_.cursor_rect;
    ime_ = std::move(snap);
    // The input method learns of a new caret or text only when it asks again.
    if (changed && platform_) platform_->invalidate_input_method();
}

bool Window::has_focused_input() { return ime_.present; }
std::optional<TextSelection> Window::selection() { return ime_.selection; }
std::optional<TextRange> Window::marked_range() { return ime_.marked; }
std::string Window::text() { return ime_.text; }
std::optional<Bounds> Window::cursor_rectangle() { return ime_.cursor_rect; }

}  // namespace gui
