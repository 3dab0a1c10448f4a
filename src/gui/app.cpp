// The application: entity storage and counting, update leases, the effect queue, foreground tasks,
// windows and the services the platform provides.
#include "gui/app.h"

#include <algorithm>

#include "gui/assets.h"
#include "gui/platform.h"
#include "gui/text.h"
#include "gui/window.h"

namespace gui {

namespace detail {

// Holds one entity's place in the table. `box` is null between reserve_entity and store_entity. A
// slot whose `strong` falls to 0 while `leased` is set stays in the table with `release_pending`
// set, and end_lease frees it.
struct Slot {
    std::unique_ptr<EntityBase> box;
    std::size_t strong = 0;
    bool leased = false;
    bool release_pending = false;
};

// `fn` answers false to have its entry removed. The entry also goes when its Subscription is
// removed or when the observed entity or `owner` is freed.
struct Observer {
    std::uint64_t id;
    EntityId owner;
    std::function<bool(App&)> fn;
};

struct Subscriber {
    std::uint64_t id;
    EntityId owner;
    std::type_index type;
    std::function<bool(App&, const void*)> fn;
};

struct NotifyEffect {
    EntityId id;
};
struct EmitEffect {
    EntityId id;
    std::type_index type;
    // Shared ownership keeps the event alive until delivery. The type is erased, so `type` must
    // match a subscriber's before the raw pointer is handed over.
    std::shared_ptr<const void> event;
};
struct DeferEffect {
    std::function<void(App&)> fn;
};
using Effect = std::variant<NotifyEffect, EmitEffect, DeferEffect>;

// Having an entry in `tasks` is what makes a task live: cancelling erases it, and a loop that
// finds it gone does not arm again. `timer` is 0 while the tick itself runs.
struct TaskEntry {
    std::uint64_t timer = 0;  // the platform timer currently pending
};

// App holds this strongly while tasks, subscriptions and window handles hold it weakly, so one
// that outlives the App finds nothing to lock and does nothing.
struct AppState {
    App* app = nullptr;
    std::unique_ptr<Platform> platform;
    std::shared_ptr<const AssetSource> assets;
    std::unique_ptr<TextSystem> text_system;
    std::unordered_map<EntityId, Slot> entities;
    EntityId next_entity = 1;
    // One counter serves observers, subscribers, tasks and windows, so an id never means two of
    // them. It starts at 1 because 0 marks an empty Task or Subscription.
    std::uint64_t next_id = 1;
    std::unordered_map<EntityId, std::vector<Observer>> observers;
    std::unordered_map<EntityId, std::vector<Subscriber>> subscribers;
    std::unordered_map<std::uint64_t, EntityId> subscription_emitter;
    std::deque<Effect> effects;
    int update_depth = 0;
    bool flushing = false;
    bool tearing_down = false;
    std::unordered_map<std::uint64_t, TaskEntry> tasks;
    std::vector<std::unique_ptr<Window>> windows;
    // Closed windows wait here for a moment: a window may be closed from inside its own event.
    std::vector<std::unique_ptr<Window>> closed_windows;
    std::function<void(App&)> window_closed_hook;
    std::vector<KeyBinding> bindings;
    std::uint64_t next_focus = 1;
};

// Takes the box out and erases the slot before the value is destroyed. The destructor may come
// back here through `release` and change the table, which would invalidate `it` and could find
// this entity half freed.
void free_entity(AppState& s, EntityId id) {
    auto it = s.entities.find(id);
    if (it == s.entities.end()) return;
    std::unique_ptr<EntityBase> box = std::move(it->second.box);
    s.entities.erase(it);
    // Subscriptions die with either entity.
    s.observers.erase(id);
    s.subscribers.erase(id);
    for (auto& [_, list] : s.observers) std::erase_if(list, [id](const Observer& o) { return o.owner == id; });
    for (auto& [_, list] : s.subscribers) std::erase_if(list, [id](const Subscriber& o) { return o.owner == id; });
    box.reset();  // may release further entities
}

void retain(AppState& state, EntityId id) {
    auto it = state.entities.find(id);
    if (it != state.entities.end()) ++it->second.strong;
}

// Each call must answer one earlier count, as `strong` is unsigned and would wrap below 0. At the
// last release the entity is freed at once, unless it is leased: then code is still working on the
// value, and freeing waits for end_lease or store_entity.
void release(AppState& state, EntityId id) {
    if (state.tearing_down) return;
    auto it = state.entities.find(id);
    if (it == state.entities.end()) return;
    if (--it->second.strong > 0) return;
    if (it->second.leased) {
        it->second.release_pending = true;
        return;
    }
    free_entity(state, id);
}

// A leased entity whose last handle has gone is still in the table but already counts as dead.
bool is_alive(const AppState& state, EntityId id) {
    auto it = state.entities.find(id);
    return it != state.entities.end() && it->second.strong > 0;
}

}  // namespace detail

using detail::AppState;

// The task held so far is cancelled first. The source's id becomes 0 so that its destructor does
// not cancel the task that has just moved here.
Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        cancel();
        app_ = std::move(o.app_);
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}
Task::~Task() { cancel(); }
// May be called from inside the task's own tick. The timer is 0 then, so only the entry is erased,
// and LoopTask::fire sees that and stops. After `detach` the id is 0 and this does nothing.
void Task::cancel() {
    if (id_ == 0) return;
    if (auto s = app_.lock()) {
        auto it = s->tasks.find(id_);
        if (it != s->tasks.end()) {
            if (it->second.timer) s->platform->cancel(it->second.timer);
            s->tasks.erase(it);
        }
    }
    id_ = 0;
}

