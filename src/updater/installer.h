// The installer's side of an update: finding where the program was installed and the switches that
// make the installer update it silently in place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace updater {

// `program_dir` when a regular file "unins000.exe" lies in it (links followed), else none: the mark
// of a program installed by the installer, which then takes the silent-install switches.
std::optional<std::filesystem::path> find_install_dir(const std::optional<std::filesystem::path>& program_dir);

// The nine silent-install switches, the last one "/DIR=" followed by `install_dir`.
std::vector<std::string> installer_switches(const std::filesystem::path& install_dir);

}  // namespace updater
