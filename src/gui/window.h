// A window: its root view, the frame pipeline (build, lay out, prepaint, paint) run only when
// something changed, the phase contexts of custom elements, and the input dispatch of the frame. The
// frame it keeps, the pointer, the scroll offsets and the input method's bridge are types of their
// own (frame_tree.h, pointer_state.h, scroll_memory.h, ime_bridge.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/app.h"
#include "gui/damage.h"
#include "gui/element.h"
#include "gui/frame_tree.h"
#include "gui/ime_bridge.h"
#include "gui/input.h"
#include "gui/platform.h"
#include "gui/pointer_state.h"
#include "gui/scene.h"
#include "gui/scroll_memory.h"
#include "gui/text.h"

namespace gui {

inline constexpr float default_rem_size = 16;
// How close to the window's edge a press resizes the window instead of reaching the elements.
inline constexpr float resize_border = 5;
// The px a wheel notch scrolls.
inline constexpr float wheel_notch = 48;
// How far the pointer moves with the left button held, across or down, before a press on the drag
// area moves the window where the move waits for a drag (Windows' own drag rectangle).
inline constexpr float window_move_distance = 4;

class Window final : private PlatformWindowEvents {
public:
    Window(App& app, std::uint64_t id);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    core::Status open(const WindowOptions& options, std::function<AnyView(Window&, App&)> build_root_view);

    WindowHandle handle() const;
    App& app() { return app_; }

    // Size and text
    Size viewport_size() const;
    float rem_size() const { return rem_size_; }
    void set_rem_size(float px) { rem_size_ = px; }
    // The text style inherited from the enclosing containers of the element being laid out or painted.
    const TextStyle& text_style() const { return *current_text_style_; }
    float line_height() const { return current_text_style_->line_height; }
    Point mouse_position() const { return pointer_.position; }
    bool is_window_active() const { return active_; }

    // The platform window
    void minimize();
    // Closes the window after the current update; the app's window-closed hook then runs.
    void remove_window();
    void activate_window();
    void start_window_move();
    void show_character_palette();
    // The system's handle of the window and its kind (None where there is no system window).
    NativeWindowHandle native_handle() const { return platform_ ? platform_->native_handle() : NativeWindowHandle{}; }
    // Asks for a new frame.
    void refresh();
    bool needs_frame() const { return dirty_; }

    // Focus
    void focus(const FocusHandle& handle);
    void blur();
    std::uint64_t focused_id() const { return focused_; }
    bool is_focused(const FocusHandle& handle) const { return handle && handle.id() == focused_; }

    // Dispatch control for listeners
    void stop_propagation() { propagation_stopped_ = true; }
    void prevent_default() { default_prevented_ = true; }
    bool default_prevented() const { return default_prevented_; }

    // Builds, lays out and paints a frame and shows what it changed; does nothing when nothing changed
    // unless forced, and a forced frame is shown whole.
    void draw(bool force = false);
    const Scene& scene() const { return scene_; }
    Node* root_node() const { return frame_.root(); }
    // The first element of the rendered frame with this id, in paint order.
    Node* find(const ElementId& id) const { return frame_.find(id); }
    // The elements of the rendered frame in paint order, deferred overlays last.
    const std::vector<Node*>& painted_nodes() const { return frame_.paint_order(); }
    bool is_hovered(const Node& node) const { return frame_.is_hovered(node); }
    bool is_pressed(const Node& node) const { return pointer_.is_pressed(node); }
    CursorStyle cursor() const { return pointer_.cursor; }

    // Input as the platform delivers it; deferred when an update is running.
    void dispatch(const InputEvent& event);
    InputHandler* focused_input_handler() const { return ime_.handler(); }
    PlatformInputHandler& platform_input_handler() { return ime_; }

    Point scroll_offset_of(const Node& node) const { return scroll_.offset_of(node.key); }
    // The id chains ("list/row-2") that more than one element of the last frame had; debug builds
    // also say so on stderr, once per chain.
    const std::vector<std::string>& duplicate_ids() const { return frame_.duplicate_ids(); }
    PlatformWindow* platform_window() const { return platform_.get(); }

    // Framework internals: the phase contexts, the app's window list and WindowHandle::update.
    void set_current_text_style(const TextStyle* style) { current_text_style_ = style ? style : &base_text_style_; }
    void register_input_handler(const FocusHandle& focus, std::unique_ptr<InputHandler> handler);
    void mark_closed() { close_requested_ = true; }
    bool close_requested() const { return close_requested_; }

private:
    friend class WindowHandle;  // holds the lease while its update runs

    // PlatformWindowEvents
    void on_frame_request() override;
    void on_resize(Size size, float scale_factor) override;
    void on_redraw_needed() override;
    void on_input(const InputEvent& event) override;
    void on_active_changed(bool active) override;
    void on_close_request() override;
    PlatformInputHandler* input_handler() override { return &ime_; }