Subscription& Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        remove();
        app_ = std::move(o.app_);
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

Subscription::~Subscription() { remove(); }

// Only the id is kept, not the entity it belongs to, so every list is searched. Removal works in
// the middle of a delivery too: end_update walks a copy and asks still_listed before each call.
void Subscription::remove() {
    if (id_ == 0) return;
    if (auto s = app_.lock()) {
        auto sid = id_;
        for (auto& [_, list] : s->observers) std::erase_if(list, [sid](const detail::Observer& o) { return o.id == sid; });
        for (auto& [_, list] : s->subscribers)
            std::erase_if(list, [sid](const detail::Subscriber& o) { return o.id == sid; });
    }
    id_ = 0;
}

bool FocusHandle::is_focused(const Window& window) const { return window.is_focused(*this); }

// Refuses to nest on the same window, which keeps `fn` the sole user of it. `w` stays valid even
// when `fn` closes the window, because close_window parks the object instead of destroying it.
core::Status WindowHandle::update(App& app, const std::function<void(Window&, App&)>& fn) const {
    auto s = app_.lock();
    if (!s) return core::fail("window is gone");
    Window* w = app.window_by_id(id_);
    if (!w) return core::fail("window is gone");
    if (w->leased_) return core::fail("window is being updated");
    w->leased_ = true;
    app.begin_update();
    fn(*w, app);
    // Cleared before end_update, since the effects delivered there may want to update this same
    // window.
    w->leased_ = false;
    app.end_update();
    return {};
}

App::App(std::unique_ptr<Platform> platform, std::shared_ptr<const AssetSource> assets)
    : state_(std::make_shared<AppState>()) {
    state_->app = this;
    state_->platform = std::move(platform);
    state_->assets = std::move(assets);
    // The platform gets a plain pointer, null when no source was given; ownership stays with the
    // state.
    state_->platform->set_assets(state_->assets.get());
    state_->text_system = std::make_unique<TextSystem>(state_->platform->create_text_system());
}

App::~App() {
    // Windows go first (they hold their root views), then every entity that is left.
    auto windows = std::move(state_->windows);
    windows.clear();
    state_->closed_windows.clear();
    // Pending timers are cancelled while the platform still exists, so no loop fires during the
    // rest of the teardown.
    for (auto& [id, task] : state_->tasks)
        if (task.timer) state_->platform->cancel(task.timer);
    state_->tasks.clear();
    state_->effects.clear();
    state_->observers.clear();
    state_->subscribers.clear();
    // Boxes are moved out and the table emptied before any value is destroyed, so destructors
    // never change a map that is being walked. `tearing_down` turns their releases into no-ops.
    // The loop repeats in case a destructor created new entities.
    while (!state_->entities.empty()) {
        std::vector<std::unique_ptr<detail::EntityBase>> boxes;
        for (auto& [id, slot] : state_->entities) boxes.push_back(std::move(slot.box));
        state_->entities.clear();
        state_->tearing_down = true;
        boxes.clear();
        state_->tearing_down = false;
    }
}

