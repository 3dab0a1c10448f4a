// The FiveM test stand-ins on Windows: FiveM.exe, PowerShell and Explorer are copies of the Windows
// tests' helper program, which take a name's part (tests/win32/helper.cpp).
#include <stdexcept>

#include "core/paths.h"
#include "platform/process.h"
#include "platform/win32/shell_programs.h"
#include "support.h"
#include "win32/support.h"

namespace fivem_test {

// PowerShell writes a real shortcut and Explorer opens it through the shell, which starts FiveM.exe.
struct FakeInstall::System {
    explicit System(const std::filesystem::path& folder) {
        platform::win32::set_shell_programs_for_testing({
            .powershell = win32_test::stand_in(folder / "system", "powershell.exe"),
            .explorer = win32_test::stand_in(folder / "windows", "explorer.exe"),
        });
    }
    ~System() { platform::win32::reset_shell_programs_for_testing(); }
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

// FiveM runs on after the launch; so does its stand-in, until it is ended here.
FakeInstall::~FakeInstall() {
    const auto recorded = test_support::read_file_if_exists(record);
    if (!recorded) return;
    for (const auto& pid : win32_test::record_values(*recorded, "pid")) {
        if (auto process = platform::Process::open(static_cast<std::uint32_t>(std::stoul(pid)))) {
            (void)process->terminate();
            (void)process->wait(std::chrono::seconds(10));
        }
    }
}

std::optional<Launch> FakeInstall::launched() const {
    if (!wait_for_file(record, std::chrono::seconds(30))) return std::nullopt;
    const std::string text = read_file(record);
    const auto folder = win32_test::record_values(text, "cwd");
    if (folder.size() != 1) throw std::runtime_error("the FiveM stand-in's record names no folder");
    return Launch{core::path_from_utf8(folder.front()), win32_test::record_values(text, "arg")};
}

}  // namespace fivem_test
