// The libraries orlo-launcher starts with, as the dynamic loader lists them without running it: the
// HTTP library and what it pulls in are not among them, since the first request loads them on its job
// thread, so the window opens without paying for them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/process.h"

namespace {

TEST(ProgramLibraries, TheProgramStartsWithoutTheHttpLibraryOrWhatItPullsIn) {
    // The loader prints the libraries it would load, and ends before the program's own code runs.
    const auto listed = platform::run_captured(
        platform::Command{ORLO_LAUNCHER_PROGRAM, {}, {{"LD_TRACE_LOADED_OBJECTS", "1"}}, std::nullopt});
    ASSERT_TRUE(listed) << listed.error().message();
    ASSERT_EQ(listed->exit_code, 0) << listed->standard_error;
    const std::string& libraries = listed->standard_output;
    // The list is the loader's: the program's own UI libraries are on it.
    ASSERT_NE(libraries.find("libQt6Gui.so"), std::string::npos) << libraries;
    for (const char* absent : {"libcurl", "libssl.so", "libcrypto.so", "libnghttp2", "libidn2", "libssh2", "libpsl"}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(libraries.find(absent), std::string::npos) << libraries;
    }
}

}  // namespace
