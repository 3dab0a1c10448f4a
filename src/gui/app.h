// The application and its entities: counted and weak handles, the exclusive update lease, and the
// effect queue (notify, observe, subscribe/emit, defer) that is delivered after the outermost update.
#pragma once

#include <any>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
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

// An observer or event subscription. Dropping it removes the callback; `detach` keeps it for as long
// as both entities live.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::AppState> app, std::uint64_t id) : app_(std::move(app)), id_(id) {}
    Subscription(Subscription&& o) noexcept : app_(std::move(o.app_)), id_(std::exchange(o.id_, 0)) {}
    Subscription& operator=(Subscription&& o) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();
    void detach() { id_ = 0; }

private:
    void remove();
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

// A counted handle: the entity lives while one exists.
template <typename T>
class Entity {
public:
    Entity(std::weak_ptr<detail::AppState> app, EntityId id) : app_(std::move(app)), id_(id) {}
    Entity(const Entity& o) : app_(o.app_), id_(o.id_) { retain(); }
    Entity(Entity&& o) noexcept : app_(std::move(o.app_)), id_(std::exchange(o.id_, 0)) {}
    Entity& operator=(const Entity& o) {
        if (this != &o) {
            Entity copy(o);
            swap(copy);
        }
        return *this;
    }
    Entity& operator=(Entity&& o) noexcept {
        if (this != &o) {
            Entity moved(std::move(o));
            swap(moved);
        }
        return *this;
    }
    ~Entity() {
        if (id_ == 0) return;
        if (auto s = app_.lock()) detail::release(*s, id_);
    }

    EntityId entity_id() const { return id_; }
    WeakEntity<T> downgrade() const { return WeakEntity<T>(app_, id_); }

    // Runs `fn(T&, Context<T>&)` with the entity leased exclusively; effects it queues are delivered
    // when the outermost update ends. Updating an entity that is being updated stops the program.
    template <typename F>
    decltype(auto) update(App& app, F&& fn) const {
        T& value = app.lease<T>(id_);
        app.begin_update();
        struct Guard {
            App& app;
            EntityId id;
            ~Guard() {
                app.end_lease(id);
                app.end_update();
            }
        } guard{app, id_};
        Context<T> cx(app, downgrade());
        return std::forward<F>(fn)(value, cx);
    }

    // Reads the entity; it must not be updated meanwhile.
    template <typename F>
    decltype(auto) read(App& app, F&& fn) const {
        T& value = app.lease<T>(id_);
        struct Guard {
            App& app;
            EntityId id;
            ~Guard() { app.end_lease(id); }
        } guard{app, id_};
        return std::forward<F>(fn)(static_cast<const T&>(value), app);
    }

    friend bool operator==(const Entity& a, const Entity& b) { return a.id_ == b.id_; }

private:
    void retain() {
        if (id_ == 0) return;
        if (auto s = app_.lock()) detail::retain(*s, id_);
    }
    void swap(Entity& o) noexcept {
        std::swap(app_, o.app_);
        std::swap(id_, o.id_);
    }
    std::weak_ptr<detail::AppState> app_;
    EntityId id_ = 0;
};

// A weak handle: upgrading it fails with "entity released" once the entity is gone.
template <typename T>
class WeakEntity {
public:
    WeakEntity() = default;
    WeakEntity(std::weak_ptr<detail::AppState> app, EntityId id) : app_(std::move(app)), id_(id) {}

    EntityId entity_id() const { return id_; }

    core::Result<Entity<T>> upgrade() const {
        auto s = app_.lock();
        if (!s || id_ == 0 || !detail::is_alive(*s, id_)) return core::fail(std::string(entity_released_text));
        detail::retain(*s, id_);
        return Entity<T>(app_, id_);
    }

    // Upgrades, runs the update and lets the counted handle go; fails with "entity released".
    template <typename F>
    auto update(App& app, F&& fn) const
        -> core::Result<std::invoke_result_t<F, T&, Context<T>&>> {
        auto strong = upgrade();
        if (!strong) return std::unexpected(strong.error());
        using R = std::invoke_result_t<F, T&, Context<T>&>;
        if constexpr (std::is_void_v<R>) {
            strong->update(app, std::forward<F>(fn));
            return {};
        } else {
            return strong->update(app, std::forward<F>(fn));
        }
    }

    friend bool operator==(const WeakEntity& a, const WeakEntity& b) { return a.id_ == b.id_; }

private:
    std::weak_ptr<detail::AppState> app_;
    EntityId id_ = 0;
};

// What an entity's update (and its build function) may do to the app on the entity's behalf.
template <typename T>
class Context {
public:
    Context(App& app, WeakEntity<T> self) : app_(app), self_(std::move(self)) {}

