// Loading a library while the program runs, with the system's own zlib as the library: what loads,
// what is refused before the dynamic linker is asked, and the errors that name what is missing.
#include "platform/library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* zlib = "libz.so.1";

TEST(Library, LoadsByFileNameAndItsFunctionsAnswer) {
    const auto library = platform::Library::load(zlib);
    ASSERT_TRUE(library) << library.error().message();
    EXPECT_EQ(library->file_name(), zlib);
    const auto version = library->function_as<const char*()>("zlibVersion");
    ASSERT_TRUE(version) << version.error().message();
    EXPECT_EQ(std::string((*version)()).substr(0, 2), "1.");
}

TEST(Library, ErrorsNameTheFileAndTheFunction) {
    struct Case {
        const char* name;
        const char* file;
        const char* function;  // looked up when the file loads
        std::vector<std::string> in_error;
    };
    const Case cases[] = {
        {"no such file", "liborlo-absent.so.1", nullptr, {"liborlo-absent.so.1"}},
        {"no such function", zlib, "curl_easy_init", {zlib, "curl_easy_init"}},
        {"an absolute path", "/usr/lib/x86_64-linux-gnu/libz.so.1", nullptr,
         {"/usr/lib/x86_64-linux-gnu/libz.so.1: not a library file name"}},
        {"a relative folder", "../libz.so.1", nullptr, {"../libz.so.1: not a library file name"}},
        {"a drive", "C:libz.so.1", nullptr, {"not a library file name"}},
        {"nothing", "", nullptr, {": not a library file name"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto library = platform::Library::load(c.file);
        std::string error;
        if (c.function == nullptr) {
            ASSERT_FALSE(library);
            error = library.error().message();
        } else {
            ASSERT_TRUE(library) << library.error().message();
            const auto function = library->function(c.function);
            ASSERT_FALSE(function);
            error = function.error().message();
        }
        for (const auto& part : c.in_error) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
}

}  // namespace
