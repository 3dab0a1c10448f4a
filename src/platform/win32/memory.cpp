// The allocator's set-up on Windows: its heap keeps no per-thread arenas, so there is nothing to cap.
#include "platform/memory.h"

namespace platform {

void tune_process_memory() {}

}  // namespace platform