void App::run(std::function<void(App&)> on_launch) {
    state_->platform->run([this, on_launch = std::move(on_launch)] {
        // Wrapping the launch in an update holds back its effects until `on_launch` has returned.
        // The callback captures `this`, so the App must stay alive while the platform runs.
        begin_update();
        on_launch(*this);
        end_update();
    });
}

void App::quit() { state_->platform->quit(); }
void App::activate(bool ignoring_other_apps) { state_->platform->activate(ignoring_other_apps); }

// Gives exclusive access to the value until end_lease is called. An entity still being built is
// refused as well, because its box is null. The pointer stays good during the lease even if the
// table grows, as the box lives on the heap and `release` will not free it.
detail::EntityBase* App::lease_box(EntityId id) {
    auto it = state_->entities.find(id);
    if (it == state_->entities.end() || !it->second.box) fatal("cannot update an entity that is gone");
    if (it->second.leased) fatal("cannot update an entity that is already being updated");
    it->second.leased = true;
    return it->second.box.get();
}

void App::end_lease(EntityId id) {
    auto it = state_->entities.find(id);
    if (it == state_->entities.end()) return;
    it->second.leased = false;
    // The count is checked again because a `retain` after the pending release keeps the entity
    // alive.
    if (it->second.release_pending && it->second.strong == 0) detail::free_entity(*state_, id);
}

namespace {

template <typename Map>
bool still_listed(const Map& lists, EntityId source, std::uint64_t id) {
    auto it = lists.find(source);
    return it != lists.end() &&
           std::any_of(it->second.begin(), it->second.end(), [id](const auto& x) { return x.id == id; });
}

}  // namespace

void App::begin_update() { ++state_->update_depth; }

// Only the outermost call delivers: with depth 2 the first end leaves 1 and returns, the second
// reaches 0 and drains the queue in order. Updates made by callbacks during the drain also return
// to 0, but `flushing` sends them back, and the running loop picks up whatever they queued.
void App::end_update() {
    if (--state_->update_depth > 0 || state_->flushing) return;
    state_->flushing = true;
    while (!state_->effects.empty()) {
        // Moved out of the queue first, since callbacks may push new effects while this one is
        // being delivered.
        detail::Effect effect = std::move(state_->effects.front());
        state_->effects.pop_front();
        if (auto* n = std::get_if<detail::NotifyEffect>(&effect)) {
            // Every window is refreshed for each notify, whichever entity changed and even if
            // nobody observes it.
            for (auto& w : state_->windows) w->refresh();
            auto it = state_->observers.find(n->id);
            if (it == state_->observers.end()) continue;
            // Works on a copy because callbacks may add or drop observers. One added during this
            // delivery is not called until the next notify.
            std::vector<detail::Observer> list = it->second;
            for (auto& o : list) {
                // An earlier callback may have dropped this one, or freed either entity.
                if (!still_listed(state_->observers, n->id, o.id)) continue;
                if (!o.fn(*this)) {
                    // Looked up afresh, as the callback may have changed the map and left `it`
                    // invalid.
                    auto again = state_->observers.find(n->id);
                    if (again != state_->observers.end())
                        std::erase_if(again->second, [&](const detail::Observer& x) { return x.id == o.id; });
                }
            }
        } else if (auto* e = std::get_if<detail::EmitEffect>(&effect)) {
            auto it = state_->subscribers.find(e->id);
            if (it == state_->subscribers.end()) continue;
            std::vector<detail::Subscriber> list = it->second;
            for (auto& sub : list) {
                // Types must match exactly, which is what lets the callback treat the untyped
                // pointer as its own event type.
                if (sub.type != e->type) continue;
                if (!still_listed(state_->subscribers, e->id, sub.id)) continue;
                if (!sub.fn(*this, e->event.get())) {
                    auto again = state_->subscribers.find(e->id);
                    if (again != state_->subscribers.end())
                        std::erase_if(again->second, [&](const detail::Subscriber& x) { return x.id == sub.id; });
                }
            }
        } else if (auto* d = std::get_if<detail::DeferEffect>(&effect)) {
            d->fn(*this);
        }
    }
    state_->flushing = false;
}

bool App::is_updating() const { return state_->update_depth > 0; }

std::weak_ptr<detail::AppState> App::weak_state() const { return state_; }

