// The window's input dispatch over the rendered frame: mouse events in a capture then a bubble pass
// over the hitboxes, clicks, the wheel, keys along the focus path and key bindings.
#include <algorithm>

#include "gui/window.h"

namespace gui {

namespace {

bool is_control_text(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

void Window::dispatch(const InputEvent& event) {
    // Platforms call back synchronously at awkward moments; input never enters a running update.
    if (app_.is_updating() || leased_ || drawing_) {
        auto id = id_;
        app_.defer([id, event](App& app) {
            if (Window* w = app.window_by_id(id)) w->dispatch(event);
        });
        return;
    }
    // Keys and composition go to the focused field's handler, which a field hands over when it is
    // painted: after the focus moved, the field that now has it is drawn first.
    bool text_event = std::holds_alternative<KeyDownEvent>(event) || std::holds_alternative<ImeCommitEvent>(event) ||
                      std::holds_alternative<ImePreeditEvent>(event);
    if (text_event && dirty_ && focused_ != 0 && !ime_.handler()) draw();
    App& app = app_;
    std::uint64_t id = id_;
    if (app.window_by_id(id) != this) return;
    app.begin_update();
    dispatch_now(event);
    app.end_update();
    if (app.window_by_id(id) == this) refresh_ime_snapshot();
}

void Window::dispatch_now(const InputEvent& event) {
    propagation_stopped_ = false;
    default_prevented_ = false;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, MouseDownEvent>) dispatch_mouse_down(e);
            else if constexpr (std::is_same_v<E, MouseUpEvent>) dispatch_mouse_up(e);
            else if constexpr (std::is_same_v<E, MouseMoveEvent>) dispatch_mouse_move(e);
            else if constexpr (std::is_same_v<E, ScrollWheelEvent>) dispatch_scroll(e);
            else if constexpr (std::is_same_v<E, MouseExitEvent>) dispatch_mouse_move(MouseMoveEvent{{-1, -1}, {}, {}});
            else if constexpr (std::is_same_v<E, KeyDownEvent>) dispatch_key_down(e);
            else if constexpr (std::is_same_v<E, KeyUpEvent>) {}
            else dispatch_ime(event);
        },
        event);
}

ListenerInfo Window::info_for(const Node& node, DispatchPhase phase) const {
    return {phase, frame_.is_hovered(node), node.visible};
}

// The pointer is at `position`: what lies under it in the rendered frame is hovered.
void Window::hover_at(Point position) {
    pointer_.position = position;
    frame_.compute_hover(position);
}

std::optional<ResizeEdge> Window::resize_edge_at(Point p) const {
    if (!platform_ || platform_->is_maximized()) return std::nullopt;
    Size s = viewport_size();
    if (p.x < 0 || p.y < 0 || p.x >= s.width || p.y >= s.height) return std::nullopt;
    bool left = p.x < resize_border, right = p.x >= s.width - resize_border;
    bool top = p.y < resize_border, bottom = p.y >= s.height - resize_border;
    if (top && left) return ResizeEdge::TopLeft;
    if (top && right) return ResizeEdge::TopRight;
    if (bottom && left) return ResizeEdge::BottomLeft;
    if (bottom && right) return ResizeEdge::BottomRight;
    if (left) return ResizeEdge::Left;
    if (right) return ResizeEdge::Right;
    if (top) return ResizeEdge::Top;
    if (bottom) return ResizeEdge::Bottom;
    return std::nullopt;
}

template <typename Event, typename AfterBubble>
void Window::dispatch_two_phase(const std::vector<Node*>& nodes,
                                std::vector<MouseHandler<Event>> Interactivity::*listeners, const Event& e,
                                AfterBubble after_bubble) {
    for (Node* n : nodes) {
        if (!n->interactivity) continue;
        for (auto& l : (*n->interactivity).*listeners) {
            l(e, info_for(*n, DispatchPhase::Capture), *this, app_);
            if (propagation_stopped_) return;
        }
    }
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        Node* n = *it;
        if (!n->interactivity) continue;
        for (auto& l : (*n->interactivity).*listeners) {
            l(e, info_for(*n, DispatchPhase::Bubble), *this, app_);
            if (propagation_stopped_) return;
        }
        after_bubble(*n);
    }
}

