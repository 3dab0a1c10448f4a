// The application: entity storage with the exclusive update lease, the effect queue (notify,
// observe, subscribe/emit, defer) delivered after the outermost update, foreground tasks, windows and
// the platform's services. The handles of entities and the context of an update are in entity.h,
// which this header includes at its end.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "gui/color.h"
#include "gui/geometry.h"

namespace gui {

class App;
class Window;
class Platform;
class TextSystem;
class AssetSource;
struct AnyView;
struct WindowOptions;
struct KeyBinding;
template <typename T>
class Entity;
template <typename T>
class WeakEntity;
template <typename T>
class Context;

using EntityId = std::uint64_t;
using Clock = std::chrono::steady_clock;
using Duration = std::chrono::steady_clock::duration;

// Stops the program with a message: the framework's answer to programming errors.
using core::fatal;

// The text of the error a weak handle answers once its entity is gone.
inline constexpr std::string_view entity_released_text = "entity released";

namespace detail {

struct EntityBase {
    virtual ~EntityBase() = default;
};

template <typename T>
struct EntityBox final : EntityBase {
    template <typename... A>
    explicit EntityBox(A&&... a) : value(std::forward<A>(a)...) {}
    T value;
};

struct AppState;
void retain(AppState& state, EntityId id);
void release(AppState& state, EntityId id);
bool is_alive(const AppState& state, EntityId id);

struct FocusToken {
    std::uint64_t id;
};

}  // namespace detail

// A foreground task (a timer or a loop on the UI thread). Dropping the task cancels it; `detach`
// lets it run until it ends by itself.
class Task {
public:
    Task() = default;
    Task(std::weak_ptr<detail::AppState> app, std::uint64_t id) : app_(std::move(app)), id_(id) {}
    Task(Task&& o) noexcept : app_(std::move(o.app_)), id_(std::exchange(o.id_, 0)) {}
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();
    void detach() { id_ = 0; }
    void cancel();

private:
    std::weak_ptr<detail::AppState> app_;
    std::uint64_t id_ = 0;
};

// The identity a focusable element tracks; two handles are equal when they are the same handle.
class FocusHandle {
public:
    FocusHandle() = default;
    explicit FocusHandle(std::shared_ptr<const detail::FocusToken> token) : token_(std::move(token)) {}
    std::uint64_t id() const { return token_ ? token_->id : 0; }
    bool is_focused(const Window& window) const;
    explicit operator bool() const { return token_ != nullptr; }
    friend bool operator==(const FocusHandle& a, const FocusHandle& b) { return a.id() == b.id(); }

private:
    std::shared_ptr<const detail::FocusToken> token_;
};

// A window as the app sees it; its operations run as updates of the window.
class WindowHandle {
public:
    WindowHandle() = default;
    WindowHandle(std::weak_ptr<detail::AppState> app, std::uint64_t id) : app_(std::move(app)), id_(id) {}
    std::uint64_t window_id() const { return id_; }
    // Runs `fn(Window&, App&)`; fails when the window is gone or already being updated.
    core::Status update(App& app, const std::function<void(Window&, App&)>& fn) const;
    friend bool operator==(const WindowHandle& a, const WindowHandle& b) { return a.id_ == b.id_; }

private:
    std::weak_ptr<detail::AppState> app_;
    std::uint64_t id_ = 0;
};

// The answer of the open-file prompt: the chosen paths (possibly none), nothing when cancelled, or
// the prompt's failure. No answer at all shows as the receiver's Disconnected.
using PathPromptAnswer = core::Result<std::optional<std::vector<std::filesystem::path>>>;

struct PathPromptOptions {
    bool files = true;
    bool directories = false;
    bool multiple = false;
    std::string prompt;
};

// The colour dialog's custom colours, the row of user-kept swatches beside its palette: 0x00RRGGBB
// each, the top byte ignored.
inline constexpr std::size_t custom_color_count = 16;
using CustomColors = std::array<std::uint32_t, custom_color_count>;

// How the colour dialog closed: the chosen colour, or nothing when cancelled, and either way the
// custom colours as the user left them (a cancel does not undo the swatches they added).
struct ColorChoice {
    std::optional<Hsla> color;
    CustomColors custom_colors{};
    friend bool operator==(const ColorChoice&, const ColorChoice&) = default;
};

// The answer of the colour prompt: how it closed, or the prompt's failure. No answer at all shows
// as the receiver's Disconnected.
using ColorPromptAnswer = core::Result<ColorChoice>;

struct ColorPromptOptions {
    std::optional<Hsla> initial;  // the colour the dialog starts from
    std::string prompt;           // the dialog's title; empty leaves the platform's own
    bool alpha = false;           // whether the user may choose an alpha below 1
    // The custom colours to offer; absent offers the ones the platform's dialog last had.
    std::optional<CustomColors> custom_colors;
};

class App {
public:
    explicit App(std::unique_ptr<Platform> platform, std::shared_ptr<const AssetSource> assets = nullptr);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    // Runs the platform's event loop; `on_launch` runs once the platform is ready.
    void run(std::function<void(App&)> on_launch);
    void quit();
    // Brings the application to the front.
    void activate(bool ignoring_other_apps);

