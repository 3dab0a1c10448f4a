// The test main seen from outside: how a test program built with it ends, run as a child process.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/process.h"
#include "platform/program.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Runs the probe program as a child process, once for each row of a table and filtered to one
// test, then compares its exit code and its joined output with the row. This flag picks what the
// leaking row expects, so it assumes the probe is compiled with the same sanitizer setting as this
// suite.
constexpr bool leak_check = true;
#else
constexpr bool leak_check = false;
#endif

struct Ending {
    const char* name;
    const char* test;
    int exit_code;
    std::string_view in_output;      // on standard output or error
    std::string_view not_in_output;  // on neither
};

TEST(TestMain, EndsWithTheTestsResultAndWithoutStaticDestructorsWhileAJobRuns) {
    // A static destructor in the probe would end it with code 3, so the expected codes alone
    // already tell that ending apart.
    const Ending endings[] = {
        {"passing", "Probe.Passes", 0, "[  PASSED  ] 1 test.", "a static destructor ran"},
        {"failing", "Probe.Fails", 1, "[  FAILED  ] 1 test", "a static destructor ran"},
        {"leaking", "Probe.Leaks", leak_check ? 1 : 0, leak_check ? "detected memory leaks" : "[  PASSED  ] 1 test.", ""},
    };
    const auto program = platform::program_path();
    ASSERT_TRUE(program) << program.error().message();
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        const auto child = platform::run_captured(
            {.program = program->parent_path() / ORLO_TEST_MAIN_PROBE, .arguments = {std::string("--gtest_filter=") + ending.test}});
        ASSERT_TRUE(child) << child.error().message();
        // The framework reports results on standard output, the probe's destructor writes to
        // standard error.
        const std::string output = child->standard_output + child->standard_error;
        EXPECT_EQ(child->exit_code, ending.exit_code) << output;
        EXPECT_NE(output.find(ending.in_output), std::string::npos) << output;
        // Searching for an empty text succeeds at position 0, so a row that forbids nothing has to
        // skip this check.
        if (!ending.not_in_output.empty()) {
            EXPECT_EQ(output.find(ending.not_in_output), std::string::npos) << output;
        }
    }
}

}  // namespace
