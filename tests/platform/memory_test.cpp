// The allocator's set-up, seen from a probe program that sets it up as the launcher does.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include "platform/process.h"

namespace {

std::string where_a_large_block_comes_from(std::vector<std::pair<std::string, std::string>> environment) {
    const auto ran = platform::run_captured({ORLO_MEMORY_PROBE, {}, std::move(environment), std::nullopt});
    if (!ran) return ran.error().message();
    return ran->standard_output + ran->standard_error;
}

// Image-sized buffers once moved into the heap after the first was freed, and the heap keeps what is
// freed resident: a fixed threshold keeps each one mapped on its own, given back when freed.
TEST(TuneProcessMemory, LargeBlocksStayMappedOnTheirOwnUnlessTheEnvironmentSaysOtherwise) {
    EXPECT_EQ(where_a_large_block_comes_from({}), "mapped\n");
    EXPECT_EQ(where_a_large_block_comes_from({{"MALLOC_MMAP_THRESHOLD_", "4194304"}}), "heap\n");
    EXPECT_EQ(where_a_large_block_comes_from({{"GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=4194304"}}), "heap\n");
}

}  // namespace
