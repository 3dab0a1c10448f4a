// orlo-launcher: creates the application with its icons and runs it; the window does the rest.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "gui/app.h"
#include "gui/qt_platform.h"
#include "input/actions.h"
#include "main/window.h"
#include "service/http.h"

int main() {
    // Before any thread: the HTTP library's process-wide set-up is not safe to race.
    service::http_global_init();
    text_input::register_actions();
    {
        gui::App app(gui::make_qt_platform(), std::make_shared<const launcher::Assets>());
        app.run(launcher::open_launcher_window);
    }
    // Job threads are never joined, and one may still be inside the translation table, the legal
    // documents or the HTTP library. Static destructors would pull those from under it, so the
    // process ends here without them, once what it printed is out.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::quick_exit(EXIT_SUCCESS);
}