void Window::dispatch_mouse_down(const MouseDownEvent& e) {
    hover_at(e.position);
    if (e.button == MouseButton::Left) {
        if (auto edge = resize_edge_at(e.position)) {
            platform_->start_system_resize(*edge);
            return;
        }
    }
    std::vector<Node*> nodes = frame_.paint_order();
    dispatch_two_phase(nodes, &Interactivity::mouse_down, e, [this](Node& n) {
        // A press gives the focus to the innermost element under it that tracks a focus handle.
        if (n.interactivity->tracked_focus && frame_.is_hovered(n) && !default_prevented_) {
            focus(*n.interactivity->tracked_focus);
            prevent_default();
        }
    });
    if (e.button != MouseButton::Left) return;
    std::vector<Node*> under = frame_.hovered_from_top();
    if (pointer_.begin_press(e, under)) refresh();
    // The drag area takes the press when no mouse-blocking element lies above it: nothing beneath
    // a blocking element is hovered.
    for (const Node* n : under) {
        if (!n->interactivity || !n->interactivity->drag_area) continue;
        if (platform_->window_move_start() == WindowMoveStart::Press) platform_->start_system_move();
        else pointer_.arm_window_move();
        break;
    }
}

void Window::dispatch_mouse_up(const MouseUpEvent& e) {
    hover_at(e.position);
    std::vector<Node*> nodes = frame_.paint_order();
    dispatch_two_phase(nodes, &Interactivity::mouse_up, e, [](Node&) {});
    if (e.button != MouseButton::Left) return;
    if (pointer_.press() && !propagation_stopped_) {
        ClickEvent click{*pointer_.press(), e};
        propagation_stopped_ = false;
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            Node* n = *it;
            if (!n->interactivity || n->interactivity->click.empty()) continue;
            if (!pointer_.clicks(*n) || !frame_.is_hovered(*n)) continue;
            for (auto& c : n->interactivity->click) c(click, *this, app_);
            if (propagation_stopped_) break;
        }
    }
    if (pointer_.end_press()) refresh();
}

void Window::dispatch_mouse_move(const MouseMoveEvent& e) {
    std::vector<char> before = frame_.hover_flags();
    hover_at(e.position);
    std::vector<Node*> nodes = frame_.paint_order();
    dispatch_two_phase(nodes, &Interactivity::mouse_move, e, [](Node&) {});
    if (frame_.hover_look_changed(before)) refresh();
    update_cursor();
    if (pointer_.window_move_due(e.position, e.pressed_button, window_move_distance)) {
        // The press became the system's move, no longer a click; its release may never reach us.
        if (pointer_.end_press()) refresh();
        platform_->start_system_move();
    }
}

void Window::dispatch_scroll(const ScrollWheelEvent& e) {
    hover_at(e.position);
    std::vector<Node*> nodes = frame_.paint_order();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        Node* n = *it;
        if (!n->interactivity) continue;
        for (auto& l : n->interactivity->scroll_wheel) {
            l(e, info_for(*n, DispatchPhase::Bubble), *this, app_);
            if (propagation_stopped_) return;
        }
    }
    if (default_prevented_) return;
    // The wheel scrolls the innermost scroll container under the pointer that can move that way; one
    // whose content fits, or that is at its end, passes it on to the one around it.
    for (const Node* n : frame_.hovered_from_top()) {
        if (scrolls(n->style) && scroll_.scroll_by(*n, e.delta)) {
            refresh();
            return;
        }
    }
}

