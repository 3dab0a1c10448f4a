// The running program and what the self-updater asks of the system around it: the program's own
// path, a fresh private folder with a random name in the temporary folder, and starting an installer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace platform {

// The full path of the running program's file (GetModuleFileNameW; /proc/self/exe elsewhere).
core::Result<std::filesystem::path> program_path();

// The user's temporary folder (GetTempPathW; TMPDIR or /tmp elsewhere).
core::Result<std::filesystem::path> temp_dir();

// Creates a new folder in `parent` (the user's temporary folder when none) named `prefix` followed by
// `random_length` random letters and digits, open to its owner only where the system has such modes.
// A name that exists already is drawn again; anything else that stops the folder is the error.
core::Result<std::filesystem::path> create_random_dir(std::string_view prefix, std::size_t random_length,
                                                      const std::optional<std::filesystem::path>& parent = {});

// Starts a downloaded installer with `arguments` (UTF-8, never through a shell) as a new process that
// outlives the launcher: not waited for, no handle of it kept. Elsewhere than on Windows the file is
// first made executable by its owner, since a download arrives without that mode.
core::Status start_installer(const std::filesystem::path& installer, const std::vector<std::string>& arguments);

}  // namespace platform
