// The running FiveM closer: snapshot, open and verify all, then terminate all, then wait for all.
#include "fivem/closer.h"

#include <vector>

#include "core/paths.h"
#include "core/unicode.h"
#include "fivem/install.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace fivem {

namespace {

// Ends running FiveM processes in three passes over a single process snapshot. The first opens
// each process with a matching name and classifies its image path against the installation root
// derived from exe_path; the opened processes are kept in `taken`. Only when that pass finishes
// without an error are they terminated, and then each is waited for. Keeping them open between the
// passes ties the later steps to the processes that were checked, not to bare ids that could be
// reused.
constexpr std::string_view could_not_close = "Could not close FiveM. Close it and try again.";
constexpr std::string_view could_not_verify = "Could not verify the running FiveM path";

// A FiveM of another installation is recognised by its "FiveM.exe" in the image's folder or up to
// three folders above it.
bool has_fivem_exe_nearby(const std::filesystem::path& image) {
    std::filesystem::path folder = image.parent_path();
    for (int looked = 0; looked < 4 && !folder.empty(); ++looked) {
        const auto info = platform::link_metadata(folder / "FiveM.exe");
        if (info && info->kind == platform::FileKind::file) return true;
        // At the top of a drive the parent of the folder is the folder itself, so going on would
        // only look in the same place again.
        if (!folder.has_relative_path()) break;
        folder = folder.parent_path();
    }
    return false;
}

// Gives the folder of the executable, or the one above it when that folder is "FiveM.app":
// "C:/Games/FiveM/FiveM.app/x.exe" gives "C:/Games/FiveM". A bare file name has no parent folder
// and gives nothing.
std::optional<std::filesystem::path> installation_root(const std::filesystem::path& exe_path) {
    std::filesystem::path root = exe_path.parent_path();
    if (root.empty() || root == exe_path) return std::nullopt;
    if (core::ascii_iequals(core::path_to_utf8(root.filename()), "FiveM.app")) {
        const std::filesystem::path parent = root.parent_path();
        if (parent.empty() || parent == root) return std::nullopt;
        root = parent;
    }
    return root;
}

}  // namespace

bool is_fivem_process_name(std::string_view name) {
    const std::string lower = core::ascii_lowercase(name);
    // Ten is the length of "fivem_" plus ".exe", so "fivem_.exe" is the shortest prefixed name
    // accepted.
    return lower == "fivem.exe" ||
           (lower.size() >= 10 && lower.starts_with("fivem_") && lower.ends_with(".exe"));
}

core::Result<FiveMImage> classify_fivem_image(const std::filesystem::path& image,
                                              const std::filesystem::path& root) {
    // The snapshot's name was taken earlier: the id may belong to another program by now, and only
    // what still runs under FiveM's name may be closed.
    if (!is_fivem_process_name(core::path_to_utf8(image.filename()))) return FiveMImage::not_fivem;
    // The root arrives in canonical form, so the image must be brought to the same form before the
    // two are compared.
    const auto canonical_image = platform::canonical_path(image);
    if (!canonical_image) return std::unexpected(canonical_image.error().error);
    if (path_is_within(*canonical_image, root) || has_fivem_exe_nearby(*canonical_image))
        return FiveMImage::fivem;
    return FiveMImage::unverified;
}

core::Status close_running_fivem(const std::filesystem::path& exe_path,
                                 std::chrono::milliseconds wait_limit) {
    const auto root_path = installation_root(exe_path);
    if (!root_path) return core::fail("Invalid FiveM installation path");
    const auto root = platform::canonical_path(*root_path);
    if (!root) return std::unexpected(root.error().error);

    const auto snapshot = platform::list_processes();
    if (!snapshot) return core::fail("Could not inspect running FiveM processes", snapshot.error().error);

    std::vector<platform::Process> taken;
    for (const platform::ProcessEntry& entry : *snapshot) {
        if (!is_fivem_process_name(entry.name)) continue;
        auto process = platform::Process::open(entry.pid);
        if (!process) {
            // The process may have ended since the snapshot; then there is nothing to close and it
            // is skipped. Other failures stop the whole call while nothing has been terminated
            // yet. The image path query below follows the same rule.
            if (process.error().kind == platform::ErrorKind::not_found) continue;
            return core::fail(std::string(could_not_close), process.error().error);
        }
        const auto image = process->image_path();
        if (!image) {
            if (image.error().kind == platform::ErrorKind::not_found) continue;
            return core::fail(std::string(could_not_verify), image.error().error);
        }
        const auto kind = classify_fivem_image(*image, *root);
        if (!kind) return std::unexpected(kind.error());
        if (*kind == FiveMImage::not_fivem) continue;
        if (*kind == FiveMImage::unverified) return core::fail(std::string(could_not_verify));
        taken.push_back(std::move(*process));
    }

    for (const platform::Process& process : taken) {
        const auto exited = process.has_exited();
        if (exited && *exited) continue;
        if (process.terminate()) continue;
        // terminate can fail because the process ended just after the check above, so its state is
        // read again before this counts as an error. Processes handled earlier in the loop stay
        // terminated even then.
        const auto exited_now = process.has_exited();
        if (!exited_now || !*exited_now) return core::fail(std::string(could_not_close));
    }
    for (const platform::Process& process : taken) {
        // The limit applies to each process in turn, so the total wait can reach the limit times
        // the number of processes. An empty list succeeds at once.
        const auto ended = process.wait(wait_limit);
        if (!ended || !*ended) return core::fail("FiveM is still closing. Try again shortly.");
    }
    return {};
}

}  // namespace fivem
