// Real things for the FiveM tests: temporary folders, fixtures, DLL images, fake installations, processes.
#include "support.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fivem/closer.h"
#include "platform/process.h"

extern char** environ;

namespace fivem_test {

std::string read_fixture(std::string_view name) {
    return read_file(std::filesystem::path(FIVEM_FIXTURES) / name);
}

namespace {

void put_u16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
    put_u16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    put_u16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::string dll_image(const DllShape& shape) {
    const std::int64_t minimal =
        std::int64_t{shape.e_lfanew} + 24 + shape.optional_size + 40 * std::int64_t{shape.sections};
    const std::int64_t size = std::max<std::int64_t>(minimal + shape.size_change, 64);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    const std::size_t pe = shape.e_lfanew;
    if (pe + 26 <= bytes.size()) {
        bytes.replace(pe, 4, shape.signature.substr(0, 4));
        put_u16(bytes, pe + 4, 0x8664);
        put_u16(bytes, pe + 6, shape.sections);
        put_u16(bytes, pe + 20, shape.optional_size);
        put_u16(bytes, pe + 22, shape.characteristics);
        put_u16(bytes, pe + 24, shape.magic);
    }
    put_u32(bytes, 60, shape.e_lfanew);
    return bytes;
}

std::string rpf_archive(std::uint32_t entries, std::uint32_t names_length, std::size_t total_size) {
    std::string bytes(std::max<std::size_t>(total_size, 16), '\0');
    bytes.replace(0, 4, "\x37\x46\x50\x52");
    put_u32(bytes, 4, entries);
    put_u32(bytes, 8, names_length);
    bytes.resize(total_size);
    return bytes;
}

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
    write_file(app / "CoreRT.dll", dll_image());
    for (const char* name : {"rage-scripting-five.dll", "adhesive.dll", "nui-core.dll"})
        write_file(app / name, dll_image());
    std::filesystem::create_directories(app / "mods");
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

FiveMProcessTestLock::FiveMProcessTestLock() {
    const auto path = std::filesystem::temp_directory_path() / "orlo-fivem-process-tests.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ == -1) throw std::runtime_error("cannot open " + path.string());
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) throw std::runtime_error("cannot lock " + path.string());
    }
}

FiveMProcessTestLock::~FiveMProcessTestLock() {
    // A FiveM that a launch started runs detached and may outlive the test by a moment (its folder
    // already gone); the next holder's closer would find it and refuse to go on. Wait for it first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto running = platform::list_processes();
        if (!running) break;
        bool fivem_left = false;
        for (const auto& entry : *running) fivem_left = fivem_left || fivem::is_fivem_process_name(entry.name);
        if (!fivem_left) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fd_);
}

}  // namespace fivem_test
