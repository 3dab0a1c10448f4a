// Entities as their users hold them: counted handles (`Entity<T>`), weak ones (`WeakEntity<T>`), the
// `Context<T>` an update runs with (notify, emit, observe, subscribe, defer, listeners, timer loops)
// and the `Subscription` that observing or subscribing answers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "core/error.h"
#include "gui/app.h"

namespace gui {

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

    // The row builder of a uniform list whose rows this entity makes: `fn(T&, first, last, Window&,
    // Context<T>&)` runs inside an update when the list is placed; once the entity is gone the list
    // shows no rows.
    template <typename F>
    auto list_rows(F fn) const {
        WeakEntity<T> weak = self_;
        return [weak, fn = std::move(fn)](std::size_t first, std::size_t last, Window& window, App& app) mutable {
            using Rows = std::invoke_result_t<F&, T&, std::size_t, std::size_t, Window&, Context<T>&>;
            auto rows = weak.update(app, [&](T& t, Context<T>& cx) { return fn(t, first, last, window, cx); });
            return rows ? std::move(*rows) : Rows{};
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
