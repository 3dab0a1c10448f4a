// "preferences.json" as something other than a plain file, made for real: a pipe and links.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <string>

#include "model/preferences.h"
#include "preferences_fixture.h"

namespace {

namespace fs = std::filesystem;

using model_test::PreferencesFile;

// What is not a plain file is never read: a pipe would block the start in its open for ever (a black
// window), a device reads without end. A link to a plain file is the user's own and is followed.
TEST_F(PreferencesFile, OnlyAPlainFileIsReadAndAPipeDoesNotBlock) {
    const std::string valid = "{\"favorites\":[\"a\"]}";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        std::string message;  // empty: the load succeeds with the favourite "a"
    };
    const Case cases[] = {
        {"a pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "preferences.json is not a regular file"},
        {"a link to a device", [](const fs::path& at) { fs::create_symlink("/dev/null", at); },
         "preferences.json is not a regular file"},
        {"a link to a folder", [&](const fs::path& at) { fs::create_directory_symlink(root_, at); },
         "preferences.json is not a regular file"},
        {"a link to a plain file",
         [&](const fs::path& at) {
             std::ofstream(root_ / "elsewhere.json", std::ios::binary) << valid;
             fs::create_symlink(root_ / "elsewhere.json", at);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder());
        fs::remove(file());
        c.plant(file());
        // Before the mend the pipe blocked the load in its open: a writer that comes after a few
        // seconds lets it go, so that such a failure ends the test instead of hanging it.
        auto loading = std::async(std::launch::async, [] { return model::load_preferences(); });
        if (loading.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
            ADD_FAILURE() << "the load blocked";
            const int writer = ::open(file().c_str(), O_WRONLY | O_NONBLOCK);
            if (writer != -1) ::close(writer);
        }
        const auto loaded = loading.get();
        if (c.message.empty()) {
            ASSERT_TRUE(loaded) << loaded.error().message();
            EXPECT_EQ(loaded->favorites, (std::set<std::string>{"a"}));
        } else {
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.error().message(), c.message);
        }
    }
}

}  // namespace
