// The input method's side of the window: composition events reach the focused field's handler, and
// the platform's queries are answered by the bridge from its snapshot.
#include "gui/ime_bridge.h"
#include "gui/window.h"

namespace gui {

bool ImeBridge::refresh(Window& window, App& app) {
    if (!handler_) {
        bool had = snapshot_.present;
        snapshot_ = {};
        return had;
    }
    // A query that moves the focus retires the handler; it lives on until the next frame.
    InputHandler* h = handler_.get();
    Snapshot snap;
    snap.present = true;
    snap.selection = h->selected_text_range(false, window, app);
    snap.marked = h->marked_text_range(window, app);
    std::optional<TextRange> adjusted;
    snap.text = h->text_for_range({0, std::size_t(-1) / 2}, adjusted, window, app).value_or("");
    if (snap.selection) {
        std::size_t caret = snap.selection->reversed ? snap.selection->range.start : snap.selection->range.end;
        snap.cursor_rect = h->bounds_for_range({caret, caret}, window, app);
    }
    bool changed = !(snap == snapshot_);
    snapshot_ = std::move(snap);
    return changed;
}

void Window::dispatch_ime(const InputEvent& event) {
    InputHandler* handler = ime_.handler();
    if (!handler) return;
    if (const auto* commit = std::get_if<ImeCommitEvent>(&event)) {
        handler->replace_text_in_range(commit->replacement, commit->text, *this, app_);
    } else if (const auto* preedit = std::get_if<ImePreeditEvent>(&event)) {
        std::optional<TextRange> selected;
        if (preedit->cursor) selected = TextRange{*preedit->cursor, *preedit->cursor};
        handler->replace_and_mark_text_in_range(preedit->replacement, preedit->text, selected, *this, app_);
    }
    if (platform_) platform_->invalidate_input_method();
}

void Window::refresh_ime_snapshot() {
    if (app_.is_updating()) return;
    // The input method learns of a new caret or text only when it asks again.
    if (ime_.refresh(*this, app_) && platform_) platform_->invalidate_input_method();
}

}  // namespace gui
