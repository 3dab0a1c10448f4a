// The FiveM test stand-ins on POSIX: a FiveM.exe script and copies of /bin/sleep run under FiveM's
// names.
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <stdexcept>

#include "support.h"

extern char** environ;

namespace fivem_test {

struct FakeInstall::System {};

FakeInstall::FakeInstall(const std::filesystem::path& root_folder)
    : root(root_folder),
      exe(root_folder / "FiveM.exe"),
      app(root_folder / "FiveM.app"),
      record(root_folder / "launched.txt") {
    const std::string record_text = record.string();
    write_file(exe,
               "#!/bin/sh\n"
               "{ pwd; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > '" +
                   record_text +
                   ".part'\n"
                   "mv '" +
                   record_text + ".part' '" + record_text + "'\n");
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    write_installation(*this);
}

FakeInstall::~FakeInstall() = default;

// The record is the working folder on the first line and one argument a line after it.
std::optional<Launch> FakeInstall::launched() const {
    if (!wait_for_file(record)) return std::nullopt;
    const std::string text = read_file(record);
    Launch launch;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        if (start == 0) launch.folder = line;
        else launch.arguments.push_back(std::move(line));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return launch;
}

RunningProgram::RunningProgram(const std::filesystem::path& image) {
    std::filesystem::create_directories(image.parent_path());
    std::filesystem::copy_file("/bin/sleep", image, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(image, std::filesystem::perms::owner_all);
    std::string program = image.string();
    std::string seconds = "60";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    // The image path in /proc names the copy only once exec is done, which posix_spawn waits for.
}

bool RunningProgram::ended() {
    if (collected_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) collected_ = true;
    return collected_;
}

RunningProgram::~RunningProgram() {
    if (collected_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

}  // namespace fivem_test
