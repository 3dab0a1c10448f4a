// The roots the HTTP client compiles in are the public set of ca-certificates, never what the build
// machine added locally: the build's bundle script, run here as the build runs it. It runs on the build
// machine: under Wine its rules are not tried, and CTest has it collect the roots natively before the
// suite (ORLO_COLLECTED_ROOTS), which compares them with what the Windows program compiled in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "certificates.h"
#include "embedded/ca_bundle.h"
#include "test_support.h"

namespace {

#ifndef _WIN32
// Runs the build's bundle script over a ca-certificates configuration and certificate folder.
std::optional<std::string> collect_roots(const std::filesystem::path& config, const std::filesystem::path& certificates,
                                         const std::filesystem::path& output) {
    const std::string command = std::string("'") + ORLO_CMAKE_COMMAND + "' -DCONFIG='" + config.string() +
                                "' -DCERTIFICATES='" + certificates.string() + "' -DOUTPUT='" + output.string() +
                                "' -P '" + ORLO_CA_SCRIPT + "'";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return test_support::read_file_if_exists(output);
}

TEST(RootCertificates, LeaveOutWhatWasAddedLocallyAndWhatTheConfigurationDeselects) {
    test_support::TempDir dir;
    const auto share = dir.path() / "usr/share/ca-certificates";
    const auto root = service_test::make_certificate("Public Root", nullptr, true);
    const auto deselected = service_test::make_certificate("Deselected Root", nullptr, true);
    const auto unlisted = service_test::make_certificate("Unlisted Root", nullptr, true);
    const auto other_package = service_test::make_certificate("Other Package Root", nullptr, true);
    const auto local = service_test::make_certificate("Company Interception CA", nullptr, true);
    for (const auto* made : {&root, &deselected, &unlisted, &other_package, &local}) ASSERT_TRUE(made->cert);
    test_support::write_file(share / "mozilla/Public_Root.crt", service_test::to_pem(root));
    test_support::write_file(share / "mozilla/Deselected_Root.crt", service_test::to_pem(deselected));
    test_support::write_file(share / "mozilla/Unlisted_Root.crt", service_test::to_pem(unlisted));
    test_support::write_file(share / "other/Other_Package_Root.crt", service_test::to_pem(other_package));
    // The build machine's owner added a root of their own, and the system's generated bundle holds it.
    test_support::write_file(dir.path() / "usr/local/share/ca-certificates/company.crt", service_test::to_pem(local));
    test_support::write_file(dir.path() / "etc/ssl/certs/ca-certificates.crt",
                             service_test::to_pem(root) + service_test::to_pem(other_package) + service_test::to_pem(local));
    const auto config = dir.path() / "etc/ca-certificates.conf";
    test_support::write_file(config,
                             "# line begins with ! is certificate filename to be deselected.\n"
                             "mozilla/Public_Root.crt\n"
                             "!mozilla/Deselected_Root.crt\n"
                             "other/Other_Package_Root.crt\n"
                             "mozilla/Removed_Since.crt\n");

    const auto bundle = collect_roots(config, share, dir.path() / "roots.pem");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(*bundle, service_test::to_pem(root));

    const auto trusted = service_test::make_certificate("127.0.0.1", &root, false);
    ASSERT_TRUE(trusted.cert);
    EXPECT_TRUE(service_test::bundle_trusts(*bundle, trusted));
    for (const auto* issuer : {&local, &deselected, &unlisted, &other_package}) {
        const auto leaf = service_test::make_certificate("127.0.0.1", issuer, false);
        ASSERT_TRUE(leaf.cert);
        EXPECT_FALSE(service_test::bundle_trusts(*bundle, leaf));
    }
}

#endif

TEST(RootCertificates, CompiledInAreThePublicSetOfTheBuildMachine) {
#ifdef _WIN32
    const auto bundle = test_support::read_file_if_exists(ORLO_COLLECTED_ROOTS);
#else
    test_support::TempDir dir;
    const auto bundle = collect_roots(ORLO_CA_CONFIG, ORLO_CA_CERTIFICATES, dir.path() / "roots.pem");
#endif
    ASSERT_TRUE(bundle);
    EXPECT_EQ(embedded::ca_bundle(ORLO_CA_BUNDLE_NAME), *bundle);
}

}  // namespace
