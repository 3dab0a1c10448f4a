// The two start-up figures of a program that opens a window: milliseconds from the start of the
// process to the end of its first paint, and the resident memory then.
//
// The start is the moment the runner (bench/startup/run) was about to start the program, handed over
// in ORLO_BENCH_SPAWNED_NS (CLOCK_REALTIME nanoseconds); without it, the kernel's start time of the
// process, which is counted in clock ticks (10 ms).
#pragma once

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "rss.h"

namespace bench {

inline double ms_since_process_start() {
    if (const char* spawned = std::getenv("ORLO_BENCH_SPAWNED_NS")) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const double now_ns = static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
        return (now_ns - std::strtod(spawned, nullptr)) / 1e6;
    }
    // Field 22 of /proc/self/stat, after the command name in parentheses, is the start in ticks since boot.
    std::ifstream stat("/proc/self/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9 - std::stod(field) / ticks) * 1e3;
}

// One line for the runner: "<name> first_frame_ms=<ms> rss_mib=<MiB>".
inline void report_first_frame(std::string_view name) {
    const double ms = ms_since_process_start();
    std::printf("%.*s first_frame_ms=%.2f rss_mib=%.2f\n", static_cast<int>(name.size()), name.data(), ms, rss_mib());
    std::fflush(stdout);
}

}  // namespace bench
