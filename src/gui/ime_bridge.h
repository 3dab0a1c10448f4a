// The bridge between the focused field and the platform's input method: the field's text input
// handler as the frames hand it over, and the answers to the platform's queries, taken from a
// snapshot after the last frame or event so that a query never enters an update.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gui/input.h"

namespace gui {

class ImeBridge final : public PlatformInputHandler {
public:
    // The focused field's handler, if the last frame drew one.
    InputHandler* handler() const { return handler_.get(); }

    // A frame begins: the handler a focus change retired may go now, and the frame's fields hand
    // theirs over anew.
    void begin_frame() {
        retired_.reset();
        painted_.reset();
    }
    // The field that tracks the focused handle hands over its handler while it is painted.
    void offer(std::unique_ptr<InputHandler> handler) { painted_ = std::move(handler); }
    // The frame ends: the handler its focused field handed over takes the input.
    void end_frame() { handler_ = std::move(painted_); }
    // The focus moved: the handler belongs to the handle that had it and takes no more input. One of
    // its own calls may be what moved the focus, so it is kept alive until the next frame begins
    // (outside every handler call); a frame being drawn replaces it anyway.
    void retire(bool drawing) {
        if (!handler_ || drawing) return;
        retired_ = std::move(handler_);
    }

    // Asks the handler again for what the input method may query; true when the answers changed, so
    // that the input method must ask again.
    bool refresh(Window& window, App& app);

    // PlatformInputHandler
    bool has_focused_input() override { return snapshot_.present; }
    std::optional<TextSelection> selection() override { return snapshot_.selection; }
    std::optional<TextRange> marked_range() override { return snapshot_.marked; }
    std::string text() override { return snapshot_.text; }
    std::optional<Bounds> cursor_rectangle() override { return snapshot_.cursor_rect; }

private:
    struct Snapshot {
        bool present = false;
        std::optional<TextSelection> selection;
        std::optional<TextRange> marked;
        std::string text;
        std::optional<Bounds> cursor_rect;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    std::unique_ptr<InputHandler> handler_;
    std::unique_ptr<InputHandler> painted_;
    std::unique_ptr<InputHandler> retired_;
    Snapshot snapshot_;
};

}  // namespace gui
