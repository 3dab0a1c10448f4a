// The end of the process.
#include "main/program.h"

#include <cstdio>
#include <iostream>

#include "platform/program.h"

namespace launcher {

void end_process(int code) {
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    platform::exit_at_once(code);
}

}  // namespace launcher
