// How the process's memory allocator is set up.
#pragma once

namespace platform {

// Called first thing in main, before any thread starts. On glibc it caps the allocator's arenas:
// each thread that allocates gets an arena of its own up to eight per core, and what the
// catalogue's many short-lived download threads leave in theirs stays resident for the life of the
// process. A few arenas shared by all threads cost no measurable time here. It also fixes the size
// from which a block is mapped on its own at glibc's starting 128 KiB: left to itself glibc raises
// that size each time such a block is freed, so image-sized buffers move into the heap, where what
// is freed stays resident. A setting given in the environment wins over both. Elsewhere it does
// nothing.
void tune_process_memory();

}  // namespace platform
