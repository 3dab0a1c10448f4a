// The allocator's set-up on Windows: its heap keeps no per-thread arenas and hands large blocks back to
// the system when they are freed, so there is nothing to cap or fix.
#include "platform/memory.h"

namespace platform {

void tune_process_memory() {}

}  // namespace platform
