// libcurl as the HTTP layer loads it: the program's own library sets itself up safely from any thread,
// and a file that is missing or is not libcurl gives "Could not load the HTTP library: " and why.
#include "service/curl_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CurlLibrary, TheProgramsLibraryIsNoOlderThanItsHeadersAndSetsItselfUpOnAnyThread) {
    const auto& curl = service::curl_library();
    ASSERT_TRUE(curl) << curl.error().message();
    const curl_version_info_data* version = curl->version_info(CURLVERSION_NOW);
    ASSERT_NE(version, nullptr);
    EXPECT_GE(version->version_num, static_cast<unsigned>(LIBCURL_VERSION_NUM)) << version->version;
    // The first request sets the library up on a job thread while other threads run.
    EXPECT_NE(version->features & CURL_VERSION_THREADSAFE, 0) << version->version;
    EXPECT_NE(std::string(version->ssl_version).find("OpenSSL"), std::string::npos) << version->ssl_version;
}

TEST(CurlLibrary, AFileThatIsMissingOrIsNotLibcurlSaysWhy) {
    struct Case {
        const char* name;
        const char* file;
        const char* reason;  // after "Could not load the HTTP library: "
    };
    const Case cases[] = {
        {"missing", "liborlo-absent.so.4", "liborlo-absent.so.4"},
        {"not libcurl", "libz.so.1", "curl_global_init"},
        {"a path", "/usr/lib/x86_64-linux-gnu/libcurl.so.4", "not a library file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto curl = service::load_curl(c.file);
        ASSERT_FALSE(curl);
        const std::string& message = curl.error().message();
        EXPECT_TRUE(message.starts_with("Could not load the HTTP library: ")) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

}  // namespace
