// The process seams with real children: captured runs, detached starts, the process list and handles.
#include "platform/process.h"

#include <algorithm>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

// POSIX leaves this declaration to the program; Child hands the variable to posix_spawn so that
// its process gets the test's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform_test::TempDir;

// Arguments a test appends after the script reach it as $0, $1 and so on, since that is how sh -c
// treats the words behind its script.
platform::Command shell(std::string script) {
    return platform::Command{.program = "sh", .arguments = {"-c", std::move(script)}};
}

TEST(RunCaptured, CapturesBothStreamsTheExitCodeAndTakesTheEnvironment) {
    TempDir dir;
    ::setenv("ORLO_TEST_REPLACED", "inherited", 1);
    ::setenv("ORLO_TEST_KEPT", "kept", 1);
    // The variables cover an added, an overridden and an untouched inherited one. With nothing on
    // standard input, read meets the end at once and fails, so got-input is not printed and the
    // output stops after "kept".
    auto command = shell(
        "printf 'out:%s|%s|%s' \"$ORLO_TEST_ADDED\" \"$ORLO_TEST_REPLACED\" \"$ORLO_TEST_KEPT\"; "
        "printf 'dir:%s' \"$(pwd)\" >&2; read line && echo got-input; exit 3");
    // The blank, the semicolon and the command substitution come back unchanged as long as no
    // shell evaluates the value on its way to the child.
    command.environment = {{"ORLO_TEST_ADDED", "a b; $(x)"}, {"ORLO_TEST_REPLACED", "new"}};
    command.working_dir = dir.path();
    const auto output = platform::run_captured(command);
    ::unsetenv("ORLO_TEST_REPLACED");
    ::unsetenv("ORLO_TEST_KEPT");
    ASSERT_TRUE(output.has_value()) << output.error().full_text();
    EXPECT_EQ(output->exit_code, 3);
    EXPECT_EQ(output->standard_output, "out:a b; $(x)|new|kept") << "standard input is empty";
    EXPECT_EQ(output->standard_error, "dir:" + dir.path().string());
}

// Each stream carries 300000 bytes, more than the 65536 a Linux pipe holds by default. The script
// fills standard error first, so a parent reading standard output to its end before the other
// stream would wait forever on a child that is itself stuck writing.
TEST(RunCaptured, LargeOutputOnBothStreamsDoesNotBlock) {
    const auto output = platform::run_captured(
        shell("head -c 300000 /dev/zero | tr '\\0' e >&2; head -c 300000 /dev/zero | tr '\\0' o"));
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(output->standard_error.size(), 300000u);
    EXPECT_EQ(output->standard_output.size(), 300000u);
}

TEST(RunCaptured, MissingProgramIsAnError) {
    EXPECT_FALSE(platform::run_captured({.program = "/nonexistent/orlo-program"}).has_value());
    EXPECT_FALSE(platform::start_detached({.program = "orlo-no-such-program-on-path"}).has_value());
}

TEST(StartDetached, RunsTheProgramWithItsArgumentsInItsFolder) {
    TempDir dir;
    // The script writes started.part and then renames it, so the wait below cannot find a file
    // whose text is incomplete. The names are relative, which puts the file in the working folder
    // under test.
    auto command = shell("printf '%s|%s' \"$0\" \"$(pwd)\" > started.part && mv started.part started");
    command.arguments.push_back("first argument");
    command.working_dir = dir.path();
    ASSERT_TRUE(platform::start_detached(command).has_value());
    ASSERT_TRUE(platform_test::wait_for_file(dir.path() / "started"));
    EXPECT_EQ(platform_test::read_file(dir.path() / "started"), "first argument|" + dir.path().string());
}

TEST(StartingChildren, PassesOnlyTheStandardStreams) {
    // Opened the way a file stream of another thread opens its file: without close-on-exec.
    const int inherited = ::open("/dev/null", O_RDONLY);
    // Numbers 0 to 2 are the standard streams, which a child is meant to have; with one of those
    // the probe would print leaked for the wrong reason.
    ASSERT_GE(inherited, 3);
    const std::string probe =
        "[ -e /proc/self/fd/" + std::to_string(inherited) + " ] && echo leaked || echo closed";
    const auto captured = platform::run_captured(shell(probe));

    TempDir dir;
    // The braces make the redirection cover both echoes; without them it would apply to the last
    // one alone.
    auto detached = shell("{ " + probe + "; } > seen.part && mv seen.part seen");
    detached.working_dir = dir.path();
    // The descriptor has to stay open across both starts: closed earlier, the probe would print
    // closed whatever the child inherits.
    const auto started = platform::start_detached(detached);
    ::close(inherited);

    ASSERT_TRUE(captured.has_value());
    EXPECT_EQ(captured->standard_output, "closed\n") << "captured child";
    ASSERT_TRUE(started.has_value());
    ASSERT_TRUE(platform_test::wait_for_file(dir.path() / "seen"));
    EXPECT_EQ(platform_test::read_file(dir.path() / "seen"), "closed\n") << "detached child";
}

