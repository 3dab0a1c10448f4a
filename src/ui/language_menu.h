// The language menu of the launcher's header and of the Studio's header: a toggle with the current
// language's badge and, while open, a dropdown of the five languages, each in its own font. What a
// press or a choice does is the caller's, handed in as callbacks.
#pragma once

#include <functional>
#include <string_view>

#include "gui/app.h"
#include "gui/bind.h"
#include "gui/element.h"
#include "gui/style.h"

namespace ui {

struct LanguageMenuHandlers {
    // A left press on the toggle, with whether the menu was open when this frame was built.
    std::function<void(bool was_open, gui::Window&, gui::App&)> toggle;
    // A press of any button outside the open dropdown, seen before the elements under the pointer.
    std::function<void(gui::Window&, gui::App&)> close;
    // A click on an option, with its language code.
    std::function<void(std::string_view code, gui::Window&, gui::App&)> choose;
};

// The looks of the menu's toggle and of its options; the current language's option lights up
// differently from the others.
gui::StyleRefinement menu_toggle_hover();
gui::StyleRefinement menu_toggle_press();
gui::StyleRefinement language_option_hover(std::string_view code);
gui::StyleRefinement language_option_press();

// The handlers bound to three handler methods of the entity of `cx`: `Toggle` with `toggle_args` and
// whether the menu was open, `Close`, and `Choose` with the code; each with the window when it takes
// one. Once the entity is gone a press or a click does nothing.
template <auto Toggle, auto Close, auto Choose, typename T, typename... ToggleArgs>
LanguageMenuHandlers language_menu_handlers(const gui::Context<T>& cx, ToggleArgs... toggle_args) {
    const gui::WeakEntity<T> weak = cx.weak_entity();
    return {
        .toggle = [weak, toggle_args...](bool was_open, gui::Window& window, gui::App& app) {
            (void)weak.update(app, [&](T& self, gui::Context<T>& cx) {
                gui::invoke_handler<Toggle>(self, window, cx, toggle_args..., was_open);
            });
        },
        .close = [weak](gui::Window& window, gui::App& app) {
            (void)weak.update(app, [&](T& self, gui::Context<T>& cx) { gui::invoke_handler<Close>(self, window, cx); });
        },
        .choose = [weak](std::string_view code, gui::Window& window, gui::App& app) {
            (void)weak.update(app, [&](T& self, gui::Context<T>& cx) { gui::invoke_handler<Choose>(self, window, cx, code); });
        },
    };
}

// The menu container with element id `id`; a left press over it stops there, so the drag area
// around it never sees it.
gui::Div language_menu(gui::ElementId id, bool open, LanguageMenuHandlers handlers);

}  // namespace ui
