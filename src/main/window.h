// The program's one window: the launch callback that opens it with the Launcher as its root view,
// the quit rules, the deferred window activation, and the asset source of the two brand icons.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/app.h"
#include "gui/assets.h"
#include "gui/platform.h"

namespace launcher {

// The two embedded SVG icons, found by their exact names; any other name is simply not there.
class Assets final : public gui::AssetSource {
public:
    std::optional<std::string_view> load(std::string_view path) const override;
    // "app-logo.svg" and "app-mark.svg", whatever folder is asked.
    std::vector<std::string> list(std::string_view path) const override;
};

// What the main window is opened with: 1240 x 780 centred on the primary display (at the origin
// without one), at least 1000 x 680, no system title bar.
gui::WindowOptions launcher_window_options(const gui::App& app);

// The launch callback: key bindings, the window-closed hook, the main window with a new Launcher,
// then activation. A window that cannot be opened stops the program.
void open_launcher_window(gui::App& app);

// The window-closed hook: quits once no window is left.
void quit_when_no_windows(gui::App& app);
// Brings every open window to the front (after a sign-in in the browser).
void activate_all_windows(gui::App& app);
// Quits whatever windows are open (after the update installer started).
void quit_app(gui::App& app);

}  // namespace launcher
