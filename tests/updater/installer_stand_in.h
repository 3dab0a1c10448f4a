// A program standing in for the update installer, which records the arguments it was started with
// (installer_stand_in_posix.cpp: a shell script; installer_stand_in_win32.cpp: a copy of the Windows
// tests' helper program).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace updater_test {

// What a test looks at: `home`, a folder of the test's own, and `temp`, where the updater downloads.
struct InstallerStandIn {
    std::filesystem::path home;
    std::filesystem::path temp;

    // The installer's bytes, made larger by `padding` bytes that it never runs.
    std::string bytes(std::size_t padding = 0) const;
    // The argument count and the arguments, one a line, recorded by the installer that was started
    // last; none when it did not run within a generous deadline.
    std::optional<std::vector<std::string>> recorded_arguments() const;
    // Whether an installer has recorded its start.
    bool ran() const;
    // Drops what the installers recorded so far.
    void forget() const;
};

}  // namespace updater_test
