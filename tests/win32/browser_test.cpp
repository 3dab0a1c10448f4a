// Opening a URL through ShellExecuteExW: a scheme nobody handles comes back as the system's error.
// (A real http URL would start a browser, so none is opened here.)
#include "platform/browser.h"

#include <regex>

#include <gtest/gtest.h>

namespace {

TEST(OpenUrlInBrowser, AnUnhandledSchemeIsTheSystemErrorWithItsCode) {
    for (int attempt = 0; attempt < 2; ++attempt) {  // COM is set up and torn down again each time
        const auto opened = platform::open_url_in_browser("orlo-no-such-scheme://sign-in");
        ASSERT_FALSE(opened.has_value());
        EXPECT_TRUE(
            std::regex_match(opened.error().message(), std::regex(".+[^ ] \\(os error [1-9][0-9]*\\)")))
            << opened.error().message();
    }
}

}  // namespace
