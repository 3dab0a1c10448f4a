// The FiveM installation: search roots and candidates, installation and application folders, and the
// DLL header checks.
#include "fivem/install.h"

#include <array>
#include <cstring>
#include <string_view>

#include "core/paths.h"
#include "core/unicode.h"
#include "fivem/little_endian.h"
#include "platform/env.h"
#include "platform/registry.h"

namespace fivem {

namespace {

// Turns a given path, or the hints found on this machine, into a checked "FiveM.exe", and from
// there into the folders and DLLs a launch depends on. Search roots expand into candidates, and a
// found candidate passes the same check as a path the caller names. The later steps build on
// earlier answers: the accepted exe path gives the installation folder, that gives the application
// folder, and the required DLLs are looked up there. Nothing is remembered between calls, and
// failures come back as error values.
constexpr std::string_view invalid_install =
    "The FiveM installation is invalid. Reinstall FiveM and try again.";
constexpr std::array<std::string_view, 3> required_files{"rage-scripting-five.dll", "adhesive.dll",
                                                         "nui-core.dll"};

// Compares the last component only, ignoring ASCII case, so "fivem.EXE" matches "FiveM.exe". A
// path ending in a separator has an empty last component and matches no name here.
bool name_is(const std::filesystem::path& path, std::string_view name) {
    return core::ascii_iequals(core::path_to_utf8(path.filename()), name);
}

// Keeps the error and drops the kind, so a caller that treats `not_found` differently must test
// the kind before coming here.
std::unexpected<core::Error> os_error(const platform::OsError& error) {
    return std::unexpected(error.error);
}

}  // namespace

// The comparison is textual: links and ".." are not resolved, so callers should pass canonical
// paths. Whole components are compared, so "C:\AB" is not within "C:\A", although its text begins
// the same way.
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& base) {
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        // A trailing separator adds an empty last component that asks for nothing more.
        if (b->empty() && std::next(b) == base.end()) return true;
        // The end test must come first, since a path shorter than the base has no component left
        // to read.
        if (p == path.end() || *p != *b) return false;
    }
    return true;
}

std::vector<std::filesystem::path> fivem_search_roots() {
    std::vector<std::filesystem::path> roots;
    // A missing registry value or variable merely adds no root. With neither, the list is empty
    // and the search ends in its "not found" message.
    if (auto last_run =
            platform::current_user_string_value("Software\\CitizenFX\\FiveM", "Last Run Location")) {
        roots.push_back(core::path_from_utf8(*last_run));
    }
    if (auto local = platform::env_var("LOCALAPPDATA"))
        roots.push_back(core::path_from_utf8(*local) / "FiveM");
    return roots;
}

std::vector<std::filesystem::path> fivem_exe_candidates(const std::filesystem::path& root) {
    // A root written with a trailing separator ("...\\FiveM.app\\") still has the folder's name as its
    // last component, not the empty text after the separator.
    std::filesystem::path named = root;
    // "C:\" has no file name either and is its own parent, so without the second condition the
    // loop would never end.
    while (!named.has_filename() && named.has_relative_path())
        named = named.parent_path();
    // The root itself is the third candidate, for a root that already names the exe.
    std::vector<std::filesystem::path> candidates{root / "FiveM.exe", root / "FiveM.app" / "FiveM.exe",
                                                  named};
    // A root that is the application folder has the exe one level up: "D:\Games\FiveM.app" adds
    // "D:\Games\FiveM.exe".
    if (name_is(named, "FiveM.app")) candidates.push_back(named.parent_path() / "FiveM.exe");
    return candidates;
}

// Only the folder is made canonical. Resolving the whole path would follow a link named
// "FiveM.exe" and hide it from the kind check below.
core::Result<std::filesystem::path> validate_fivem_exe(const std::filesystem::path& path) {
    if (!name_is(path, "FiveM.exe")) return core::fail(std::string(invalid_install));
    // A bare "FiveM.exe" has no parent, so the current folder stands in for it.
    const std::filesystem::path parent =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const auto folder = platform::canonical_path(parent);
    if (!folder) return os_error(folder.error());
    std::filesystem::path joined = *folder / path.filename();
    const auto info = platform::link_metadata(joined);
    if (!info || info->kind != platform::FileKind::file) return core::fail(std::string(invalid_install));
    return joined;
}

core::Result<std::filesystem::path> find_fivem_exe_in(const std::vector<std::filesystem::path>& roots) {
    for (const auto& root : roots) {
        for (const auto& candidate : fivem_exe_candidates(root)) {
            // The reason a candidate was refused is dropped; the caller learns only that none was
            // accepted.
            if (auto accepted = validate_fivem_exe(candidate)) return accepted;
        }
    }
    return core::fail("FiveM was not found. Install and set up FiveM, then try again.");
}

