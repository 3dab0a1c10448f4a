// "CitizenFX.ini" on disk: lock, linked-file checks, bounded read, temporary files, backup, re-read, move.
#include "fivem/settings_file.h"

#include <chrono>

#include "platform/fs.h"
#include "platform/process.h"

namespace fivem {

namespace {

// Changes a few keys of the settings file by preparing the complete new content beside it and
// moving that into place. The bytes read at the start serve three times: as the text to edit, as
// the backup, and as the yardstick for whether someone else changed the file meanwhile. Temporary
// files are owned by guards, so an early return cleans them up. The lock is held from before the
// first read until after the final move. This counter is the only state calls share, and it keeps
// temporary names apart.
std::atomic<std::uint64_t> temp_file_counter{0};

std::unexpected<core::Error> os_error(const platform::OsError& error) {
    return std::unexpected(error.error);
}

// Staying in the same folder keeps temporary file and target on one volume, where a move is a
// rename and not a copy.
std::filesystem::path beside(const std::filesystem::path& path, std::string_view name) {
    return path.parent_path() / name;
}

}  // namespace

// A moved-from path has unspecified content, so it is cleared explicitly. Otherwise two guards
// could own one file, and the first to go would delete it under the other.
TempFileGuard::TempFileGuard(TempFileGuard&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

TempFileGuard& TempFileGuard::operator=(TempFileGuard&& other) noexcept {
    if (this != &other) {
        // The guard's current file is deleted before it takes over the other one, or nobody would
        // own it any more.
        if (!path_.empty()) (void)platform::remove_file(path_);
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TempFileGuard::~TempFileGuard() {
    // An empty path means nothing is owned. After the file was moved to its target, the old name
    // no longer exists and the failed removal is ignored.
    if (!path_.empty()) (void)platform::remove_file(path_);
}

// Looks at the path itself, not at what a link points to. The answer holds only for this moment,
// so the read below checks again through its open handle. It also serves the lock and backup
// paths.
core::Status reject_linked_config(const std::filesystem::path& path) {
    const auto info = platform::link_metadata(path);
    if (!info) {
        if (info.error().kind == platform::ErrorKind::not_found) return {};
        return os_error(info.error());
    }
    switch (info->kind) {
        case platform::FileKind::file:
            return {};
        case platform::FileKind::reparse_point:
            return core::fail("FiveM configuration must not be a linked file");
        case platform::FileKind::directory:
        case platform::FileKind::link:
        case platform::FileKind::special:
            break;
    }
    return core::fail("FiveM configuration must be a regular file");
}

// A missing file and an empty one are different answers: no value against an empty string. The
// caller needs this to decide on a backup.
core::Result<std::optional<std::string>> read_citizenfx_ini(const std::filesystem::path& path) {
    if (auto linked = reject_linked_config(path); !linked) return std::unexpected(linked.error());
    auto file = platform::open_no_follow(path, platform::OpenAs::file);
    if (!file) {
        // The file may vanish between the check above and the open, which counts as missing too.
        if (file.error().kind == platform::ErrorKind::not_found) return std::optional<std::string>{};
        return os_error(file.error());
    }
    // What was opened is checked again through the handle: the path may have been swapped for a link.
    const auto info = file->info();
    if (!info) return os_error(info.error());
    if (info->kind != platform::FileKind::file)
        return core::fail("FiveM configuration must be a regular file");

    // One byte more than the limit is requested: a count of `max_ini_size` + 1 proves the file too
    // large without relying on its reported size.
    std::string bytes(max_ini_size + 1, '\0');
    const auto count = file->read_full(bytes.data(), bytes.size());
    if (!count) return os_error(count.error());
    if (*count > max_ini_size) return core::fail("CitizenFX.ini is too large to edit safely");
    bytes.resize(*count);
    return std::optional<std::string>(std::move(bytes));
}

core::Result<TempFileGuard> write_temp_file(const std::filesystem::path& target, std::string_view bytes) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) return core::fail("The system clock is set before 1970");
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // The process id separates running programs, the counter separates calls within one program,
    // and the time separates programs that got the same id one after the other.
    const auto counter = temp_file_counter.fetch_add(1);
    const std::string name = "CitizenFX.ini.orlo-" + std::to_string(platform::current_process_id()) + "-" +
                             std::to_string(nanoseconds) + "-" + std::to_string(counter) + ".tmp";
    const std::filesystem::path path = beside(target, name);

    auto file = platform::create_new_file(path);
    if (!file) return os_error(file.error());
    // The guard is made only after creation succeeded, so a failed creation never leads to
    // deleting a file that belongs to someone else.
    TempFileGuard guard(path);
    if (auto written = file->write_all(bytes); !written) return os_error(written.error());
    // The bytes are flushed before any move, so that after a crash the final name does not stand
    // for content that was never stored.
    if (auto synced = file->sync(); !synced) return os_error(synced.error());
    // Closed here so that this handle does not stand in the way of the later move.
    file->close();
    return guard;
}

core::Status replace_file(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (auto moved = platform::replace_file(source, target); !moved) return os_error(moved.error());
    return {};
}

core::Status apply_game_key_updates(const std::filesystem::path& config_path, const GameKeyUpdates& updates) {
    const auto lock_path = beside(config_path, "CitizenFX.ini.orlo-launcher.lock");
    // The lock path is checked before it is opened, so a link placed there is not followed to
    // another file.
    if (auto linked = reject_linked_config(lock_path); !linked) return std::unexpected(linked.error());
    // The lock lives until the function returns, on every path. Any failure to get it is shown as
    // an update already running, with the cause attached.
    auto lock = platform::LockFile::acquire(lock_path);
    if (!lock) return core::fail("FiveM launch settings are already being updated", lock.error().error);

    auto first = read_citizenfx_ini(config_path);
    if (!first) return std::unexpected(first.error());
    // Kept apart from the text, because a missing and an empty file both give an empty `original`.
    const bool existed = first->has_value();
    const std::string original = existed ? **first : std::string();
    if (original.size() > max_ini_size) return core::fail("CitizenFX.ini is too large to edit safely");

    auto output = edit_citizenfx_ini(original, updates);
    if (!output) return std::unexpected(output.error());
    // Unchanged content ends here with no temporary file and no new backup. A missing file goes
    // on, so that it gets created.
    if (existed && *output == original) return {};

    auto temp = write_temp_file(config_path, *output);
    if (!temp) return core::fail("Could not prepare FiveM launch settings", temp.error());

    if (existed) {
        const auto info = platform::metadata(config_path);
        if (!info) return os_error(info.error());
        if (info->read_only) return core::fail("CitizenFX.ini is read-only");
        // The move puts the temporary file in place of the old one, so the old file's attributes
        // must be copied onto it first.
        if (auto copied = platform::set_attributes(temp->path(), info->attributes); !copied) {
            return os_error(copied.error());
        }
        const auto backup_path = beside(config_path, "CitizenFX.ini.orlo-launcher.bak");
        if (auto linked = reject_linked_config(backup_path); !linked) return std::unexpected(linked.error());
        // The backup is written from the bytes already read, so it matches exactly what was
        // edited. Going through a temporary file keeps the previous backup until the new one is
        // complete.
        auto backup = write_temp_file(config_path, original);
        if (!backup) return std::unexpected(backup.error());
        if (auto moved = replace_file(backup->path(), backup_path); !moved) {
            return core::fail("Could not back up CitizenFX.ini", moved.error());
        }
    }

    // The lock binds only programs that use it; an editor or FiveM itself may have written the
    // file since the first read.
    auto again = read_citizenfx_ini(config_path);
    if (!again) return std::unexpected(again.error());
    // Appearing, disappearing and different bytes all count as a change. The early return drops
    // the new content, so the other program's edit survives.
    if (again->has_value() != existed || (existed && **again != original)) {
        return core::fail("CitizenFX.ini changed while preparing launch settings; try again");
    }
    if (auto moved = replace_file(temp->path(), config_path); !moved) {
        return core::fail("Could not save FiveM launch settings", moved.error());
    }
    return {};
}

// No build is valid and means none was chosen. With one set, 1 and 99999 pass, while 0 and 100000
// are refused.
core::Status check_launch_settings(const model::LaunchSettings& settings) {
    if (settings.game_build && (*settings.game_build < 1 || *settings.game_build > 99999)) {
        return core::fail("Game build must be between 1 and 99999");
    }
    if (settings.pure_level > 2) return core::fail("Pure level must be 0, 1 or 2");
    return {};
}

std::string_view citizenfx_channel(model::UpdateChannel channel) {
    switch (channel) {
        case model::UpdateChannel::Release:
            return "production";
        case model::UpdateChannel::Beta:
            return "beta";
        case model::UpdateChannel::Latest:
            return "canary";
    }
    // Covers a value outside the named channels, which an enum can hold after a cast, by falling
    // back to the release channel.
    return "production";
}

core::Status apply_launch_settings(const std::filesystem::path& config_path,
                                   const model::LaunchSettings& settings) {
    // `apply_game_key_updates` does not check ranges itself, so this must run first for callers
    // that have not checked the settings.
    if (auto checked = check_launch_settings(settings); !checked) return checked;
    return apply_game_key_updates(
        config_path,
        make_game_key_updates(settings.game_build, citizenfx_channel(settings.channel), settings.pure_level));
}

}  // namespace fivem