// The id exists before the value does, so handles can be counted while it is being built. The
// lease keeps a release in that time from freeing the slot; store_entity must follow to end it.
EntityId App::reserve_entity() {
    EntityId id = state_->next_entity++;
    auto& slot = state_->entities[id];
    slot.strong = 1;  // the handle new_entity makes right after
    slot.leased = true;
    return id;
}

void App::store_entity(EntityId id, std::unique_ptr<detail::EntityBase> box) {
    auto it = state_->entities.find(id);
    if (it == state_->entities.end()) return;
    it->second.box = std::move(box);
    it->second.leased = false;
    // The count may have dropped to 0 during the build, when the lease held back the freeing.
    if (it->second.strong == 0) detail::free_entity(*state_, id);
}

// Inside an update `fn` waits for the outermost end_update. Outside one, the empty update here
// delivers it before this call returns.
void App::defer(std::function<void(App&)> fn) {
    state_->effects.push_back(detail::DeferEffect{std::move(fn)});
    if (!is_updating()) {
        begin_update();
        end_update();
    }
}

// Notifies are not merged: two for the same entity in one update reach its observers twice.
void App::notify(EntityId id) {
    state_->effects.push_back(detail::NotifyEffect{id});
    if (!is_updating()) {
        begin_update();
        end_update();
    }
}

void App::emit_event(EntityId emitter, std::type_index type, std::shared_ptr<const void> event) {
    state_->effects.push_back(detail::EmitEffect{emitter, type, std::move(event)});
    if (!is_updating()) {
        begin_update();
        end_update();
    }
}

// Takes effect at once, so a notify that is already queued but not yet delivered reaches the new
// observer too.
std::uint64_t App::add_observer(EntityId observed, EntityId owner, std::function<bool(App&)> fn) {
    std::uint64_t id = state_->next_id++;
    state_->observers[observed].push_back({id, owner, std::move(fn)});
    return id;
}

std::uint64_t App::add_subscriber(EntityId emitter, EntityId owner, std::type_index type,
                                  std::function<bool(App&, const void*)> fn) {
    std::uint64_t id = state_->next_id++;
    state_->subscribers[emitter].push_back({id, owner, type, std::move(fn)});
    return id;
}

Clock::time_point App::now() const { return state_->platform->now(); }

// A loop whose tick always answers false, so it ends after one run.
Task App::spawn_after(Duration delay, std::function<void(App&)> fn) {
    return spawn_loop(delay, [fn = std::move(fn)](App& app) {
        fn(app);
        return false;
    });
}

namespace {

// A foreground loop. The platform's pending timer holds the only strong reference, so a cancelled or
// finished loop, or one whose app is gone, is freed with its timer.
struct LoopTask : std::enable_shared_from_this<LoopTask> {
    std::weak_ptr<AppState> app;
    std::uint64_t id = 0;
    Duration period{};
    std::function<bool(App&)> tick;

    // The closure's `self` is the strong reference that keeps the loop alive until the timer fires
    // or is dropped. The next time counts from now: with a period of 50 ms and a tick that takes
    // 20 ms, ticks start about 70 ms apart.
    void arm(AppState& s) {
        auto self = shared_from_this();
        s.tasks[id].timer = s.platform->schedule(s.platform->now() + period, [self] { self->fire(); });
    }
    void fire() {
        auto s = app.lock();
        if (!s) return;
        auto it = s->tasks.find(id);
        if (it == s->tasks.end()) return;
        // This timer has fired, so a cancel from within the tick must not pass it to the platform
        // again.
        it->second.timer = 0;
        auto keep = shared_from_this();
        s->app->begin_update();
        bool again = tick(*s->app);
        s->app->end_update();
        // Searched again because the tick, or an effect delivered by end_update, may have
        // cancelled the task or added others. Arming without this check would bring a cancelled
        // task back, since `tasks[id]` creates a missing entry.
        auto still = s->tasks.find(id);
        if (still == s->tasks.end()) return;
        if (again) arm(*s);
        else s->tasks.erase(still);
    }
};

}  // namespace

// The first tick comes after one full period, not at once.
Task App::spawn_loop(Duration period, std::function<bool(App&)> tick) {
    auto loop = std::make_shared<LoopTask>();
    loop->app = state_;
    loop->id = state_->next_id++;
    loop->period = period;
    loop->tick = std::move(tick);
    state_->tasks[loop->id] = {};
    loop->arm(*state_);
    return Task(state_, loop->id);
}

