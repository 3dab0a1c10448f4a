// Launch shortcuts: a file that starts a program with arguments in a working folder when opened.
// Windows writes a ".lnk" through PowerShell's WScript.Shell and opens it with Explorer; elsewhere the
// launcher writes a desktop-entry text itself and opening it starts the target, detached.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <variant>

#include "core/error.h"

namespace platform {

struct Shortcut {
    std::filesystem::path file;  // where the shortcut is written
    std::filesystem::path target;
    std::string arguments;  // one command-line text, as a shortcut holds it
    std::filesystem::path working_dir;
    std::string description;
};

// The shortcut writer could not be started or waited for.
struct ShortcutStartFailed {
    core::Error cause;
};
// The shortcut writer ran and failed; its error output as it came (bytes, possibly empty).
struct ShortcutWriteFailed {
    std::string error_output;
};
using ShortcutFailure = std::variant<ShortcutStartFailed, ShortcutWriteFailed>;

// Writes the shortcut file. Success means the writer reported success and answers its error output
// (usually empty), for the caller to show when the file is missing all the same.
std::expected<std::string, ShortcutFailure> write_shortcut(const Shortcut& shortcut);

// Starts what the shortcut file names, detached, the way opening it in the file manager would.
core::Status open_shortcut(const std::filesystem::path& file);

}  // namespace platform
