// The update install end to end: the installer downloaded from the test service into a temporary
// folder, checked, and started as a stand-in that records its arguments.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <thread>
#include <vector>

#include "fixture.h"
#include "installer_stand_in.h"
#include "platform/fs.h"
#include "test-service/test_service.h"
#include "updater/updater.h"
#ifdef _WIN32
#include "platform/win32/os_error.h"
#endif

namespace {

namespace ts = test_service;
using namespace std::chrono_literals;

// Drives updater::download_and_install_update from a release record to a started program. The
// fixture serves the installer bytes, the updater downloads them into a new folder under
// options.temp_dir, checks size and digest, and starts the file, and stand_in reports the
// arguments it was given. Tests alter the record, the framing of the response or the files beside
// the program, then look at the error, the request log and what is left in the temporary folder.
// The folder stays after a successful start and is gone after the failed downloads and the failed
// start. The last test calls verify_downloaded_file directly.
constexpr std::string_view installer_folder = "/updates/stable/windows-x64/";

// Copies the fields as they are, without checking them, so that a record a test has spoiled
// reaches the updater unchanged.
model::Release to_model(const ts::Release& release) {
    model::Release model;
    model.version = release.version;
    model.filename = release.filename;
    model.size = release.size;
    model.sha256 = release.sha256;
    model.channel = release.channel;
    model.target = release.target;
    return model;
}

// Sets up a program folder, an empty temporary folder and a service for one test. The program lies
// under home and not under temp, so whatever temp_entries lists there was left by an install.
class UpdateInstall : public ::testing::Test {
protected:
    UpdateInstall() {
        // The folder has to exist before the program file is written into it at the end of the
        // constructor.
        std::filesystem::create_directories(program_dir());
        options.program_path = program_dir() / "orlo-launcher.exe";
        options.temp_dir = temp.path();
        updater_test::write_file(*options.program_path, "MZ");
    }

    // The spaces in this path matter: the updater passes the folder on in one switch, which has to
    // arrive as a single argument.
    std::filesystem::path program_dir() const { return home.path() / "Program Files" / "ORLO Launcher"; }
    // The installer's bytes, `padding` bytes long at least, so that the download spans many pieces.
    std::string installer(std::size_t padding = 0) const { return stand_in.bytes(padding); }

    // Serves the bytes under the release's file name and returns a matching record. No manifest is
    // published, since the install is handed the release directly. Changing the returned copy does
    // not change what is served, and the mismatch tests rely on that.
    ts::Release publish(const std::string& bytes, std::string version = "0.3.0") {
        const auto release = ts::Release::for_installer(std::move(version), bytes);
        svc.set_installer(release.filename, bytes);
        return release;
    }

    // Takes the service's kind of release, so that tests can pass the result of publish straight
    // on; the other overload does the work.
    core::Status install(const ts::Release& release) { return install(to_model(release)); }
    core::Status install(const model::Release& release) {
        return updater::download_and_install_update(svc.base_url(), release, options);
    }

    std::optional<std::vector<std::string>> recorded_arguments() const { return stand_in.recorded_arguments(); }

    std::vector<std::filesystem::path> temp_entries() const {
        std::vector<std::filesystem::path> entries;
        // Lists the top level only, so one download folder counts as one entry whatever it holds.
        for (const auto& entry : std::filesystem::directory_iterator(temp.path())) entries.push_back(entry.path());
        return entries;
    }

    std::string installer_url(const ts::Release& release) const {
        return svc.base_url() + std::string(installer_folder) + release.filename;
    }