    template <typename T, typename Build>
    Entity<T> new_entity(Build&& build);

    // Effects
    void defer(std::function<void(App&)> fn);
    void notify(EntityId id);
    bool is_updating() const;

    // Time and foreground tasks
    Clock::time_point now() const;
    // Runs `fn` once after `delay`.
    Task spawn_after(Duration delay, std::function<void(App&)> fn);
    // Runs `tick` every `period` (measured from the end of the previous tick) until it answers false.
    Task spawn_loop(Duration period, std::function<bool(App&)> tick);

    // Windows
    core::Result<WindowHandle> open_window(const WindowOptions& options,
                                           std::function<AnyView(Window&, App&)> build_root_view);
    std::vector<WindowHandle> windows() const;
    void on_window_closed(std::function<void(App&)> hook);
    std::optional<Bounds> primary_display() const;
    // Bounds of `size` centred on the primary display, or at the origin when there is no display.
    Bounds centered_on_primary_display(Size size) const;

    // Input and services
    FocusHandle focus_handle();
    void bind_keys(std::vector<KeyBinding> bindings);
    const std::vector<KeyBinding>& key_bindings() const;
    void write_to_clipboard(std::string text);
    // The clipboard's plain text; nothing when it holds no text (an empty text is a text).
    std::optional<std::string> read_from_clipboard();
    core::Receiver<PathPromptAnswer> prompt_for_paths(PathPromptOptions options);
    // Opens the colour dialog without blocking; the answer arrives on the receiver later.
    core::Receiver<ColorPromptAnswer> prompt_for_color(ColorPromptOptions options);

    TextSystem& text_system();
    const AssetSource* assets() const;
    Platform& platform();

    // Internals used by the handle templates.
    template <typename T>
    T& lease(EntityId id);
    void end_lease(EntityId id);
    void begin_update();
    void end_update();
    std::weak_ptr<detail::AppState> weak_state() const;
    EntityId reserve_entity();
    void store_entity(EntityId id, std::unique_ptr<detail::EntityBase> box);
    std::uint64_t add_observer(EntityId observed, EntityId owner, std::function<bool(App&)> fn);
    std::uint64_t add_subscriber(EntityId emitter, EntityId owner, std::type_index type,
                                 std::function<bool(App&, const void*)> fn);
    void emit_event(EntityId emitter, std::type_index type, std::shared_ptr<const void> event);
    Window* window_by_id(std::uint64_t id);
    // Removes the window at once and runs the window-closed hook; `Window::remove_window` defers this.
    void close_window(std::uint64_t id);

private:
    detail::EntityBase* lease_box(EntityId id);
    std::shared_ptr<detail::AppState> state_;
};

}  // namespace gui

// The handles users take from the app; entity.h needs the App defined above.
#include "gui/entity.h"
