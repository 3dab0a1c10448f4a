// Processes: the list of running programs, handles to inspect, terminate and wait for them, and
// starting children (captured and waited for, or detached). Arguments always travel as a vector.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "platform/os_error.h"

namespace platform {

// The id of the running program's own process.
std::uint32_t current_process_id();

// One entry of a snapshot of the running processes (Toolhelp on Windows, /proc elsewhere).
struct ProcessEntry {
    std::uint32_t pid = 0;
    // The executable's file name as the system reports it, as UTF-8 (invalid units become U+FFFD).
    std::string name;
};

// The processes running now; processes that have already ended are left out.
OsResult<std::vector<ProcessEntry>> list_processes();

// An open handle of another process that may inspect, terminate and wait for it. Move-only.
class Process {
public:
    // Opens the process for querying, terminating and waiting. A process that has already ended
    // fails with ErrorKind::not_found.
    static OsResult<Process> open(std::uint32_t pid);

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    std::uint32_t pid() const { return pid_; }

    // The full path of the program file the process runs, checked to belong to this very process.
    OsResult<std::filesystem::path> image_path() const;

    // Whether the process has ended, without waiting.
    OsResult<bool> has_exited() const;

    // Ends the process at once with exit code 0 where the system lets us choose.
    OsStatus terminate() const;

    // Waits for the process to end: true when it did within the time-out.
    OsResult<bool> wait(std::chrono::milliseconds timeout) const;

private:
    Process(std::uint32_t pid, std::intptr_t handle) : pid_(pid), handle_(handle) {}
    std::uint32_t pid_ = 0;
    std::intptr_t handle_ = -1;  // pidfd on POSIX, HANDLE on Windows
};

// What to start. A program without a folder is looked for on the search path. The child gets the
// launcher's environment with `environment` added on top (a name given here replaces the inherited
// value), no console window, and an empty standard input.
struct Command {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // UTF-8, never passed through a shell
    std::vector<std::pair<std::string, std::string>> environment;
    std::optional<std::filesystem::path> working_dir;
};

struct ChildOutput {
    int exit_code = 0;  // a child ended by a signal reports 128 + the signal number
    std::string standard_output;
    std::string standard_error;
};

// Starts the command, captures its standard output and error, and waits for it to end. Fails only
// when the child cannot be started or waited for; a failing child is an exit code.
core::Result<ChildOutput> run_captured(const Command& command);

// Starts the command without waiting for it and without keeping any handle of it; the child lives on
// when the launcher ends. Fails when it cannot be started.
core::Status start_detached(const Command& command);

}  // namespace platform
