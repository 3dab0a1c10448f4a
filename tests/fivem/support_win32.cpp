// The FiveM test stand-ins on Windows: FiveM.exe, PowerShell and Explorer are copies of the Windows
// tests' helper program, which take a name's part (tests/win32/helper.cpp).
#include <stdexcept>
#include <vector>

#include "core/paths.h"
#include "fivem/install.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/win32/shell_programs.h"
#include "support.h"
#include "win32/support.h"

namespace fivem_test {

namespace {

// The running processes whose program lies in `folder`.
std::vector<platform::Process> programs_in(const std::filesystem::path& folder) {
    std::vector<platform::Process> found;
    const auto within = platform::canonical_path(folder);
    const auto running = platform::list_processes();
    if (!within || !running) return found;
    for (const auto& entry : *running) {
        auto process = platform::Process::open(entry.pid);
        if (!process) continue;
        const auto image = process->image_path();
        if (!image) continue;
        const auto program = platform::canonical_path(*image);
        if (program && fivem::path_is_within(*program, *within)) found.push_back(std::move(*process));
    }
    return found;
}

}  // namespace

// PowerShell writes a real shortcut and Explorer opens it through the shell, which starts FiveM.exe.
struct FakeInstall::System {
    explicit System(const std::filesystem::path& folder_) : folder(folder_) {
        platform::win32::set_shell_programs_for_testing({
            .powershell = win32_test::stand_in(folder / "system", "powershell.exe"),
            .explorer = win32_test::stand_in(folder / "windows", "explorer.exe"),
        });
    }
    ~System() {
        platform::win32::reset_shell_programs_for_testing();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;  // beside the installation, whose folder holds what a player's does
    test_support::ScopedEnv shell{"ORLO_TEST_SHELL", "windows"};
};

FakeInstall::FakeInstall(const std::filesystem::path& root_folder)
    : root(root_folder),
      exe(root_folder / "FiveM.exe"),
      app(root_folder / "FiveM.app"),
      record(root_folder / "FiveM.exe.record"),
      system_(std::make_unique<System>(root_folder.parent_path() / (root_folder.filename().native() + L" shell"))) {
    win32_test::stand_in(root, "FiveM.exe");
    write_installation(*this);
}

// FiveM runs on after the launch, and so does its stand-in, until it is ended here; a launch starts
// Explorer without waiting for it, so its stand-in may still be starting FiveM.exe: it ends first.
FakeInstall::~FakeInstall() {
    test_support::wait_until([&] { return programs_in(system_->folder).empty(); }, std::chrono::seconds(30));
    for (const auto& process : programs_in(root)) {
        (void)process.terminate();
        (void)process.wait(std::chrono::seconds(10));
    }
}

std::optional<Launch> FakeInstall::launched() const {
    const auto recorded = win32_test::wait_for_file(record, std::chrono::seconds(30));
    if (!recorded) return std::nullopt;
    const std::string& text = *recorded;
    const auto folder = win32_test::record_values(text, "cwd");
    if (folder.size() != 1) throw std::runtime_error("the FiveM stand-in's record names no folder");
    return Launch{core::path_from_utf8(folder.front()), win32_test::record_values(text, "arg")};
}

}  // namespace fivem_test
