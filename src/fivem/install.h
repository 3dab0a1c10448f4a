// Finding "FiveM.exe", deriving the installation and application folders, and checking the DLLs that
// FiveM cannot start without.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/error.h"
#include "platform/fs.h"

namespace fivem {

// Whether `path` is `base` or lies below it, compared component by component.
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& base);

// Where FiveM may be installed, in the order tried: the registry's "Last Run Location", then
// "FiveM" under LOCALAPPDATA.
std::vector<std::filesystem::path> fivem_search_roots();

// The places of "FiveM.exe" tried for one root, in order.
std::vector<std::filesystem::path> fivem_exe_candidates(const std::filesystem::path& root);

// The canonical folder joined with the name as written, when `path` is a plain file named "FiveM.exe".
core::Result<std::filesystem::path> validate_fivem_exe(const std::filesystem::path& path);

// The first accepted candidate of the given roots.
core::Result<std::filesystem::path> find_fivem_exe_in(const std::vector<std::filesystem::path>& roots);

// The explicit path checked, or else the first accepted candidate of `fivem_search_roots`.
core::Result<std::filesystem::path> find_fivem_exe(const std::optional<std::filesystem::path>& explicit_path);

// The canonical folder of `exe_path`.
core::Result<std::filesystem::path> resolve_install_dir(const std::filesystem::path& exe_path);

// The application folder: "FiveM.app" inside the installation, or the installation folder itself.
core::Result<std::filesystem::path> resolve_app_dir(const std::filesystem::path& install_dir);

// Files and folders of the installation are opened without following links.
using platform::open_without_links;

// Whether the open file of `file_size` bytes has the headers of a Windows DLL. Read failures count as no.
bool is_dll_image(const platform::File& file, std::uint64_t file_size);

// The three DLLs in `app_dir`, each present, no link, and a DLL by its headers.
core::Status check_required_files(const std::filesystem::path& app_dir);

}  // namespace fivem
