// Closing running FiveM processes before a launch: every one is tied to a FiveM installation before
// any of them is terminated.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace fivem {

// "fivem.exe", or "fivem_" + anything + ".exe", in any ASCII letter case.
bool is_fivem_process_name(std::string_view name);

enum class FiveMImage {
    fivem,       // FiveM of the installation at the root, or of another installation near the image
    not_fivem,   // the image is not named like FiveM: the process id has passed to another program
    unverified,  // named like FiveM but tied to no installation
};

// What the image path of an opened process says, against the canonical installation root.
core::Result<FiveMImage> classify_fivem_image(const std::filesystem::path& image,
                                              const std::filesystem::path& root);

// Terminates every running FiveM process and waits up to `wait_limit` for each to end. A process with
// FiveM's name that belongs to no FiveM installation stops it before anything is terminated.
core::Status close_running_fivem(const std::filesystem::path& exe_path,
                                 std::chrono::milliseconds wait_limit = std::chrono::seconds(10));

}  // namespace fivem
