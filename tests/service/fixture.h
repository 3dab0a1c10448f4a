// What the service suites share: a temporary folder and a stand-in for the program that opens URLs
// in the browser (browser_stand_in_posix.cpp and browser_stand_in_win32.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "test_support.h"

namespace service_test {

using test_support::TempDir;

// For one test, the URLs the launcher hands to the browser go to a stand-in that records the URL it
// was given and how many arguments came with it. With a non-zero `exit_code` the opener fails instead.
// POSIX: ORLO_BROWSER_OPENER names a script that the launcher waits for. Windows: the shell's handler
// of http and https links starts a copy of the Windows tests' helper program without waiting for it,
// so the answers below wait for a stand-in still running to end; a failing opener is one that cannot
// be started.
class BrowserStandIn {
public:
    explicit BrowserStandIn(int exit_code = 0);
    ~BrowserStandIn();
    BrowserStandIn(const BrowserStandIn&) = delete;
    BrowserStandIn& operator=(const BrowserStandIn&) = delete;

    // The URL the opener received, or none when it never ran.
    std::optional<std::string> opened() const;
    // How many arguments the opener received after its own name.
    std::optional<std::string> argument_count() const;

private:
    TempDir dir_{"orlo-browser"};
    std::filesystem::path program_;
    std::optional<test_support::ScopedEnv> env_;
};

}  // namespace service_test
