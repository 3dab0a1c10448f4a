// Where the program was installed and what its installer is told: the part of the updater that needs
// neither the network nor the cryptography, so the Windows build and its tests can hold it.
#include "updater/installer.h"

#include "core/paths.h"
#include "platform/fs.h"

namespace updater {

std::optional<std::filesystem::path> find_install_dir(const std::optional<std::filesystem::path>& program_dir) {
    if (!program_dir) return std::nullopt;
    const auto info = platform::metadata(*program_dir / "unins000.exe");
    if (!info || info->kind != platform::FileKind::file) return std::nullopt;
    return program_dir;
}

std::vector<std::string> installer_switches(const std::filesystem::path& install_dir) {
    return {"/VERYSILENT",
            "/SUPPRESSMSGBOXES",
            "/NORESTART",
            "/CLOSEAPPLICATIONS",
            "/NORESTARTAPPLICATIONS",
            "/SP-",
            "/RESTARTEXITCODE=3010",
            "/ORLOUPDATE",
            "/DIR=" + core::path_to_utf8(install_dir)};
}

}  // namespace updater
