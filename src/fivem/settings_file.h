// Writing a server's launch settings into "CitizenFX.ini" on disk: under a lock file, refusing linked
// files, with a backup of the previous bytes, a re-read check and one final move over the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "fivem/ini.h"
#include "model/records.h"

namespace fivem {

// Deletes its temporary file when dropped, ignoring errors, so no exit path leaves one behind.
class TempFileGuard {
public:
    explicit TempFileGuard(std::filesystem::path path) : path_(std::move(path)) {}
    TempFileGuard(TempFileGuard&& other) noexcept;
    TempFileGuard& operator=(TempFileGuard&& other) noexcept;
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    ~TempFileGuard();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Nothing when the path does not exist or is a plain file; else why it may not be used.
core::Status reject_linked_config(const std::filesystem::path& path);

// The file's bytes, none when it does not exist, or an error. The file is opened without following a
// link and checked through the handle; more than `max_ini_size` bytes is refused.
core::Result<std::optional<std::string>> read_citizenfx_ini(const std::filesystem::path& path);

// A new file "CitizenFX.ini.orlo-<pid>-<ns>-<counter>.tmp" beside `target` holding `bytes`, on disk.
core::Result<TempFileGuard> write_temp_file(const std::filesystem::path& target, std::string_view bytes);

core::Status replace_file(const std::filesystem::path& source, const std::filesystem::path& target);

// Sets the Game section's keys in the settings file at `config_path`, the full path of "CitizenFX.ini".
// The values must already be in range (see launch settings checks).
core::Status apply_game_key_updates(const std::filesystem::path& config_path, const GameKeyUpdates& updates);

// Nothing when the build is none or 1..99999 and the pure level 0..2; else the message to show.
core::Status check_launch_settings(const model::LaunchSettings& settings);

// What "CitizenFX.ini" calls the channel: "production", "beta" or "canary".
std::string_view citizenfx_channel(model::UpdateChannel channel);

// Writes the server's game build, update channel and pure level into the [Game] section of the
// settings file at `config_path`; nothing is written when the file already holds them.
core::Status apply_launch_settings(const std::filesystem::path& config_path,
                                   const model::LaunchSettings& settings);

}  // namespace fivem
