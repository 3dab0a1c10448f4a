// Starting child processes on Windows, shared by the process, shortcut and installer seams: command
// lines quoted for CommandLineToArgvW, environment blocks, and a captured run with a deadline.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "platform/process.h"

namespace platform::win32 {

// One argument as CommandLineToArgvW (and the C runtime) reads it back unchanged: quoted when it is
// empty or holds blanks or quotes, with backslashes doubled where they precede a quote.
std::wstring quote_argument(std::wstring_view argument);

// The program, quoted as the first word (where backslashes are never escapes), then every argument.
std::wstring command_line(const std::wstring& program, const std::vector<std::string>& arguments);

// The child's environment block: the launcher's own variables with `added` on top. Names compare
// without regard to ASCII case, as Windows does; a name given in `added` replaces the inherited one.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& added);

// The program file that is started: a path with a folder as given; a bare name looked for in the
// folders of PATH only, never in the launcher's own or the current folder.
core::Result<std::wstring> resolve_program(const std::filesystem::path& program);

// A captured run that gives up at `deadline`: the child is then terminated and this answers
// `timed_out`. Without a deadline it waits for the child to end.
struct CapturedRun {
    ChildOutput output;
    bool timed_out = false;
};
core::Result<CapturedRun> run_captured_until(const Command& command,
                                             std::optional<std::chrono::milliseconds> timeout);

}  // namespace platform::win32
