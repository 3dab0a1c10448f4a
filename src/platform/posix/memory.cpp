// The allocator's set-up on POSIX systems: glibc's arenas capped and its mmap threshold fixed, nothing
// to do elsewhere.
#include "platform/memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>

#include <string_view>

#include "platform/env.h"
#endif

namespace platform {

namespace {

// Enough that the UI thread and a few busy workers seldom wait on one another's lock.
[[maybe_unused]] constexpr int arena_limit = 4;
// glibc's own starting value, kept for good: what is at least this large is mapped on its own and given
// back to the system as soon as it is freed.
[[maybe_unused]] constexpr int mmap_threshold = 128 * 1024;

#if defined(__GLIBC__)
// Whether the user gave an allocator setting in the environment, as the variable `variable` or as
// `tunable` in GLIBC_TUNABLES: glibc applied it when the process first allocated, and it stays.
bool set_in_environment(std::string_view variable, std::string_view tunable) {
    if (env_var(std::string(variable))) return true;
    const auto tunables = env_var("GLIBC_TUNABLES");
    return tunables && tunables->find(tunable) != std::string::npos;
}
#endif

}  // namespace

void tune_process_memory() {
#if defined(__GLIBC__)
    if (!set_in_environment("MALLOC_ARENA_MAX", "arena_max")) mallopt(M_ARENA_MAX, arena_limit);
    if (!set_in_environment("MALLOC_MMAP_THRESHOLD_", "mmap_threshold")) mallopt(M_MMAP_THRESHOLD, mmap_threshold);
#endif
}

}  // namespace platform
