// How the program ends once its application loop has returned.
#pragma once

namespace launcher {

// Flushes what was printed and ends the process with `code` without running static destructors:
// detached job threads are never joined, and one may still be inside the translation table, the
// legal documents or the HTTP library, which those destructors would pull from under it.
[[noreturn]] void end_process(int code);

}  // namespace launcher
