// The end of the process.
#include "main/program.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace launcher {

void end_process(int code) {
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::quick_exit(code);
}

}  // namespace launcher