    ts::TestService svc;
    updater_test::TempDir temp;
    updater_test::TempDir home;
    // Passed by reference to nothing but the install call, so a test may change a path here at any
    // time before it calls install.
    updater::InstallOptions options;
    // Built from home and temp, which must stay declared above it, because members are initialised
    // in the order of their declaration.
    updater_test::InstallerStandIn stand_in{home.path(), temp.path()};
};

// Follows one install through its traces: the recorded arguments, the folder and file on disk, and
// the request log.
TEST_F(UpdateInstall, StartsTheVerifiedInstallerWithoutSwitchesWhenNotInstalledByIt) {
    const std::string bytes = installer(300 * 1024);
    const auto release = publish(bytes);
    const auto installed = install(release);
    ASSERT_TRUE(installed) << installed.error().full_text();

    // The first recorded entry is the number of arguments, so a single "0" means that the program
    // ran and was given none.
    EXPECT_EQ(recorded_arguments(), std::vector<std::string>{"0"});
    const auto entries = temp_entries();
    // The folder must outlive the call, because the started installer runs from the file in it.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(std::regex_match(entries[0].filename().string(), std::regex("orlo-launcher-update-[A-Za-z0-9]{6}")));
    const auto downloaded = entries[0] / "orlo-launcher-0.3.0.exe";
    EXPECT_EQ(updater_test::read_file(downloaded), bytes);
#ifndef _WIN32
    struct stat st{};
    ASSERT_EQ(::stat(downloaded.c_str(), &st), 0);
    // Asks for the owner's execute bit, without which the file could not be started on these
    // systems.
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
#endif

    const auto requests = svc.requests();
    // A single request shows that the manifest is not fetched again on the way.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, std::string(installer_folder) + "orlo-launcher-0.3.0.exe");
}

TEST_F(UpdateInstall, PassesTheSilentSwitchesWhenAnUninstallerLiesBesideTheProgram) {
    // A file of this name beside the program is what marks an installation made by the installer.
    updater_test::write_file(program_dir() / "unins000.exe", "MZ");
    const auto installed = install(publish(installer()));
    ASSERT_TRUE(installed) << installed.error().full_text();
    // The order is compared as well. The leading "9" counts the switches after it, and the last of
    // them sends the update to the folder the program runs from.
    const std::vector<std::string> expected = {
        "9",
        "/VERYSILENT",
        "/SUPPRESSMSGBOXES",
        "/NORESTART",
        "/CLOSEAPPLICATIONS",
        "/NORESTARTAPPLICATIONS",
        "/SP-",
        "/RESTARTEXITCODE=3010",
        "/ORLOUPDATE",
        "/DIR=" + program_dir().string(),
    };
    EXPECT_EQ(recorded_arguments(), expected);
}

TEST_F(UpdateInstall, AnUninstallerFolderIsNoMarkOfAnInstall) {
    // The same name as in the test before, but as a directory, so looking only for the name's
    // existence would wrongly choose the silent switches.
    std::filesystem::create_directory(program_dir() / "unins000.exe");
    const auto installed = install(publish(installer()));
    ASSERT_TRUE(installed) << installed.error().full_text();
    EXPECT_EQ(recorded_arguments(), std::vector<std::string>{"0"});
}

// Neither response has a Content-Length that could be compared with the release's size, so
// acceptance rests on the bytes counted and hashed on the way.
TEST_F(UpdateInstall, AcceptsEveryFramingOfAWholeInstaller) {
    const std::string bytes = installer(100 * 1024);
    struct Case {
        const char* name;
        ts::Fault fault;
    };
    const Case cases[] = {
        {"chunked, without Content-Length", ts::Fault::pass().chunked()},
        // Its Content-Length counts compressed bytes; the streamed size and digest still hold.
        {"gzip-encoded", ts::Fault::pass().gzipped()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.clear_faults();
        svc.set_fault({"GET", std::string(installer_folder) + "*"}, c.fault);
        // Without this the second row could pass on the arguments recorded by the first.
        stand_in.forget();
        const auto installed = install(publish(bytes));
        ASSERT_TRUE(installed) << installed.error().full_text();
        EXPECT_EQ(recorded_arguments(), std::vector<std::string>{"0"});
    }
    // Each accepted install leaves its own folder, so two rows leave two.
    EXPECT_EQ(temp_entries().size(), std::size(cases));
}

// Mismatches are caught at three points, and the message tells which. For N served bytes and a
// size of N + 1, a Content-Length of N is refused as a wrong size, and without it the stream ends
// as incomplete. With a size of N - 1 the stream without a usable length is too large. The digest
// decides only when the sizes agree.
TEST_F(UpdateInstall, RefusesADownloadThatIsNotTheReleaseAndLeavesNoFolder) {
    const std::string bytes = installer(100 * 1024);
    struct Case {
        const char* name;
        std::function<void(ts::Release&)> change;
        std::optional<ts::Fault> fault;
        std::string expected;
    };
    const Case cases[] = {
        {"Content-Length one byte short of the size", [](auto& r) { r.size += 1; }, std::nullopt,
         "Update download size does not match"},
        {"Content-Length one byte over the size", [](auto& r) { r.size -= 1; }, std::nullopt,
         "Update download size does not match"},
        // A body ended by closing the connection is the real case; the test service holds such a
        // connection for its keep-alive time, so only this one case uses that framing.
        {"ends one byte early without Content-Length", [](auto& r) { r.size += 1; },
         ts::Fault::pass().without_content_length(), "Update download is incomplete"},
        {"one byte too many without Content-Length", [](auto& r) { r.size -= 1; }, ts::Fault::pass().chunked(),
         "Update download is larger than expected"},
        {"one byte too many, gzip-encoded", [](auto& r) { r.size -= 1; }, ts::Fault::pass().gzipped(),
         "Update download is larger than expected"},
        {"ends early, gzip-encoded", [](auto& r) { r.size += 1; }, ts::Fault::pass().gzipped(),
         "Update download is incomplete"},
        {"wrong digest", [](auto& r) { r.sha256 = ts::sha256_hex("something else"); }, std::nullopt,
         "Update file checksum does not match"},
        {"wrong digest without Content-Length", [](auto& r) { r.sha256 = ts::sha256_hex("x"); },
         ts::Fault::pass().chunked(), "Update file checksum does not match"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.clear_faults();
        if (c.fault) svc.set_fault({"GET", std::string(installer_folder) + "*"}, *c.fault);
        auto release = publish(bytes);
        // Changed after publishing, so the service still sends the original bytes and only the
        // record is wrong.
        c.change(release);
        const auto installed = install(release);
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error().message(), c.expected);
        EXPECT_TRUE(temp_entries().empty());
        // No refused download may be started, even if its folder has been removed since.
        EXPECT_FALSE(stand_in.ran());
    }
}

// The size is raised by one and the service declares that same length, so the comparison of
// lengths passes and the missing byte shows up only while the body is read.
TEST_F(UpdateInstall, ATransferCutShortOfItsContentLengthIsAReadFailure) {
    const std::string bytes = installer(10 * 1024);
    auto release = publish(bytes);
    release.size += 1;
    // The declared length matches the release, but the body stops a byte short and the connection closes.
    svc.set_fault({"GET", std::string(installer_folder) + "*"}, ts::Fault::pass().with_declared_length(release.size));
    const auto installed = install(release);
    ASSERT_FALSE(installed);
    // The transfer error is returned as it is, starting with the address, and not under the
    // general download message that a failed request gets.
    EXPECT_TRUE(installed.error().message().starts_with(installer_url(release))) << installed.error().full_text();
    EXPECT_TRUE(temp_entries().empty());
}

// Statuses other than 200 and an unreachable service share one outer message. What differs is the
// cause: error statuses and connection failures have one that starts with the address, while 204,
// a redirect and 206 have none.
TEST_F(UpdateInstall, AFailedRequestIsAFailedDownload) {
    const auto release = publish(installer());
    struct Case {
        const char* name;
        ts::Fault fault;
        std::optional<std::string> cause;
    };
    // The 206 row sends a whole installer and is still refused, so the status decides before the
    // body is considered.
    const Case cases[] = {
        {"404", ts::Fault::error(404, "Not found"), installer_url(release) + ": status code 404"},
        {"500", ts::Fault::error(500, "broken"), installer_url(release) + ": status code 500"},
        {"204", ts::Fault::answer(204, "", std::nullopt), std::nullopt},
        {"redirect", ts::Fault::redirect(302, svc.base_url() + "/elsewhere"), std::nullopt},
        {"200 of another kind", ts::Fault::answer(206, installer(), "application/octet-stream"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.clear_faults();
        svc.set_fault({"GET", std::string(installer_folder) + "*"}, c.fault);
        const auto installed = install(release);
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error().message(), "Could not download the update");
        if (c.cause) {
            ASSERT_NE(installed.error().cause(), nullptr);
            EXPECT_EQ(installed.error().cause()->message(), *c.cause);
        } else {
            // A row without an expected cause demands that there is none, rather than leaving it
            // unchecked.
            EXPECT_EQ(installed.error().cause(), nullptr);
        }
        EXPECT_TRUE(temp_entries().empty());
    }
    // The log is not cleared between rows, so this one count covers the whole table.
    EXPECT_EQ(svc.request_count({"", "/elsewhere"}), 0u);

    // Has to come after the table, whose rows need a running service.
    svc.stop();
    const auto unreachable = install(release);
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error().message(), "Could not download the update");
    ASSERT_NE(unreachable.error().cause(), nullptr);
    EXPECT_TRUE(unreachable.error().cause()->message().starts_with(installer_url(release)));
}

// The install does not rely on an earlier check having validated the record: a broken one is
// refused before a request is made or a folder is created.
TEST_F(UpdateInstall, ChecksTheReleaseAgainBeforeDownloading) {
    const auto release = to_model(publish(installer()));
    // The first two rows put path parts into the file name alone. The third puts them into the
    // version and builds the file name to match it, so comparing the two would find nothing wrong
    // and the version rule has to refuse.
    const std::vector<std::function<void(model::Release&)>> changes = {
        [](auto& r) { r.filename = "../../orlo-launcher-0.3.0.exe"; },
        [](auto& r) { r.filename = "orlo-launcher-0.3.0.exe/../../x"; },
        [](auto& r) { r.version = "0.3.0/.."; r.filename = "orlo-launcher-0.3.0/...exe"; },
        [](auto& r) { r.sha256 = "x"; },
        [](auto& r) { r.size = 0; },
        [](auto& r) { r.channel = "beta"; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        // Starts again from the valid record, so that the changes do not add up.
        auto changed = release;
        changes[i](changed);
        const auto installed = install(changed);
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error().message(), "Invalid update manifest");
    }
    EXPECT_EQ(svc.requests().size(), 0u);
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(UpdateInstall, RefusesABaseOutsideTheRule) {
    // The host is the one named in the exception, but the scheme is ftp, so the exception must not
    // stretch to other schemes. The release is valid and published, which leaves the base address
    // as the only reason to refuse.
    const auto installed = updater::download_and_install_update("ftp://localhost", to_model(publish(installer())), options);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message(), "API requires HTTPS, except localhost");
    EXPECT_EQ(svc.requests().size(), 0u);
}

TEST_F(UpdateInstall, AnInstallerThatCannotStartIsReportedAndRemoved) {
    // The record is made from these same bytes, so size and digest hold and the failure comes only
    // when the file is started.
    const auto installed = install(publish("not a program\n"));
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message(), "Could not start the update installer");
    ASSERT_NE(installed.error().cause(), nullptr);
    EXPECT_TRUE(temp_entries().empty());
}

TEST_F(UpdateInstall, AMissingTemporaryFolderIsTheSystemsError) {
    // Points at a folder that was never created, so the updater cannot make its own folder inside
    // it.
    options.temp_dir = temp.path() / "missing";
    const auto installed = install(publish(installer()));
    ASSERT_FALSE(installed);
#ifdef _WIN32
    EXPECT_EQ(installed.error().message(), platform::win32::error_text(ERROR_PATH_NOT_FOUND));
#else
    // The expected text is that of the system error itself, without an update message in front of
    // it; the Windows branch does the same with its own code.
    EXPECT_EQ(installed.error().message(), core::errno_error(ENOENT).message());
#endif
}

TEST(VerifyDownloadedFile, RereadsTheWholeFileFromItsStart) {
    updater_test::TempDir dir;
    // 204807 bytes, an odd number, so reading with a buffer of even size ends on a partly filled
    // one.
    const std::string bytes(200 * 1024 + 7, 'x');
    // Sets size and digest and leaves the other fields empty; the row that passes shows that the
    // check does not need them.
    const auto release_for = [&](std::uint64_t size, std::string sha256) {
        model::Release release;
        release.size = size;
        release.sha256 = std::move(sha256);
        return release;
    };
    struct Case {
        const char* name;
        model::Release release;
        std::optional<std::string> expected;
    };
    // The file is the same for the four rows and only the record differs. In the last one the size
    // is right, so the digest alone can refuse it.
    const Case cases[] = {
        {"whole", release_for(bytes.size(), ts::sha256_hex(bytes)), std::nullopt},
        {"one byte short", release_for(bytes.size() + 1, ts::sha256_hex(bytes)), "Update download is incomplete"},
        {"one byte too many", release_for(bytes.size() - 1, ts::sha256_hex(bytes)),
         "Update download is larger than expected"},
        {"changed on disk", release_for(bytes.size(), ts::sha256_hex(bytes + "y").substr(0, 64)),
         "Update file checksum does not match"},
    };
    updater_test::write_file(dir.path() / "installer", bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = platform::open_no_follow(dir.path() / "installer", platform::OpenAs::file);
        ASSERT_TRUE(file);
        char skipped[10];
        // Moves the file position 10 bytes on. A check that read on from there would count 204797
        // bytes and call the whole file incomplete.
        ASSERT_TRUE(file->read(skipped, sizeof skipped)) << "the check starts over from the beginning";
        const auto verified = updater::verify_downloaded_file(*file, c.release);
        // Success becomes an empty optional and failure its message, so both fit the one expected
        // column.
        EXPECT_EQ(verified ? std::optional<std::string>() : verified.error().message(), c.expected);
    }
}

}  // namespace