core::Result<WindowHandle> App::open_window(const WindowOptions& options,
                                            std::function<AnyView(Window&, App&)> build_root_view) {
    std::uint64_t id = state_->next_id++;
    auto window = std::make_unique<Window>(*this, id);
    Window* raw = window.get();
    // Listed before it opens so that window_by_id already finds it while the root view is being
    // built.
    state_->windows.push_back(std::move(window));
    begin_update();
    auto opened = raw->open(options, std::move(build_root_view));
    end_update();
    if (!opened) {
        // Found by pointer rather than by position, as the list may have changed during the
        // update.
        std::erase_if(state_->windows, [raw](const auto& w) { return w.get() == raw; });
        return std::unexpected(opened.error());
    }
    return WindowHandle(state_, id);
}

std::vector<WindowHandle> App::windows() const {
    std::vector<WindowHandle> out;
    for (auto& w : state_->windows)
        if (!w->close_requested()) out.push_back(w->handle());
    return out;
}

Window* App::window_by_id(std::uint64_t id) {
    for (auto& w : state_->windows)
        if (w->handle().window_id() == id) return w.get();
    return nullptr;
}

// The window leaves the list first, so the hook no longer sees it and a second close of the same
// id does nothing. Destruction is left to a timer due at once, which runs from the platform's
// loop; it holds the state weakly and does nothing if the App has gone by then.
void App::close_window(std::uint64_t id) {
    auto it = std::find_if(state_->windows.begin(), state_->windows.end(),
                           [id](const auto& w) { return w->handle().window_id() == id; });
    if (it == state_->windows.end()) return;
    std::unique_ptr<Window> closing = std::move(*it);
    state_->windows.erase(it);
    closing->mark_closed();
    if (PlatformWindow* pw = closing->platform_window()) pw->hide();
    state_->closed_windows.push_back(std::move(closing));
    std::weak_ptr<AppState> weak = state_;
    state_->platform->schedule(state_->platform->now(), [weak] {
        if (auto s = weak.lock()) s->closed_windows.clear();
    });
    if (state_->window_closed_hook) {
        // Called through a copy, so the hook may replace itself with on_window_closed while it
        // runs.
        auto hook = state_->window_closed_hook;
        begin_update();
        hook(*this);
        end_update();
    }
}

// There is one hook: a new one replaces the last, and an empty function turns it off.
void App::on_window_closed(std::function<void(App&)> hook) { state_->window_closed_hook = std::move(hook); }

std::optional<Bounds> App::primary_display() const { return state_->platform->primary_display(); }

// On a display at 0,0 of 1920 by 1080, a size of 800 by 600 lands at 560,240. The origin is not
// clamped, so a size larger than the display starts outside it.
Bounds App::centered_on_primary_display(Size size) const {
    auto display = primary_display();
    if (!display) return {{0, 0}, size};
    return {{display->left() + display->size.width / 2 - size.width / 2,
             display->top() + display->size.height / 2 - size.height / 2},
            size};
}

// Ids start at 1, which keeps each handle made here different from a default one, whose id is 0.
FocusHandle App::focus_handle() {
    return FocusHandle(std::make_shared<const detail::FocusToken>(detail::FocusToken{state_->next_focus++}));
}

void App::bind_keys(std::vector<KeyBinding> bindings) {
    for (auto& b : bindings) state_->bindings.push_back(std::move(b));
}

const std::vector<KeyBinding>& App::key_bindings() const { return state_->bindings; }

void App::write_to_clipboard(std::string text) { state_->platform->write_to_clipboard(text); }
std::optional<std::string> App::read_from_clipboard() { return state_->platform->read_from_clipboard(); }

core::Receiver<PathPromptAnswer> App::prompt_for_paths(PathPromptOptions options) {
    auto [tx, rx] = core::channel<PathPromptAnswer>();
    state_->platform->prompt_for_paths(options, std::move(tx));
    // The move is needed because `rx` is a structured binding, which a return does not move by
    // itself.
    return std::move(rx);
}

core::Receiver<ColorPromptAnswer> App::prompt_for_color(ColorPromptOptions options) {
    auto [tx, rx] = core::channel<ColorPromptAnswer>();
    state_->platform->prompt_for_color(options, std::move(tx));
    return std::move(rx);
}

TextSystem& App::text_system() { return *state_->text_system; }
const AssetSource* App::assets() const { return state_->assets.get(); }
Platform& App::platform() { return *state_->platform; }

}  // namespace gui