// A running process whose program file has a name and place of the test's choosing, made from a
// copy of sleep. Declare it after the TempDir that holds the image, so that it is killed before
// the folder goes. The destructor also collects the process, so until then a killed child remains
// as a zombie.
class Child {
public:
    explicit Child(const fs::path& image) {
        fs::copy_file("/bin/sleep", image);
        fs::permissions(image, fs::perms::owner_all);
        std::string program = image.string();
        std::string seconds = "60";
        char* argv[] = {program.data(), seconds.data(), nullptr};
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid = -1;
    }
    ~Child() {
        // A failed spawn leaves -1 here, and kill with -1 would signal every process the user may
        // signal.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
};

TEST(ProcessList, NamesComeFromTheImageUncut) {
    TempDir dir;
    // The kernel's short process name holds 15 characters and would give "A_Name_Longer_T", so the
    // full name has to come from the program file.
    Child child(dir.path() / "A_Name_Longer_Than_Fifteen.exe");
    ASSERT_GT(child.pid, 0);
    const auto processes = platform::list_processes();
    ASSERT_TRUE(processes.has_value());
    const auto found = std::find_if(
        processes->begin(), processes->end(),
        [&](const platform::ProcessEntry& e) { return e.pid == static_cast<std::uint32_t>(child.pid); });
    ASSERT_NE(found, processes->end());
    EXPECT_EQ(found->name, "A_Name_Longer_Than_Fifteen.exe");
    EXPECT_EQ(platform::current_process_id(), static_cast<std::uint32_t>(::getpid()));
}

TEST(ProcessHandle, ImagePathTerminateAndWait) {
    TempDir dir;
    Child child(dir.path() / "sleeper");
    ASSERT_GT(child.pid, 0);
    auto process = platform::Process::open(static_cast<std::uint32_t>(child.pid));
    ASSERT_TRUE(process.has_value());
    EXPECT_EQ(process->image_path().value(), dir.path() / "sleeper");
    EXPECT_FALSE(process->has_exited().value());
    // Running out of time is a normal answer, false, and not an error; after terminate the same
    // call returns true as soon as the process has ended.
    EXPECT_FALSE(process->wait(std::chrono::milliseconds(1)).value());
    ASSERT_TRUE(process->terminate().has_value());
    EXPECT_TRUE(process->wait(std::chrono::seconds(5)).value());
    EXPECT_TRUE(process->has_exited().value());
    // Ended but not yet collected by its parent: such a process counts as gone.
    const auto again = platform::Process::open(static_cast<std::uint32_t>(child.pid));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind, platform::ErrorKind::not_found);
    const auto processes = platform::list_processes();
    EXPECT_TRUE(std::none_of(processes->begin(), processes->end(), [&](const platform::ProcessEntry& e) {
        return e.pid == static_cast<std::uint32_t>(child.pid);
    }));
}

TEST(ProcessHandle, ImagePathOfAProgramFileThatWasReplacedOrRemoved) {
    const struct {
        const char* name;
        bool replace;  // else removed
    } cases[] = {{"moved over by an update", true}, {"removed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path image = dir.path() / "FiveM.exe";
        Child child(image);
        ASSERT_GT(child.pid, 0);
        // The new file is renamed over the old one because Linux refuses to write into a program
        // file that is running. The process keeps the old, now nameless file, and /proc then shows
        // its path with " (deleted)" at the end, as it does after a plain removal; the expected
        // path and name are without that mark.
        if (c.replace) {
            fs::copy_file("/bin/sleep", dir.path() / "new");
            fs::rename(dir.path() / "new", image);
        } else {
            fs::remove(image);
        }
        auto process = platform::Process::open(static_cast<std::uint32_t>(child.pid));
        ASSERT_TRUE(process.has_value());
        EXPECT_EQ(process->image_path().value(), image);
        const auto processes = platform::list_processes();
        ASSERT_TRUE(processes.has_value());
        const auto found = std::find_if(
            processes->begin(), processes->end(),
            [&](const platform::ProcessEntry& e) { return e.pid == static_cast<std::uint32_t>(child.pid); });
        ASSERT_NE(found, processes->end());
        EXPECT_EQ(found->name, "FiveM.exe");
    }
}

TEST(ProcessHandle, ImagePathKeepsAFileNameThatEndsLikeTheDeletedMark) {
    TempDir dir;
    // The counterpart to the test above: this file exists and its real name ends in the same text,
    // so cutting the ending off without a further check would return the wrong path.
    const fs::path image = dir.path() / "sleeper (deleted)";
    Child child(image);
    ASSERT_GT(child.pid, 0);
    auto process = platform::Process::open(static_cast<std::uint32_t>(child.pid));
    ASSERT_TRUE(process.has_value());
    EXPECT_EQ(process->image_path().value(), image);
}

}  // namespace
