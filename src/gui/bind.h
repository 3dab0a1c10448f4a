// The one way a view binds an element's event to its entity: a listener that runs one of the
// entity's handler methods, with values the view copied when it built the frame.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "gui/app.h"

namespace gui {

class Window;

// Calls `Method` on `self` with `args`, then the window when the method takes one, then `cx`.
template <auto Method, typename T, typename... Args>
void invoke_handler(T& self, Window& window, Context<T>& cx, Args&&... args) {
    if constexpr (std::is_invocable_v<decltype(Method), T&, Args&&..., Window&, Context<T>&>) {
        std::invoke(Method, self, std::forward<Args>(args)..., window, cx);
    } else {
        std::invoke(Method, self, std::forward<Args>(args)..., cx);
    }
}

// A listener for any event that runs `Method` on the entity of `cx` with copies of `args` (and the
// event, when the method takes it before the window), inside an update of the entity; once the entity
// is gone the event does nothing.
template <auto Method, typename T, typename... Args>
auto bind(const Context<T>& cx, Args... args) {
    return cx.listener([... args = std::move(args)](T& self, const auto& event, Window& window, Context<T>& cx) {
        using Event = decltype(event);
        if constexpr (std::is_invocable_v<decltype(Method), T&, const Args&..., Event, Window&, Context<T>&>) {
            std::invoke(Method, self, args..., event, window, cx);
        } else {
            invoke_handler<Method>(self, window, cx, args...);
        }
    });
}

}  // namespace gui
