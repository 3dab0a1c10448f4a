// The browser stand-in on POSIX: a script named by ORLO_BROWSER_OPENER, which the launcher runs and
// waits for, writes the URL and the argument count to files beside itself.
#include <filesystem>

#include "fixture.h"

namespace service_test {

BrowserStandIn::BrowserStandIn(int exit_code) : program_(dir_.path() / "opener") {
    test_support::write_file(program_, "#!/bin/sh\nprintf '%s' \"$1\" > '" + (dir_.path() / "opened").string() +
                                           "'\nprintf '%s' \"$#\" > '" + (dir_.path() / "count").string() +
                                           "'\nexit " + std::to_string(exit_code) + "\n");
    std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    env_.emplace("ORLO_BROWSER_OPENER", program_.string());
}

BrowserStandIn::~BrowserStandIn() = default;

std::optional<std::string> BrowserStandIn::opened() const {
    return test_support::read_file_if_exists(dir_.path() / "opened");
}

std::optional<std::string> BrowserStandIn::argument_count() const {
    return test_support::read_file_if_exists(dir_.path() / "count");
}

}  // namespace service_test
