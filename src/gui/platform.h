// The seam between the framework and what runs it: the Qt backend (src/gui/qt/) or the headless test
// platform. Views and entities never see this; the app and its windows talk to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/channel.h"
#include "core/error.h"
#include "gui/app.h"
#include "gui/assets.h"
#include "gui/geometry.h"
#include "gui/input.h"
#include "gui/style.h"

namespace gui {

class Scene;
class PlatformTextSystem;

// The system's handle of a window, with the kind of system it belongs to: an HWND only where the
// kind says Win32.
enum class NativeWindowKind : unsigned char { None, Win32, X11, Wayland, Other };
struct NativeWindowHandle {
    NativeWindowKind kind = NativeWindowKind::None;
    std::uintptr_t value = 0;
    friend bool operator==(const NativeWindowHandle&, const NativeWindowHandle&) = default;
};

enum class ResizeEdge : unsigned char { Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };

// When a press on the window's drag area hands the window to the system's move: at the press, as a
// title bar does on Windows, or once the pointer has moved with the button held, where the system
// would take a short tap for the start of a move that follows the pointer until the next click (X11
// window managers).
enum class WindowMoveStart : unsigned char { Press, Drag };

// What a platform window reports to its framework window. Calls arrive on the UI thread.
class PlatformWindowEvents {
public:
    virtual ~PlatformWindowEvents() = default;
    // The platform asks for a frame (exposure, resize, or a frame requested earlier).
    virtual void on_frame_request() = 0;
    virtual void on_resize(Size size, float scale_factor) = 0;
    // Something the platform prepared for the last frame (a decoded image) is ready: draw again.
    virtual void on_redraw_needed() = 0;
    virtual void on_input(const InputEvent& event) = 0;
    virtual void on_active_changed(bool active) = 0;
    // The user asked the system to close the window.
    virtual void on_close_request() = 0;
    // The platform's input method (IME) speaks to the focused field through this handler.
    virtual PlatformInputHandler* input_handler() = 0;
};

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    virtual Size content_size() const = 0;
    virtual float scale_factor() const = 0;
    virtual void request_frame() = 0;
    // Shows a painted scene.
    virtual void present(const Scene& scene) = 0;
    virtual void set_cursor(CursorStyle cursor) = 0;
    virtual void minimize() = 0;
    virtual void activate() = 0;
    // Takes the window off the screen; it is destroyed a moment later.
    virtual void hide() = 0;
    virtual bool start_system_move() = 0;
    virtual WindowMoveStart window_move_start() const = 0;
    virtual bool start_system_resize(ResizeEdge edge) = 0;
    virtual bool is_maximized() const = 0;
    // The input method's state changed (focus, caret, composition); the platform asks again.
    virtual void invalidate_input_method() = 0;
    virtual void show_character_palette() = 0;
    // The system's handle of the window, for dialogs the window owns.
    virtual NativeWindowHandle native_handle() const = 0;
};

struct WindowOptions {
    Bounds bounds{{0, 0}, {1024, 768}};
    std::optional<Size> minimum_size;
    bool titlebar = false;  // no system title bar: the window draws its own
    bool focus = true;
    bool show = true;
};

class Platform {
public:
    virtual ~Platform() = default;
    // The app's asset source, for the SVG icons windows draw; it outlives the platform's windows.
    virtual void set_assets(const AssetSource*) {}
    virtual void run(std::function<void()> on_ready) = 0;
    virtual void quit() = 0;
    virtual void activate(bool ignoring_other_apps) = 0;
    virtual Clock::time_point now() const = 0;
    // Runs `fn` on the UI thread at or after `deadline`.
    virtual std::uint64_t schedule(Clock::time_point deadline, std::function<void()> fn) = 0;
    virtual void cancel(std::uint64_t timer) = 0;
    virtual core::Result<std::unique_ptr<PlatformWindow>> open_window(const WindowOptions& options,
                                                                      PlatformWindowEvents& events) = 0;
    virtual std::optional<Bounds> primary_display() const = 0;
    virtual std::unique_ptr<PlatformTextSystem> create_text_system() = 0;
    virtual void write_to_clipboard(const std::string& text) = 0;
    virtual std::optional<std::string> read_from_clipboard() = 0;
    // Opens the prompt without blocking; the answer goes to `answer` later, or the sender is dropped.
    virtual void prompt_for_paths(const PathPromptOptions& options, core::Sender<PathPromptAnswer> answer) = 0;
    // The same for the colour dialog.
    virtual void prompt_for_color(const ColorPromptOptions& options, core::Sender<ColorPromptAnswer> answer) = 0;
};

}  // namespace gui
