// orlo-launcher: creates the application with its icons and runs it; the window does the rest.
#include <cstdlib>
#include <memory>

#include "core/jobs.h"
#include "gui/app.h"
#include "gui/qt_platform.h"
#include "input/actions.h"
#include "main/window.h"
#include "platform/memory.h"
#include "service/http.h"

int main() {
    platform::tune_process_memory();
    // Before any thread: the HTTP library's process-wide set-up is not safe to race.
    service::http_global_init();
    input::register_text_input_actions();
    {
        gui::App app(gui::make_qt_platform(), std::make_shared<const launcher::Assets>());
        app.run(launcher::open_launcher_window);
    }
    // Job threads may still be running: the process ends without static destructors.
    core::end_process(EXIT_SUCCESS);
}
