// The window: opening it, its platform window, focus, and what the platform reports to it. The
// frame pipeline is in window_frame.cpp and window_paint.cpp, input dispatch in window_dispatch.cpp
// and the input method's side in window_ime.cpp.
#include "gui/window.h"

#include <algorithm>
#include <cmath>

namespace gui {

Window::Window(App& app, std::uint64_t id) : app_(app), id_(id) {
    base_text_style_.font_size = rem_size_;
    base_text_style_.line_height = std::round(rem_size_ * base_text_style_.line_height_factor);
}

Window::~Window() = default;

core::Status Window::open(const WindowOptions& options, std::function<AnyView(Window&, App&)> build_root_view) {
    auto platform = app_.platform().open_window(options, *this);
    if (!platform) return std::unexpected(platform.error());
    platform_ = std::move(*platform);
    root_view_ = build_root_view(*this, app_);
    active_ = options.focus;
    refresh();
    return {};
}

WindowHandle Window::handle() const { return WindowHandle(app_.weak_state(), id_); }

Size Window::viewport_size() const { return platform_ ? platform_->content_size() : Size{}; }

void Window::minimize() {
    if (platform_) platform_->minimize();
}

void Window::remove_window() {
    if (close_requested_) return;
    close_requested_ = true;
    auto id = id_;
    app_.defer([id](App& app) {
        app.close_window(id);
    });
}

void Window::activate_window() {
    if (platform_) platform_->activate();
}

void Window::start_window_move() {
    if (platform_) platform_->start_system_move();
}

void Window::show_character_palette() {
    if (platform_) platform_->show_character_palette();
}

void Window::refresh() {
    dirty_ = true;
    if (platform_) platform_->request_frame();
}

void Window::focus(const FocusHandle& handle) {
    if (focused_ == handle.id()) return;
    focused_ = handle.id();
    ime_.retire(drawing_);
    refresh();
    if (platform_) platform_->invalidate_input_method();
}

void Window::blur() {
    if (focused_ == 0) return;
    focused_ = 0;
    ime_.retire(drawing_);
    refresh();
    if (platform_) platform_->invalidate_input_method();
}

void Window::register_input_handler(const FocusHandle& focus, std::unique_ptr<InputHandler> handler) {
    if (focus && focus.id() == focused_) ime_.offer(std::move(handler));
}

// ---- Platform events ----

void Window::on_frame_request() {
    if (app_.is_updating()) {
        auto id = id_;
        app_.defer([id](App& app) {
            if (Window* w = app.window_by_id(id)) w->draw();
        });
        return;
    }
    draw();
}

void Window::on_resize(Size, float) {
    repaint_all_ = true;
    refresh();
}

// An image the last frame could not draw yet has arrived: where it goes, nothing of the scene changed.
void Window::on_redraw_needed() {
    repaint_all_ = true;
    refresh();
}

void Window::on_active_changed(bool active) {
    if (active_ == active) return;
    active_ = active;
    refresh();
}

void Window::on_close_request() { remove_window(); }

void Window::on_input(const InputEvent& event) { dispatch(event); }

}  // namespace gui
