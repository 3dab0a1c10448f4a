// The launcher's own start-up figures, to set beside the floor: the program as orlo-launcher runs it,
// on the Qt platform behind a probe that notes each frame the window really painted.
//   startup_launcher               reports the first frame and the resident memory then, and quits
//   startup_launcher --idle S      after the first frame waits 5 s, then leaves the window alone for S
//                                  seconds and reports the frames painted and the CPU time used
// Nothing here is part of the shipped program: the probe is this program's own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "first_frame.h"
#include "core/jobs.h"
#include "gui/app.h"
#include "input/actions.h"
#include "main/window.h"
#include "platform/memory.h"
#include "probe_platform.h"

int main(int argc, char** argv) {
    const bool idle = argc > 2 && std::strcmp(argv[1], "--idle") == 0;
    const double idle_seconds = idle ? std::atof(argv[2]) : 0;
    constexpr auto settle = std::chrono::seconds(5);

    // As orlo-launcher's own main.
    platform::tune_process_memory();
    input::register_text_input_actions();
    {
        auto platform = std::make_unique<bench::ProbedPlatform>([idle, idle_seconds, settle](bench::ProbedPlatform& probe) {
            if (probe.frames() != 1) return;
            bench::report_first_frame("launcher");
            if (!idle) {
                probe.quit();
                return;
            }
            auto& qt = probe.inner();
            qt.schedule(qt.now() + settle, [&probe, idle_seconds] {
                bench::measure_idle(probe, "launcher signed-out", idle_seconds, [&probe] { probe.quit(); });
            });
        });
        gui::App app(std::move(platform), std::make_shared<const launcher::Assets>());
        app.run(launcher::open_launcher_window);
    }
    core::end_process(EXIT_SUCCESS);
}
