// orlo-launcher: creates the application with its icons and runs it; the window does the rest.
#include <cstdlib>
#include <memory>

#include "core/jobs.h"
#include "gui/app.h"
#include "gui/qt_platform.h"
#include "input/actions.h"
#include "main/window.h"
#include "platform/memory.h"

int main() {
    platform::tune_process_memory();
    // The HTTP library is not set up here: the first request loads it on its job thread
    // (service::http_send), so the window opens without it.
    input::register_text_input_actions();
    {
        gui::App app(gui::make_qt_platform(), std::make_shared<const launcher::Assets>());
        app.run(launcher::open_launcher_window);
    }
    // Job threads may still be running: the process ends without static destructors.
    core::end_process(EXIT_SUCCESS);
}
