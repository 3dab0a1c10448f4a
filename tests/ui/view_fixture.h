// A headless window whose root view builds whatever element a test hands it, with a log and a flag
// that the test's listeners change through the view's weak handle.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/gui.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "language_scope.h"

namespace ui::testing {

struct Scratch {
    std::function<gui::AnyElement(Scratch&, gui::Context<Scratch>&)> build;
    std::vector<std::string> log;
    bool open = false;
    gui::AnyElement render(gui::Window&, gui::Context<Scratch>& cx) { return build(*this, cx); }
};

struct ViewFixture {
    gui::TestApp t;
    std::optional<gui::Entity<Scratch>> view;
    gui::Window* window = nullptr;

    explicit ViewFixture(std::function<gui::AnyElement(Scratch&, gui::Context<Scratch>&)> build,
                         gui::Size size = {1240, 780}) {
        view = t.app().new_entity<Scratch>([&](auto&) { return Scratch{std::move(build), {}, false}; });
        window = &t.open_view(size, *view);
    }
    Scratch state() {
        return view->read(t, [](const Scratch& s, gui::App&) { return s; });
    }
    gui::Node& element(const gui::ElementId& id) { return gui::element(*window, id); }
};

// Runs `fn` on the view's state through its weak handle and asks for a new frame.
inline auto changes(gui::WeakEntity<Scratch> weak, std::function<void(Scratch&)> fn) {
    return [weak, fn](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Scratch& s, gui::Context<Scratch>& cx) {
            fn(s);
            cx.notify();
        });
    };
}

using test_support::LanguageScope;

}  // namespace ui::testing
