// The allocator's set-up on POSIX systems: glibc's arenas capped, nothing to do elsewhere.
#include "platform/memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>

#include "platform/env.h"
#endif

namespace platform {

namespace {

// Enough that the UI thread and a few busy workers seldom wait on one another's lock.
[[maybe_unused]] constexpr int arena_limit = 4;

}  // namespace

void tune_process_memory() {
#if defined(__GLIBC__)
    // A limit set in the environment was applied when the process first allocated; it is the
    // user's to choose and stays.
    if (env_var("MALLOC_ARENA_MAX")) return;
    if (auto tunables = env_var("GLIBC_TUNABLES"); tunables && tunables->find("arena_max") != std::string::npos) return;
    mallopt(M_ARENA_MAX, arena_limit);
#endif
}

}  // namespace platform
