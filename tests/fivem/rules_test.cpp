// The small text rules of the launch: server addresses, FiveM's arguments, verbatim paths, process names.
#include <gtest/gtest.h>

#include "fivem/address.h"
#include "fivem/closer.h"
#include "fivem/launch.h"

namespace {

// Feeds fixed inputs to four functions and compares the text or verdict they give back. The tests
// share no state and can run in any order. Three of them loop over tables and put the current
// input into the failure output, since one loop stands for many rows.
TEST(ServerAddress, HostAndPortRules) {
    // The longest host accepted: 253 characters pass, and the row that adds one more "a" is
    // refused.
    const std::string long_host(253, 'a');
    // Text without a colon gets the general message; text with a colon that breaks a rule is
    // quoted back whole. Ports run from 1 to 65535, and one plus sign or leading zeros do no harm.
    const struct {
        std::string address;
        std::optional<std::string> message;  // none: accepted
    } cases[] = {
        {"127.0.0.1:30120", std::nullopt},
        {"play.orlo-city.gg:1", std::nullopt},
        {"host:65535", std::nullopt},
        {"host:+30120", std::nullopt},
        {"host:0030120", std::nullopt},
        {long_host + ":1", std::nullopt},
        {"host", "Address must be host:port"},
        {"", "Address must be host:port"},
        {"host:0", "Invalid server address: host:0"},
        {"host:65536", "Invalid server address: host:65536"},
        {"host:-1", "Invalid server address: host:-1"},
        {"host:+", "Invalid server address: host:+"},
        {"host:", "Invalid server address: host:"},
        {":30120", "Invalid server address: :30120"},
        {"host:30 120", "Invalid server address: host:30 120"},
        {"host:++1", "Invalid server address: host:++1"},
        {"[::1]:30120", "Invalid server address: [::1]:30120"},
        {"a:b:30120", "Invalid server address: a:b:30120"},
        {"my_host:30120", "Invalid server address: my_host:30120"},
        {long_host + "a:1", "Invalid server address: " + long_host + "a:1"},
        {"h\xC3\xA9:1", "Invalid server address: h\xC3\xA9:1"},
        {"host:99999999999999999999", "Invalid server address: host:99999999999999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto checked = fivem::check_server_address(c.address);
        if (!c.message) {
            // The streamed part is evaluated only when the check fails, so error() is not called
            // on an accepted address.
            EXPECT_TRUE(checked.has_value()) << checked.error().message();
        } else {
            ASSERT_FALSE(checked.has_value());
            EXPECT_EQ(checked.error().message(), *c.message);
        }
    }
}

TEST(FiveMArguments, BuildIsOptionalAndPureLevelAlwaysThere) {
    EXPECT_EQ(fivem::fivem_arguments({3095, model::UpdateChannel::Release, 1}, "127.0.0.1:30120"),
              "-b3095 -pure_1 fivem://connect/127.0.0.1:30120");
    // Without a build the whole "-b" argument goes, with its space, while a pure level of 0 is
    // still written out.
    EXPECT_EQ(fivem::fivem_arguments({std::nullopt, model::UpdateChannel::Beta, 0}, "host:1"),
              "-pure_0 fivem://connect/host:1");
}

TEST(VerbatimPrefix, IsStrippedForOtherPrograms) {
    // The UNC row must keep two leading backslashes: \\?\UNC\server\share becomes \\server\share.
    // Paths without the prefix come back unchanged.
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"\\\\?\\C:\\Users\\p\\FiveM\\FiveM.exe", "C:\\Users\\p\\FiveM\\FiveM.exe"},
        {"\\\\?\\UNC\\server\\share\\FiveM.exe", "\\\\server\\share\\FiveM.exe"},
        {"C:\\FiveM\\FiveM.exe", "C:\\FiveM\\FiveM.exe"},
        {"/home/p/FiveM/FiveM.exe", "/home/p/FiveM/FiveM.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fivem::strip_verbatim_prefix(c.path), c.text);
    }
}

TEST(FiveMProcessName, MatchesFiveMAndItsHelpersInAnyCase) {
    // Either exactly "fivem.exe" or "fivem_" up to a final ".exe"; "FIVEM_.EXE" shows that nothing
    // need stand between them.
    for (const char* name :
         {"FiveM.exe", "fivem.EXE", "FiveM_b3095_GTAProcess.exe", "fivem_x.exe", "FIVEM_.EXE"}) {
        EXPECT_TRUE(fivem::is_fivem_process_name(name)) << name;
    }
    // Each name misses one part of the rule: "fivemx.exe" has no underscore, "FiveM_.ex" no full
    // ending, "xfivem.exe" a wrong start.
    for (const char* name :
         {"FiveM", "FiveM.exe.bak", "fivemx.exe", "fivem_exe", "FiveM_.ex", "xfivem.exe", ""}) {
        EXPECT_FALSE(fivem::is_fivem_process_name(name)) << name;
    }
}

}  // namespace