std::vector<Node*> Window::focus_path() const {
    std::vector<Node*> path;
    Node* focused = nullptr;
    if (focused_ != 0) {
        for (Node* n : frame_.paint_order())
            if (n->interactivity && n->interactivity->tracked_focus && n->interactivity->tracked_focus->id() == focused_)
                focused = n;
    }
    if (!focused) focused = frame_.root();
    for (Node* n = focused; n; n = n->parent) path.push_back(n);
    std::reverse(path.begin(), path.end());
    return path;
}

void Window::dispatch_key_down(const KeyDownEvent& e) {
    std::vector<Node*> path = focus_path();
    for (Node* n : path) {
        if (!n->interactivity) continue;
        for (auto& l : n->interactivity->key_down) {
            if (l.phase != DispatchPhase::Capture) continue;
            l.fn(e, *this, app_);
            if (propagation_stopped_) return;
        }
    }
    // The binding whose context lies deepest on the focus path wins; a later binding beats an
    // earlier one of the same depth.
    const KeyBinding* chosen = nullptr;
    int chosen_depth = -2;
    for (const auto& binding : app_.key_bindings()) {
        if (!e.keystroke.matches(binding.keystroke)) continue;
        int depth = -1;
        if (!binding.context.empty()) {
            depth = -2;
            for (std::size_t i = 0; i < path.size(); ++i)
                if (path[i]->interactivity && path[i]->interactivity->key_context == binding.context) depth = int(i);
            if (depth == -2) continue;
        }
        if (depth >= chosen_depth) {
            chosen = &binding;
            chosen_depth = depth;
        }
    }
    if (chosen) {
        ActionValue action = chosen->action;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Node* n = *it;
            if (!n->interactivity) continue;
            bool handled = false;
            for (auto& l : n->interactivity->actions) {
                if (l.type != action.type) continue;
                l.fn(action, *this, app_);
                handled = true;
            }
            if (handled) return;
        }
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        Node* n = *it;
        if (!n->interactivity) continue;
        for (auto& l : n->interactivity->key_down) {
            if (l.phase != DispatchPhase::Bubble) continue;
            l.fn(e, *this, app_);
            if (propagation_stopped_) return;
        }
    }
    const Keystroke& k = e.keystroke;
    // Ctrl with Alt is AltGr on Windows keyboards, which types characters.
    bool shortcut = (k.modifiers.control && !k.modifiers.alt) || k.modifiers.platform;
    if (k.key_char.empty() || shortcut || is_control_text(k.key_char)) return;
    // Asking may move the focus, and with it the handler.
    if (ime_.handler() && ime_.handler()->accepts_text_input(*this, app_) && ime_.handler())
        ime_.handler()->replace_text_in_range(std::nullopt, k.key_char, *this, app_);
}

// The cursor of the topmost hovered element that sets one (its hover look included), unless the
// pointer is over the edge that resizes the window.
void Window::update_cursor() {
    CursorStyle cursor = CursorStyle::Arrow;
    for (const Node* n : frame_.hovered_from_top()) {
        std::optional<CursorStyle> c = n->style.cursor;
        if (n->interactivity && n->interactivity->hover_look) {
            Style looked = n->style;
            n->interactivity->hover_look->apply_to(looked);
            c = looked.cursor;
        }
        if (c) {
            cursor = *c;
            break;
        }
    }
    if (std::optional<ResizeEdge> edge = resize_edge_at(pointer_.position)) {
        bool horizontal = *edge == ResizeEdge::Left || *edge == ResizeEdge::Right;
        bool vertical = *edge == ResizeEdge::Top || *edge == ResizeEdge::Bottom;
        if (horizontal) cursor = CursorStyle::ResizeLeftRight;
        else if (vertical) cursor = CursorStyle::ResizeUpDown;
    }
    if (cursor != pointer_.cursor) {
        pointer_.cursor = cursor;
        if (platform_) platform_->set_cursor(cursor);
    }
}

}  // namespace gui
