// Real things for the FiveM tests: temporary folders, files with exact bytes, minimal DLL images, fake
// FiveM installations and running fake FiveM processes. What differs between systems is in
// support_posix.cpp and support_win32.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/fs.h"
#include "test_support.h"

namespace fivem_test {

using test_support::read_file;
using test_support::TempDir;
using test_support::wait_for_file;
using test_support::write_file;

std::string read_fixture(std::string_view name);

struct DllShape {
    std::uint32_t e_lfanew = 64;
    std::uint16_t sections = 1;
    std::uint16_t magic = 0x20B;
    std::uint16_t optional_size = 240;
    std::uint16_t characteristics = 0x2022;  // executable image, large-address aware, DLL
    std::string signature = std::string("PE\0\0", 4);
    std::int64_t size_change = 0;  // bytes added to (or cut from) the minimal size
};
std::string dll_image(const DllShape& shape = {});

// An rpf header: magic, entry count, names length, and `total_size` bytes in all (at least 16).
std::string rpf_archive(std::uint32_t entries, std::uint32_t names_length, std::size_t total_size);

// How a FiveM.exe stand-in was started.
struct Launch {
    std::filesystem::path folder;
    std::vector<std::string> arguments;
    bool operator==(const Launch&) const = default;
};

// A FiveM installation: FiveM.exe (a stand-in that records its working folder and arguments),
// FiveM.app with CoreRT.dll and the three required DLLs, and an empty mods folder. On POSIX FiveM.exe
// is a script that ends once it has written its record. On Windows it is a copy of the Windows tests'
// helper program, which runs until it is ended, as FiveM does, and is ended with the installation;
// and since Wine has neither PowerShell nor Explorer, which the launch goes through, stand-ins for
// them write and open a real shortcut while the installation lives.
struct FakeInstall {
    explicit FakeInstall(const std::filesystem::path& root);
    ~FakeInstall();
    FakeInstall(const FakeInstall&) = delete;
    FakeInstall& operator=(const FakeInstall&) = delete;

    // How FiveM.exe was started, once it has recorded it; none when it did not run within a while.
    std::optional<Launch> launched() const;

    std::filesystem::path root;
    std::filesystem::path exe;
    std::filesystem::path app;
    std::filesystem::path record;  // written by FiveM.exe when it runs

private:
    struct System;  // what the system's own FiveM.exe needs besides
    std::unique_ptr<System> system_;
};

// The files of the installation but FiveM.exe, which each system's FakeInstall adds.
void write_installation(const FakeInstall& install);

#ifndef _WIN32
// A running program (a copy of a sleeping program) at `image`; killed and collected when dropped. The
// Windows suite has its own (tests/win32).
class RunningProgram {
public:
    explicit RunningProgram(const std::filesystem::path& image);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    pid_t pid() const { return pid_; }
    // Whether the process has ended; collects it when it has.
    bool ended();

private:
    pid_t pid_ = -1;
    bool collected_ = false;
};
#endif

// Held by every test that runs programs under FiveM's names: the closer sees every process of the
// machine, so such tests in parallel test processes would close or refuse each other's programs.
class FiveMProcessTestLock {
public:
    FiveMProcessTestLock();
    ~FiveMProcessTestLock();
    FiveMProcessTestLock(const FiveMProcessTestLock&) = delete;
    FiveMProcessTestLock& operator=(const FiveMProcessTestLock&) = delete;

private:
    std::optional<platform::LockFile> lock_;
};

}  // namespace fivem_test
