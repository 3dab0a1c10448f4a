// The launch sequence; the order of its steps keeps the disk untouched until the installation is known
// to be whole, and "CitizenFX.ini" untouched while FiveM runs.
#include "fivem/launch.h"

#include <system_error>
#include <variant>

#include "core/paths.h"
#include "core/unicode.h"
#include "fivem/address.h"
#include "fivem/closer.h"
#include "fivem/install.h"
#include "fivem/mods.h"
#include "fivem/settings_file.h"
#include "model/preferences.h"
#include "platform/fs.h"
#include "platform/shortcut.h"

namespace fivem {

namespace {

// Carries one launch from an address and settings to a shortcut handed to Windows. The command
// line is built first and travels inside the shortcut, while the game build, channel and pure
// level also go into the settings file. The exe path found at the start is the source of the
// folders, the shortcut's target and the instance to close. The first failing step ends the launch
// with its error; a damaged mod is only passed along in the successful answer.
constexpr std::string_view could_not_prepare_shortcut = "Could not prepare the FiveM shortcut";

// Success is judged by the file being there afterwards, which proves something only because the
// old shortcut was removed first.
core::Status write_launch_shortcut(const std::filesystem::path& shortcut_path,
                                   const std::filesystem::path& exe_path, const std::string& arguments) {
    const std::filesystem::path shortcut_file = core::path_from_utf8(strip_verbatim_prefix(shortcut_path));
    const std::filesystem::path target = core::path_from_utf8(strip_verbatim_prefix(exe_path));
    // A shortcut left from the last launch would pass the check below and connect to the last server.
    if (auto removed = platform::remove_file(shortcut_file);
        !removed && removed.error().kind != platform::ErrorKind::not_found) {
        // A shortcut that was not there is fine, but one that cannot be removed stops the launch.
        return core::fail(std::string(could_not_prepare_shortcut), removed.error().error);
    }
    const platform::Shortcut shortcut{
        .file = shortcut_file,
        .target = target,
        .arguments = arguments,
        .working_dir = target.parent_path(),
        .description = "Start FiveM with ORLO Launcher",
    };
    const auto written = platform::write_shortcut(shortcut);
    // Attaches what the shortcut writer printed. The bytes need not be valid UTF-8, so they are
    // decoded with replacements.
    const auto with_output = [](std::string_view output) {
        return core::fail(std::string(could_not_prepare_shortcut) + ": " +
                          std::string(core::trim(core::from_utf8_lossy(output))));
    };
    if (!written) {
        // A writer that never started has a cause but no output; one that ran and failed has
        // output to show.
        if (const auto* start = std::get_if<platform::ShortcutStartFailed>(&written.error())) {
            return core::fail(std::string(could_not_prepare_shortcut), start->cause);
        }
        return with_output(std::get<platform::ShortcutWriteFailed>(written.error()).error_output);
    }
    // The writer can report success without leaving a file, and then its output is the only clue
    // for the message.
    if (!platform::metadata(shortcut_file)) return with_output(*written);
    return {};
}

}  // namespace

std::string fivem_arguments(const model::LaunchSettings& settings, std::string_view address) {
    std::string text;
    if (settings.game_build) text += "-b" + std::to_string(*settings.game_build) + " ";
    text += "-pure_" + std::to_string(settings.pure_level) + " ";
    text += "fivem://connect/";
    text += address;
    return text;
}

std::string strip_verbatim_prefix(const std::filesystem::path& path) {
    const std::string text = core::from_utf8_lossy(core::path_to_utf8(path));
    // The longer prefix must be tested first, because it also begins with "\\?\".
    // "\\?\UNC\srv\share" loses 8 characters and becomes "\\srv\share"; the shorter rule would
    // leave "UNC\srv\share".
    if (text.starts_with("\\\\?\\UNC\\")) return "\\\\" + text.substr(8);
    if (text.starts_with("\\\\?\\")) return text.substr(4);
    return text;
}

core::Result<std::optional<std::string>> launch_fivem(std::string_view address,
                                                      const std::optional<std::filesystem::path>& fivem_exe,
                                                      const model::LaunchSettings& settings,
                                                      const LaunchTimings& timings) {
    if (auto checked = check_server_address(address); !checked) return std::unexpected(checked.error());
    // The settings are checked again when they are written, but by then the shortcut exists and
    // FiveM has been closed.
    if (auto checked = check_launch_settings(settings); !checked) return std::unexpected(checked.error());
    const std::string arguments = fivem_arguments(settings, address);

    const auto exe_path = find_fivem_exe(fivem_exe);
    if (!exe_path) return std::unexpected(exe_path.error());
    const std::filesystem::path shortcut_path = model::data_dir() / "FiveM-launch.lnk";

    const auto install_dir = resolve_install_dir(*exe_path);
    if (!install_dir) return std::unexpected(install_dir.error());
    const auto app_dir = resolve_app_dir(*install_dir);
    if (!app_dir) return std::unexpected(app_dir.error());

    const std::filesystem::path config_path = *app_dir / "CitizenFX.ini";
    // The settings file is read much later; refusing a link here ends the launch while a running
    // FiveM is still untouched. A file that does not exist yet passes.
    if (auto linked = reject_linked_config(config_path); !linked) return std::unexpected(linked.error());
    if (!config_path.has_parent_path()) return core::fail("Invalid FiveM installation path");
    // Held to the end, so the application folder cannot be swapped while it is worked on.
    const auto app_folder = open_without_links(config_path.parent_path(), platform::OpenAs::directory);
    if (!app_folder)
        return core::fail("FiveM application folder could not be opened", app_folder.error().error);

    if (auto files = check_required_files(*app_dir); !files) return std::unexpected(files.error());
    // The scan is advice only: its result waits until the end and does not stop the launch.
    std::optional<std::string> damaged_mod = scan_mods(*app_dir, timings.mod_scan_time);

    const std::filesystem::path shortcut_folder = shortcut_path.parent_path();
    if (shortcut_folder.empty()) return core::fail("Invalid shortcut path");
    std::error_code created;
    // The overload with an error code reports failure without throwing, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(shortcut_folder, created);
    if (created) return core::fail(created.message());

    // Written before FiveM is closed, so a shortcut that cannot be made does not cost the player a
    // running session.
    if (auto shortcut = write_launch_shortcut(shortcut_path, *exe_path, arguments); !shortcut) {
        return std::unexpected(shortcut.error());
    }
    // If FiveM cannot be closed, the launch ends here, before the settings are edited.
    if (auto closed = close_running_fivem(*exe_path, timings.fivem_close_wait); !closed) {
        return std::unexpected(closed.error());
    }
    if (auto applied = apply_launch_settings(config_path, settings); !applied)
        return std::unexpected(applied.error());
    // The prefix is stripped exactly as when the shortcut was written, so both steps name the same
    // file.
    if (auto opened = platform::open_shortcut(core::path_from_utf8(strip_verbatim_prefix(shortcut_path)));
        !opened) {
        return core::fail("Could not ask Windows Explorer to start FiveM", opened.error());
    }
    return damaged_mod;
}

}  // namespace fivem
