// A program that sets the allocator up as the launcher does and says where a block of 1 MiB comes from
// after one such block was freed: "mapped" (on its own) or "heap". Built without the sanitizers, whose
// allocator stands in for glibc's.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>

#include "platform/memory.h"

namespace {

void* volatile kept;  // so that the compiler cannot leave out a block that is never read

std::size_t mapped_blocks() {
    return mallinfo2().hblks;
}

}  // namespace

int main() {
    platform::tune_process_memory();
    constexpr std::size_t size = std::size_t(1) << 20;
    kept = std::malloc(size);
    std::free(kept);
    // Left to itself, glibc has now raised its threshold above this size.
    const std::size_t before = mapped_blocks();
    kept = std::malloc(size);
    const bool mapped = mapped_blocks() > before;
    std::free(kept);
    std::puts(mapped ? "mapped" : "heap");
    return 0;
}