core::Result<std::filesystem::path> find_fivem_exe(
    const std::optional<std::filesystem::path>& explicit_path) {
    // A named path that fails is reported as it is, with no fallback to the search, so another
    // installation is not started by surprise.
    if (explicit_path) return validate_fivem_exe(*explicit_path);
    return find_fivem_exe_in(fivem_search_roots());
}

core::Result<std::filesystem::path> resolve_install_dir(const std::filesystem::path& exe_path) {
    // A root folder is its own parent, so it cannot be the path of a file.
    if (!exe_path.has_parent_path() || exe_path.parent_path() == exe_path) {
        return core::fail("Invalid FiveM installation path");
    }
    auto folder = platform::canonical_path(exe_path.parent_path());
    if (!folder) return os_error(folder.error());
    return *folder;
}

// Handles three layouts: the given folder is "FiveM.app" itself, it contains "FiveM.app", or it
// holds the application files directly.
core::Result<std::filesystem::path> resolve_app_dir(const std::filesystem::path& install_dir) {
    std::filesystem::path app_dir = install_dir;
    if (!name_is(install_dir, "FiveM.app")) {
        const std::filesystem::path app = install_dir / "FiveM.app";
        const auto info = platform::link_metadata(app);
        if (info) {
            if (info->kind != platform::FileKind::directory) {
                return core::fail("FiveM configuration is outside the selected installation");
            }
            app_dir = app;
        } else if (info.error().kind != platform::ErrorKind::not_found) {
            // Only a missing "FiveM.app" may lead on to the flat layout; any other failure says
            // nothing about what is there.
            return os_error(info.error());
        } else if (!platform::metadata(install_dir / "CitizenFX.ini") &&
                   !platform::metadata(install_dir / "CoreRT.dll")) {
            // Reached only when both marker files are missing; either one is enough to accept the
            // flat layout.
            return core::fail("FiveM setup is incomplete. Complete the FiveM installation before playing.");
        }
    }
    if (!path_is_within(app_dir, install_dir)) {
        return core::fail("FiveM configuration is outside the selected installation");
    }
    return app_dir;
}

// Reads from the current position, so the file must be freshly opened, and leaves the position
// moved.
bool is_dll_image(const platform::File& file, std::uint64_t file_size) {
    std::array<char, 64> dos{};
    const auto dos_read = file.read_full(dos.data(), dos.size());
    if (!dos_read || *dos_read != dos.size() || dos[0] != 'M' || dos[1] != 'Z') return false;
    const std::uint64_t e_lfanew = read_u32_le(dos.data(), 60);
    // The header must start after the 64-byte DOS header and within the first MiB. The 26 bytes
    // are the signature (4), the file header (20) and the optional header's magic (2).
    if (e_lfanew < 64 || e_lfanew > 1'048'576 || e_lfanew + 26 > file_size) return false;
    if (!file.seek(e_lfanew)) return false;
    std::array<char, 26> pe{};
    const auto pe_read = file.read_full(pe.data(), pe.size());
    if (!pe_read || *pe_read != pe.size()) return false;
    if (std::memcmp(pe.data(), "PE\0\0", 4) != 0) return false;
    const std::uint16_t sections = read_u16_le(pe.data(), 6);
    const std::uint16_t optional_size = read_u16_le(pe.data(), 20);
    const std::uint16_t characteristics = read_u16_le(pe.data(), 22);
    const std::uint16_t magic = read_u16_le(pe.data(), 24);
    if (sections < 1 || sections > 96) return false;
    // Both flags are needed: 0x0002 marks an executable image and 0x2000 a DLL, so a plain exe is
    // refused.
    if ((characteristics & 0x0002) == 0 || (characteristics & 0x2000) == 0) return false;
    // PE32 (0x10B) and PE32+ (0x20B) have 96 and 112 bytes of fixed optional header before the
    // data directories.
    if (magic == 0x10B) {
        if (optional_size < 96) return false;
    } else if (magic == 0x20B) {
        if (optional_size < 112) return false;
    } else {
        return false;
    }
    // The file must reach the end of its section table. With the header at 128, an optional header
    // of 240 bytes and 3 sections, that is 128 + 24 + 240 + 120 = 512 bytes.
    return file_size >= e_lfanew + 24 + optional_size + 40ull * sections;
}

core::Status check_required_files(const std::filesystem::path& app_dir) {
    for (const std::string_view name : required_files) {
        const std::string invalid = "Required FiveM file is invalid or unreadable: " + std::string(name);
        auto file = open_without_links(app_dir / name, platform::OpenAs::file);
        if (!file) {
            if (file.error().kind == platform::ErrorKind::not_found) {
                return core::fail("Required FiveM file is missing: " + std::string(name));
            }
            return core::fail(invalid);
        }
        const auto info = file->info();
        if (!info) return core::fail(invalid);
        // Size and headers come from the same open handle, so they describe the same file even if
        // the path changes meanwhile.
        const bool valid = is_dll_image(*file, info->size);
        file->close();
        if (!valid) return core::fail(invalid);
    }
    return {};
}

}  // namespace fivem