    App& app() { return app_; }
    operator App&() { return app_; }
    EntityId entity_id() const { return self_.entity_id(); }
    WeakEntity<T> weak_entity() const { return self_; }
    Entity<T> entity() const {
        auto strong = self_.upgrade();
        if (!strong) fatal("the entity of a running update is gone");
        return std::move(*strong);
    }

    // Marks the entity changed: its windows redraw and its observers run after the outermost update.
    void notify() { app_.notify(self_.entity_id()); }

    template <typename E>
    void emit(E event) {
        app_.emit_event(self_.entity_id(), std::type_index(typeid(E)),
                        std::make_shared<const E>(std::move(event)));
    }

    // `fn(T&, const Entity<U>&, Context<T>&)` after each notify of `other`, while both live.
    template <typename U, typename F>
    Subscription observe(const Entity<U>& other, F fn) {
        WeakEntity<T> self = self_;
        WeakEntity<U> observed = other.downgrade();
        auto id = app_.add_observer(other.entity_id(), self_.entity_id(),
                                    [self, observed, fn = std::move(fn)](App& app) mutable {
                                        auto o = observed.upgrade();
                                        if (!o) return false;
                                        auto me = self.upgrade();
                                        if (!me) return false;
                                        me->update(app, [&](T& t, Context<T>& cx) { fn(t, *o, cx); });
                                        return true;
                                    });
        return Subscription(app_.weak_state(), id);
    }

    // `fn(T&, const Entity<U>&, const E&, Context<T>&)` for each event E that `emitter` emits.
    template <typename E, typename U, typename F>
    Subscription subscribe(const Entity<U>& emitter, F fn) {
        WeakEntity<T> self = self_;
        WeakEntity<U> source = emitter.downgrade();
        auto id = app_.add_subscriber(emitter.entity_id(), self_.entity_id(), std::type_index(typeid(E)),
                                      [self, source, fn = std::move(fn)](App& app, const void* event) mutable {
                                          auto s = source.upgrade();
                                          if (!s) return false;
                                          auto me = self.upgrade();
                                          if (!me) return false;
                                          me->update(app, [&](T& t, Context<T>& cx) {
                                              fn(t, *s, *static_cast<const E*>(event), cx);
                                          });
                                          return true;
                                      });
        return Subscription(app_.weak_state(), id);
    }

    void defer(std::function<void(App&)> fn) { app_.defer(std::move(fn)); }

    // An element listener bound to this entity by its weak handle: the event runs `fn` inside an
    // update; once the entity is gone the event is dropped ("entity released"). `fn` takes what it
    // needs: `(T&, Context<T>&)`, `(T&, const E&, Context<T>&)` or `(T&, const E&, Window&, Context<T>&)`.
    template <typename F>
    auto listener(F fn) const {
        WeakEntity<T> weak = self_;
        return [weak, fn = std::move(fn)](const auto& event, Window& window, App& app) mutable {
            using E = std::remove_cvref_t<decltype(event)>;
            // A generic body, so that the branches not taken are never instantiated (clang does
            // instantiate them in a plain lambda nested in a generic one).
            (void)weak.update(app, [&](T& t, auto& cx) {
                if constexpr (std::is_invocable_v<F&, T&, const E&, Window&, Context<T>&>) fn(t, event, window, cx);
                else if constexpr (std::is_invocable_v<F&, T&, const E&, Context<T>&>) fn(t, event, cx);
                else fn(t, cx);
            });
        };
    }

    // Runs `tick(T&, Context<T>&)` every `period` until the entity or the app is gone.
    template <typename F>
    Task spawn_timer_loop(Duration period, F tick) {
        WeakEntity<T> self = self_;
        return app_.spawn_loop(period, [self, tick = std::move(tick)](App& app) mutable {
            return self.update(app, [&](T& t, Context<T>& cx) { tick(t, cx); }).has_value();
        });
    }

    template <typename U, typename Build>
    Entity<U> new_entity(Build&& build) {
        return app_.new_entity<U>(std::forward<Build>(build));
    }
    FocusHandle focus_handle() { return app_.focus_handle(); }

private:
    App& app_;
    WeakEntity<T> self_;
};

template <typename T>
T& App::lease(EntityId id) {
    auto* box = dynamic_cast<detail::EntityBox<T>*>(lease_box(id));
    if (!box) fatal("entity has another type");
    return box->value;
}

template <typename T, typename Build>
Entity<T> App::new_entity(Build&& build) {
    EntityId id = reserve_entity();
    Entity<T> handle(weak_state(), id);
    begin_update();
    {
        Context<T> cx(*this, handle.downgrade());
        auto box = std::make_unique<detail::EntityBox<T>>(std::forward<Build>(build)(cx));
        store_entity(id, std::move(box));
    }
    end_update();
    return handle;
}

}  // namespace gui
