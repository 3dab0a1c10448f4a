// Opening the main window, the quit rules and the icons the window draws.
#include "main/window.h"

#include <array>

#include "embedded/assets.h"
#include "gui/element.h"
#include "gui/window.h"
#include "input/actions.h"
#include "main/launcher.h"

namespace launcher {

namespace {

// The names the views ask for, in listing order; the files live under "icons/" among the assets.
constexpr std::array<std::string_view, 2> icon_names = {"app-logo.svg", "app-mark.svg"};

constexpr gui::Size window_size{1240, 780};
constexpr gui::Size minimum_window_size{1000, 680};

}  // namespace

std::optional<std::string_view> Assets::load(std::string_view path) const {
    for (std::string_view name : icon_names) {
        if (name == path) return embedded::assets("icons/" + std::string(name));
    }
    return std::nullopt;
}

std::vector<std::string> Assets::list(std::string_view) const {
    return {icon_names.begin(), icon_names.end()};
}

gui::WindowOptions launcher_window_options(const gui::App& app) {
    gui::WindowOptions options;
    options.bounds = app.centered_on_primary_display(window_size);
    options.minimum_size = minimum_window_size;
    options.titlebar = false;
    return options;
}

void open_launcher_window(gui::App& app) {
    input::bind_text_input_keys(app);
    app.on_window_closed(quit_when_no_windows);
    auto opened = app.open_window(launcher_window_options(app), [](gui::Window&, gui::App& app) {
        return gui::view_of(app.new_entity<Launcher>([](Launcher::Cx& cx) { return Launcher(cx); }));
    });
    if (!opened) core::fatal("Cannot open launcher window: " + opened.error().message());
    app.activate(true);
}

void quit_when_no_windows(gui::App& app) {
    if (app.windows().empty()) app.quit();
}

void activate_all_windows(gui::App& app) {
    for (const gui::WindowHandle& window : app.windows()) {
        // A window that is busy right now is skipped.
        (void)window.update(app, [](gui::Window& w, gui::App&) { w.activate_window(); });
    }
}

void quit_app(gui::App& app) { app.quit(); }

}  // namespace launcher
