// The FiveM launch: from a server's address and launch settings to FiveM started and connected.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "model/records.h"

namespace fivem {

// The intervals of a launch; tests shorten them.
struct LaunchTimings {
    std::chrono::milliseconds fivem_close_wait = std::chrono::seconds(10);
    std::chrono::milliseconds mod_scan_time = std::chrono::seconds(1);
};

// "-b<build> -pure_<level> fivem://connect/<address>", the build piece only when a build is set.
std::string fivem_arguments(const model::LaunchSettings& settings, std::string_view address);

// The path as text without a leading "\\?\" ("\\?\UNC\" becomes "\\"), for programs that do not
// understand verbatim paths.
std::string strip_verbatim_prefix(const std::filesystem::path& path);

// Checks the address and settings, finds and checks FiveM, writes the launch shortcut, closes running
// FiveM, writes the settings into "CitizenFX.ini" and opens the shortcut. Answers the display name of a
// mod archive that looked damaged, if any. Blocking.
core::Result<std::optional<std::string>> launch_fivem(std::string_view address,
                                                      const std::optional<std::filesystem::path>& fivem_exe,
                                                      const model::LaunchSettings& settings,
                                                      const LaunchTimings& timings = {});

}  // namespace fivem