    // Frame pipeline
    void lay_out_frame(Size viewport);
    void build_tree();
    void expand(Node& node, Node* parent, std::uint64_t key, std::uint64_t id_scope, const TextStyle& inherited);
    void place(Node& node, Point parent_origin, Point parent_scroll, Bounds clip);
    Point place_list(Node& list);
    float build_list_rows(Node& list, std::size_t first, std::size_t last, float gap, float pitch);
    void prepaint_frame();
    void prepaint(Node& node, bool in_overlay);
    void prepaint_node(Node& node);
    void paint(Node& node, bool in_overlay);
    void paint_node(Node& node);
    const Style& paint_looks(Node& node);
    void paint_box(const Node& node, const Style& s, const Corners<float>& radii);
    bool push_clip(const Node& node, const Style& s, const Corners<float>& radii);
    void paint_content(Node& node, const Style& s, bool in_view, const Corners<float>& radii);
    void paint_lines(Node& node, const Bounds& inner);
    void paint_custom(Node& node, bool in_view);
    void show_frame(Size viewport);
    void update_cursor();
    void refresh_ime_snapshot();

    // Dispatch
    void dispatch_now(const InputEvent& event);
    void dispatch_mouse_down(const MouseDownEvent& e);
    void dispatch_mouse_up(const MouseUpEvent& e);
    void dispatch_mouse_move(const MouseMoveEvent& e);
    void dispatch_scroll(const ScrollWheelEvent& e);
    void dispatch_key_down(const KeyDownEvent& e);
    void dispatch_ime(const InputEvent& e);
    void hover_at(Point position);
    std::vector<Node*> focus_path() const;
    ListenerInfo info_for(const Node& node, DispatchPhase phase) const;
    // Runs the `listeners` of every node in paint order (the capture pass), then in reverse order (the
    // bubble pass) with `after_bubble(node)` after each node's own, until a listener stops propagation.
    template <typename Event, typename AfterBubble>
    void dispatch_two_phase(const std::vector<Node*>& nodes, std::vector<MouseHandler<Event>> Interactivity::*listeners,
                            const Event& e, AfterBubble after_bubble);
    std::optional<ResizeEdge> resize_edge_at(Point p) const;

    App& app_;
    std::uint64_t id_;
    std::unique_ptr<PlatformWindow> platform_;
    AnyView root_view_;
    float rem_size_ = default_rem_size;
    TextStyle base_text_style_;
    const TextStyle* current_text_style_ = &base_text_style_;
    bool dirty_ = true;
    bool active_ = false;
    bool close_requested_ = false;
    bool drawing_ = false;
    bool leased_ = false;  // a WindowHandle::update is running
    bool another_pass_ = false;  // a uniform list learnt its row pitch: the frame is built again

    FrameTree frame_;  // the rendered frame, kept for dispatch until the next one
    Scene scene_;
    DamageTracker damage_;
    bool repaint_all_ = true;  // the next frame is shown whole
    ScrollMemory scroll_;
    PointerState pointer_;
    ImeBridge ime_;
    std::uint64_t focused_ = 0;
    bool propagation_stopped_ = false;
    bool default_prevented_ = false;
};

// What every phase of a custom element may read: the window, the app, the inherited text style and
// the rem size. Each phase has a context type of its own on top of it, so that a paint-only call
// made during layout does not compile.
class PhaseContext {
public:
    Window& window() { return window_; }
    App& app() { return app_; }
    const TextStyle& text_style() const { return window_.text_style(); }
    float rem_size() const { return window_.rem_size(); }
    float line_height() const { return window_.line_height(); }

protected:
    PhaseContext(Window& window, App& app) : window_(window), app_(app) {}
    ~PhaseContext() = default;
    // Layout and prepaint measure and shape text; paint only draws what prepaint shaped.
    TextSystem& text_system() { return app_.text_system(); }

    Window& window_;
    App& app_;
};

// The context of a custom element's request_layout: it can read, not paint.
class RequestLayoutContext : public PhaseContext {
public:
    RequestLayoutContext(Window& window, App& app) : PhaseContext(window, app) {}
    using PhaseContext::text_system;
};

// The context of prepaint: reads and shapes text, still no painting.
class PrepaintContext : public PhaseContext {
public:
    PrepaintContext(Window& window, App& app) : PhaseContext(window, app) {}
    using PhaseContext::text_system;
    ShapedLine shape_line(std::string_view text, float font_size, std::span<const TextRun> runs) {
        return app_.text_system().shape_line(text, font_size, runs);
    }
};

// The context of paint: quads and shaped lines are painted in the order they are issued.
class PaintContext : public PhaseContext {
public:
    PaintContext(Window& window, App& app, Scene& scene) : PhaseContext(window, app), scene_(scene) {}

    void paint_quad(const QuadPrimitive& quad) { scene_.primitives.emplace_back(quad); }
    void fill(Bounds bounds, Hsla color) { paint_quad({bounds, Fill(color), {}, {}, {}}); }
    void paint_line(Point origin, float line_height, const ShapedLine& line) {
        scene_.primitives.emplace_back(TextPrimitive{origin, line_height, line});
    }
    void paint_image(const ImagePrimitive& image) { scene_.primitives.emplace_back(image); }
    void paint_svg(const SvgPrimitive& svg) { scene_.primitives.emplace_back(svg); }
    // Hands the window the text input handler of the field that tracks `focus`; the window keeps it
    // only while that handle is the focused one.
    void handle_input(const FocusHandle& focus, std::unique_ptr<InputHandler> handler) {
        window_.register_input_handler(focus, std::move(handler));
    }

private:
    Scene& scene_;
};

}  // namespace gui
