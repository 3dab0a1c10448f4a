// Processes under Wine: command lines as the child reads them back, environment blocks, captured
// output, inherited handles, the process list, and the FiveM closer with running stand-ins.
#include "platform/process.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/unicode.h"
#include "fivem/closer.h"
#include "fivem/support.h"
#include "platform/fs.h"
#include "platform/win32/child.h"
#include "platform/win32/os_error.h"
#include "support.h"

namespace {

using namespace win32_test;
using namespace std::chrono_literals;

// Runs the small helper program and compares what it reports with what was asked for. The helper
// either gets a mode as its first argument or is copied by stand_in under another name, which
// decides what it does. Captured runs are read from its standard output, detached ones from the
// record file it writes beside itself, and record_values picks the lines of one key out of either.
// Tests that start programs with FiveM names first take a lock shared with other test programs,
// because the process list covers more than this test.
platform::Command helper(std::vector<std::string> arguments) {
    return platform::Command{.program = helper_program(), .arguments = std::move(arguments)};
}

TEST(RunCaptured, EveryArgumentArrivesAsGiven) {
    // The hard cases of CommandLineToArgvW: blanks, quotes, backslashes before quotes and at the end.
    const std::vector<std::string> arguments{
        "plain",
        "",
        "two words",
        "tab\there",
        "say \"hi\"",
        "\"",
        "C:\\Program Files\\ORLO\\",
        "/DIR=C:\\Program Files\\ORLO Launcher",
        "/DIR=C:\\Program Files\\ORLO Launcher\\",
        "/DIR=C:\\",
        "back\\\\slashes\\\\\"quote",
        "trailing\\\\",
        "no\\space\\path",
        "ไทย 日本語",
        "-pure_1 fivem://connect/city.example:30120",
    };
    auto command = helper({"echo"});
    command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
    const auto output = platform::run_captured(command);
    ASSERT_TRUE(output.has_value()) << output.error().full_text();
    auto received = record_values(output->standard_output, "arg");
    // Erasing the first element of an empty vector is undefined, so an empty record must end the
    // test here.
    ASSERT_FALSE(received.empty());
    received.erase(received.begin());  // the mode
    EXPECT_EQ(received, arguments);
}

TEST(RunCaptured, CapturesBothStreamsTheExitCodeAndAnEmptyInput) {
    TempFolder dir;
    const EnvOverride replaced(L"ORLO_REPLACED", L"inherited");
    const EnvOverride kept(L"ORLO_KEPT", L"kept");
    auto command = helper({"echo"});
    // The second name differs from the inherited ORLO_REPLACED only in letter case, which Windows
    // ignores in variable names. ORLO_TEST_EXIT tells the helper its exit code, and the helper
    // leaves ORLO_TEST_ names out of its record.
    command.environment = {
        {"ORLO_ADDED", "a b; %PATH% \"q\""}, {"orlo_replaced", "new"}, {"ORLO_TEST_EXIT", "3"}};
    command.working_dir = dir.path();
    const auto output = platform::run_captured(command);
    ASSERT_TRUE(output.has_value()) << output.error().full_text();
    EXPECT_EQ(output->exit_code, 3);
    EXPECT_EQ(output->standard_error, "to standard error");
    const auto variables = record_values(output->standard_output, "env");
    // The percent signs, semicolon and quotes arrive untouched, since no command shell expands the
    // value on the way.
    EXPECT_NE(std::find(variables.begin(), variables.end(), "ORLO_ADDED=a b; %PATH% \"q\""), variables.end());
    EXPECT_NE(std::find(variables.begin(), variables.end(), "orlo_replaced=new"), variables.end());
    EXPECT_NE(std::find(variables.begin(), variables.end(), "ORLO_KEPT=kept"), variables.end());
    // Finding the new value is not enough, as the block could still carry the old entry beside it;
    // the count shows there is just one.
    EXPECT_EQ(
        std::count_if(variables.begin(), variables.end(),
                      [](const std::string& v) { return core::ascii_istarts_with(v, "ORLO_REPLACED="); }),
        1)
        << "a name given again replaces the inherited one whatever its letter case";
    // The helper reads its input to the end before it answers, so the child must get an input that
    // ends at once, or this run would hang.
    EXPECT_EQ(record_values(output->standard_output, "stdin"), std::vector<std::string>{""});
    EXPECT_EQ(record_values(output->standard_output, "cwd"),
              std::vector<std::string>{core::path_to_utf8(dir.path())});
}

TEST(RunCaptured, LargeOutputOnBothStreamsDoesNotBlock) {
    // The child writes 100 blocks of 4096 bytes to each stream, 409600 in all, taking turns. A
    // parent that drained one pipe before reading the other would deadlock: the child blocks on
    // the full pipe and the first one does not end.
    const auto output = platform::run_captured(helper({"flood", "100"}));
    ASSERT_TRUE(output.has_value()) << output.error().full_text();
    EXPECT_EQ(output->standard_output.size(), 409600u);
    EXPECT_EQ(output->standard_error.size(), 409600u);
}

TEST(RunCaptured, TheChildInheritsNoOtherHandleOfOurs) {
    TempFolder dir;
    write_file(dir.path() / "held.txt", "");
    // TRUE makes the handle inheritable; without it the child could not receive it in any case and
    // the test would show nothing.
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE file =
        CreateFileW((dir.path() / "held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The probe compares this with the path Windows gives for the handle, which is in the same
    // verbatim form.
    const auto canonical = platform::canonical_path(dir.path() / "held.txt");
    ASSERT_TRUE(canonical.has_value());
    char value[32];
    // An inherited handle has the same value in the child, so passing the number in hex, which the
    // helper parses with base 16, is enough to find it.
    std::snprintf(value, sizeof(value), "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(file)));
    const auto probe = [&] {
        return platform::run_captured(helper({"probe-handle", value, core::path_to_utf8(*canonical)}));
    };
    // Runs while the file is still open here, but is judged last, after the control run below has
    // shown that the probe can detect a handle.
    const auto output = probe();

    // The probe does see a handle that is passed on: a child started the plain way inherits it.
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // Kept in a variable of its own because CreateProcessW may write to the command line buffer,
    // so a constant string will not do.
    std::wstring line = L"\"" + helper_program().native() + L"\" probe-handle " +
                        platform::win32::wide(value) + L" \"" + canonical->native() + L"\"";
    const fs::path answer = dir.path() / "answer.txt";
    SECURITY_ATTRIBUTES out_attributes{sizeof(out_attributes), nullptr, TRUE};
    HANDLE out = CreateFileW(answer.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &out_attributes, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    // Passing standard handles this way requires handle inheritance to be on, and the output file
    // itself has to be inheritable.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    ASSERT_TRUE(CreateProcessW(helper_program().c_str(), line.data(), nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info));
    // The child must have finished before its answer is read, and the probed file must stay open
    // here until then.
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    CloseHandle(out);
    CloseHandle(file);
    EXPECT_EQ(read_file(answer), "inherited");

    ASSERT_TRUE(output.has_value()) << output.error().full_text();
    EXPECT_EQ(output->standard_output, "not inherited");
}

TEST(RunCaptured, AMissingProgramIsAnErrorAndBareNamesComeFromPathOnly) {
    const auto missing = platform::run_captured({.program = L"C:\\nonexistent\\orlo-program.exe"});
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message().find("(os error"), std::string::npos);

    // A program beside the working folder is not what a bare name finds.
    TempFolder dir;
    stand_in(dir.path(), "orlo-planted.exe");
    // The name has no folder and no extension, and the working folder does contain
    // orlo-planted.exe. Both ways of starting must still refuse it.
    auto planted = platform::Command{.program = "orlo-planted", .working_dir = dir.path()};
    EXPECT_FALSE(platform::run_captured(planted).has_value());
    EXPECT_FALSE(platform::start_detached(planted).has_value());

    // reg.exe comes with Windows in a folder on PATH. Only the start is checked, not its exit
    // code.
    const auto from_path = platform::run_captured({.program = "reg", .arguments = {"/?"}});
    ASSERT_TRUE(from_path.has_value()) << from_path.error().full_text();
}

TEST(RunCapturedUntil, AChildPastItsDeadlineIsTerminated) {
    TempFolder dir;
    // With "hang" in its name the copy sleeps for up to two minutes, far beyond the 300 ms
    // allowed.
    const auto hang = stand_in(dir.path(), "powershell-hang.exe");
    const auto run = platform::win32::run_captured_until({.program = hang}, 300ms);
    ASSERT_TRUE(run.has_value()) << run.error().full_text();
    // Running out of time is a normal result with a flag set, not an error, so callers have to
    // look at the flag.
    EXPECT_TRUE(run->timed_out);
    EXPECT_FALSE(is_running("powershell-hang.exe"));
}

TEST(StartDetached, StartsWithoutWaitingAndTheChildGetsItsArguments) {
    TempFolder dir;
    const auto recorder = stand_in(dir.path(), "recorder.exe");
    ASSERT_TRUE(
        platform::start_detached({.program = recorder, .arguments = {"one arg", "C:\\x y\\"}}).has_value());
    // The child moves its finished record into place, so once the file appears it is complete.
    const auto record = wait_for_file(dir.path() / "recorder.exe.record");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record_values(*record, "arg"), (std::vector<std::string>{"one arg", "C:\\x y\\"}));
}

TEST(Processes, AreListedOpenedTerminatedAndWaitedFor) {
    // Other test programs under this Wine prefix run FiveM's names too.
    const fivem_test::FiveMProcessTestLock lock;
    // Declared after the lock and so destroyed before it: the child and the folder are gone by the
    // time another test program may proceed.
    TempFolder dir;
    Child child(stand_in(dir.path(), "FiveM_b3095_GTAProcess.exe"));
    const auto list = platform::list_processes();
    ASSERT_TRUE(list.has_value()) << list.error().error.full_text();
    // Matched by process id, since other processes could run under the same name.
    const auto entry =
        std::find_if(list->begin(), list->end(), [&](const auto& e) { return e.pid == child.pid(); });
    ASSERT_NE(entry, list->end());
    EXPECT_EQ(entry->name, "FiveM_b3095_GTAProcess.exe");
    EXPECT_NE(std::find_if(list->begin(), list->end(),
                           [](const auto& e) { return e.pid == platform::current_process_id(); }),
              list->end());

    auto process = platform::Process::open(child.pid());
    ASSERT_TRUE(process.has_value()) << process.error().error.full_text();
    const auto image = process->image_path();
    ASSERT_TRUE(image.has_value());
    // Compares the files themselves, because one file can have several spellings of its path, such
    // as a short name or a verbatim prefix.
    EXPECT_TRUE(fs::equivalent(*image, dir.path() / "FiveM_b3095_GTAProcess.exe"))
        << core::path_to_utf8(*image);
    EXPECT_EQ(process->has_exited(), false);
    EXPECT_EQ(process->wait(10ms), false);
    ASSERT_TRUE(process->terminate().has_value());
    // Termination is only requested by the call before, which may return while the process still
    // exists; the wait is what confirms its end.
    EXPECT_EQ(process->wait(5s), true);
    EXPECT_EQ(process->has_exited(), true);

    // Our own handle keeps the ended process's object: it counts as gone all the same.
    const auto ended = platform::Process::open(child.pid());
    ASSERT_FALSE(ended.has_value());
    EXPECT_EQ(ended.error().kind, platform::ErrorKind::not_found);
}

// A FiveM installation laid out as FiveM lays it out, its programs replaced by sleepers.
struct FakeInstall {
    // Both copies have names starting with FiveM, which makes the helper sleep until it is
    // terminated. The folders matter as much as the names, because the closer judges a process by
    // where its program lies.
    explicit FakeInstall(const fs::path& root) : folder(root / "FiveM") {
        exe = stand_in(folder, "FiveM.exe");
        game = stand_in(folder / "FiveM.app" / "data" / "cache" / "subprocess", "FiveM_b3095_GTAProcess.exe");
    }
    fs::path folder;
    fs::path exe;
    fs::path game;
};

TEST(CloseRunningFiveM, FindsVerifiesTerminatesAndWaitsForTheInstallationsProcesses) {
    // Other test programs under this Wine prefix run FiveM's names too.
    const fivem_test::FiveMProcessTestLock lock;
    TempFolder dir;
    const FakeInstall install(dir.path());
    // A second installation elsewhere on the disk counts too.
    const auto other = stand_in(dir.path() / "Other FiveM", "FiveM.exe");
    Child main(install.exe);
    Child game(install.game);
    Child second(other);
    // The closer is given the canonical path, taken while the program exists on disk.
    const auto exe = platform::canonical_path(install.exe);
    ASSERT_TRUE(exe.has_value());

    const auto closed = fivem::close_running_fivem(*exe, 5s);
    ASSERT_TRUE(closed.has_value()) << closed.error().full_text();
    EXPECT_FALSE(main.running());
    EXPECT_FALSE(game.running());
    EXPECT_FALSE(second.running());
    // With no such process left the call succeeds, so a caller need not check first whether FiveM
    // is running.
    EXPECT_TRUE(fivem::close_running_fivem(*exe, 5s).has_value()) << "nothing left to close";
}

TEST(CloseRunningFiveM, AFiveMNamedProgramOfNoInstallationStopsEverything) {
    // Other test programs under this Wine prefix run FiveM's names too.
    const fivem_test::FiveMProcessTestLock lock;
    TempFolder dir;
    const FakeInstall install(dir.path());
    // The name looks like FiveM's but the folder around it is not an installation, so this process
    // cannot be verified.
    const auto rogue = stand_in(dir.path() / "Downloads", "FiveM_rogue.exe");
    Child main(install.exe);
    Child stranger(rogue);
    const auto exe = platform::canonical_path(install.exe);
    ASSERT_TRUE(exe.has_value());

    const auto refused = fivem::close_running_fivem(*exe, 5s);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "Could not verify the running FiveM path");
    // One process here could be verified and one could not, and both survive: checking all of them
    // has to come before terminating the first.
    EXPECT_TRUE(main.running()) << "nothing is terminated unless every process was verified";
    EXPECT_TRUE(stranger.running());
}

}  // namespace
