// Closing real running programs under FiveM's names: verified first, then terminated and waited for.
#include "fivem/closer.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using fivem_test::RunningProgram;
using fivem_test::TempDir;
using fivem_test::write_file;

// Passed as the wait limit to every close_running_fivem call in these tests, including the one
// made in the child process of close_as_another_user.
constexpr std::chrono::milliseconds short_wait{2000};

// The closer also ends FiveM processes of other installations, so two tests with such programs
// running would disturb each other. The lock is declared first: it is taken before the folder is
// made and released after the folder is gone. Programs started inside a test body end their scope
// before either.
class CloseRunningFiveM : public ::testing::Test {
protected:
    fivem_test::FiveMProcessTestLock lock;
    TempDir dir;
};

// An empty "FiveM.exe" is on disk, but no process runs from it. Having nothing to close counts as
// success, not as an error.
TEST_F(CloseRunningFiveM, NothingRunningSucceedsAtOnce) {
    write_file(dir.path() / "FiveM" / "FiveM.exe", "");
    EXPECT_TRUE(fivem::close_running_fivem(dir.path() / "FiveM" / "FiveM.exe", short_wait).has_value());
}

// Covers three places a process may run from: the installation root, a folder below it, and
// another installation. The ".EXE" helper also shows that names match whatever their letter case.
TEST_F(CloseRunningFiveM, ProcessesOfThisAndOtherInstallationsAreTerminatedAndWaitedFor) {
    const fs::path root = dir.path() / "FiveM";
    RunningProgram main(root / "FiveM.exe");
    RunningProgram game(root / "FiveM.app" / "data" / "FiveM_b3095_GTAProcess.exe");
    // A second installation: "FiveM.exe" three folders above the running helper.
    write_file(dir.path() / "other" / "FiveM.exe", "");
    RunningProgram other(dir.path() / "other" / "a" / "b" / "c" / "fivem_ChromeBrowser.EXE");

    // Through the application folder's "FiveM.exe" the root is the installation folder all the same.
    ASSERT_TRUE(fivem::close_running_fivem(root / "FiveM.app" / "FiveM.exe", short_wait).has_value());
    // The test puts no wait of its own between the closer's return and these checks, so a closer
    // that only sent the signal could fail here.
    EXPECT_TRUE(main.ended());
    EXPECT_TRUE(game.ended());
    EXPECT_TRUE(other.ended());
}

// Verification of all processes comes before the first termination. "main" belongs to the
// installation and could be closed, yet one stray process that cannot be verified must leave it
// running too.
TEST_F(CloseRunningFiveM, UnverifiableProcessStopsEverythingAndNothingIsTerminated) {
    const fs::path root = dir.path() / "FiveM";
    RunningProgram main(root / "FiveM.exe");
    // This file sits one folder further up than in the test above: the program in "far/a/b/c/d"
    // has it four folders above its own, while three was still accepted for "other/a/b/c".
    write_file(dir.path() / "far" / "FiveM.exe", "");
    const struct {
        const char* name;
        fs::path image;
    } cases[] = {
        {"no FiveM.exe near it", dir.path() / "stray" / "fivem_x.exe"},
        {"FiveM.exe four folders above", dir.path() / "far" / "a" / "b" / "c" / "d" / "fivem.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass only, so the next case meets just its own stray process. "main" runs
        // through both passes.
        RunningProgram stray(c.image);
        const auto closed = fivem::close_running_fivem(root / "FiveM.exe", short_wait);
        ASSERT_FALSE(closed.has_value());
        EXPECT_EQ(closed.error().message(), "Could not verify the running FiveM path");
        EXPECT_FALSE(stray.ended());
        EXPECT_FALSE(main.ended());
    }
}

// A running program keeps its old image when the file is replaced or removed, and Linux then marks
// the image path in /proc as deleted. Such a process must still be noticed: it is either closed or
// makes the call fail, but is not silently ignored.
TEST_F(CloseRunningFiveM, FiveMWhoseProgramFileChangedIsNotPassedOver) {
    const fs::path root = dir.path() / "FiveM";
    write_file(root / "FiveM.exe", "");
    const fs::path image = root / "FiveM.app" / "FiveM_b3095_GTAProcess.exe";
    const struct {
        const char* name;
        bool replace;  // else removed
        bool closes;
    } cases[] = {
        {"replaced by an update: still FiveM of the installation", true, true},
        {"removed: cannot be tied to an installation any more", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunningProgram game(image);
        if (c.replace) {
            // Linux refuses to write into the file of a running program, so the new content goes
            // to a second file that is renamed over the image. The process goes on with the old,
            // now nameless file.
            write_file(root / "FiveM.app" / "update", "new program");
            fs::rename(root / "FiveM.app" / "update", image);
        } else {
            fs::remove(image);
        }
        const auto closed = fivem::close_running_fivem(root / "FiveM.exe", short_wait);
        // One flag decides both checks: success must go with an ended process and failure with a
        // running one. Success with the game still running is the result to be ruled out.
        EXPECT_EQ(closed.has_value(), c.closes);
        EXPECT_EQ(game.ended(), c.closes) << "a FiveM left running while its settings are written";
    }
}

// Runs the closer in a child process with the rights of an unprivileged user; answers its message.
std::string close_as_another_user(const fs::path& exe_path) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == -1) return "no child";
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string text = "could not become another user";
        // The order matters: the groups and the group id go first, because after setuid the
        // process no longer has the right to change them.
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const auto closed = fivem::close_running_fivem(exe_path, short_wait);
            text = closed ? "closed" : closed.error().message();
        }
        // Leaving through _exit skips the destructors and exit handlers the child copied from the
        // test process, which would otherwise clean up the parent's folder and programs.
        if (::write(pipe_fds[1], text.data(), text.size()) < 0) ::_exit(1);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[256];
    // read returns 0 only when no write end is open any more. That is why the parent closes its
    // own copy before this loop; otherwise it would wait forever.
    for (ssize_t count; (count = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    ::close(pipe_fds[0]);
    // Collects the ended child so that it does not stay behind as a zombie process; the status
    // itself is not used.
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

TEST_F(CloseRunningFiveM, FiveMOfAnotherUserCannotBeClosed) {
    // Only root can become another user, so without root rights the test is skipped rather than
    // failed.
    if (::geteuid() != 0) GTEST_SKIP() << "runs the closer as another user against a FiveM of root";
    // Opens the temporary folder to other users, since the child must be able to reach and read
    // the installation after it has given up root.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const fs::path root = dir.path() / "FiveM";
    write_file(root / "FiveM.exe", "");
    // The second name is longer than the 15 bytes the system keeps of a name it shows to other users.
    for (const fs::path& image : {root / "FiveM.exe", root / "FiveM.app" / "FiveM_b3095_GTAProcess.exe"}) {
        // Cut to 15 bytes, the second name reads "FiveM_b3095_GTA" and has lost its ".exe". The
        // process must still be recognised and reported as one that could not be closed.
        SCOPED_TRACE(image.filename().string());
        RunningProgram game(image);
        EXPECT_EQ(close_as_another_user(root / "FiveM.exe"),
                  "Could not close FiveM. Close it and try again.");
        EXPECT_FALSE(game.ended());
    }
}

// The name rule is narrow: "fivem_x.exe" counts as FiveM elsewhere in these tests, but a hyphen in
// place of the underscore or a further ending after ".exe" does not.
TEST_F(CloseRunningFiveM, ProgramsWithOtherNamesAreLeftAlone) {
    const fs::path root = dir.path() / "FiveM";
    write_file(root / "FiveM.exe", "");
    RunningProgram helper(root / "FiveM.app" / "fivem-helper.exe");
    RunningProgram backup(root / "FiveM.exe.bak");
    ASSERT_TRUE(fivem::close_running_fivem(root / "FiveM.exe", short_wait).has_value());
    EXPECT_FALSE(helper.ended());
    EXPECT_FALSE(backup.ended());
}

// Calls the classification directly on files, with no process running. The name is judged first,
// then the installation the image belongs to.
TEST_F(CloseRunningFiveM, ImagesAreJudgedByNameAgainAndByTheirInstallation) {
    const fs::path root = dir.path() / "FiveM";
    write_file(root / "FiveM.exe", "");
    write_file(root / "FiveM.app" / "FiveM_b3095_GTAProcess.exe", "");
    write_file(root / "FiveM.app" / "sleeper", "");
    write_file(dir.path() / "other" / "FiveM.exe", "");
    write_file(dir.path() / "other" / "bin" / "FIVEM_helper.exe", "");
    write_file(dir.path() / "stray" / "fivem_x.exe", "");
    const struct {
        const char* name;
        fs::path image;
        fivem::FiveMImage expected;
    } cases[] = {
        {"inside the installation", root / "FiveM.app" / "FiveM_b3095_GTAProcess.exe",
         fivem::FiveMImage::fivem},
        {"id reused by another program", root / "FiveM.app" / "sleeper", fivem::FiveMImage::not_fivem},
        {"another installation", dir.path() / "other" / "bin" / "FIVEM_helper.exe", fivem::FiveMImage::fivem},
        {"no installation", dir.path() / "stray" / "fivem_x.exe", fivem::FiveMImage::unverified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kind = fivem::classify_fivem_image(c.image, root);
        ASSERT_TRUE(kind.has_value()) << kind.error().full_text();
        EXPECT_EQ(*kind, c.expected);
    }
    // An unresolvable path gives an error, not FiveMImage::unverified, which stands for an image
    // that exists but has no installation near it.
    EXPECT_FALSE(fivem::classify_fivem_image(dir.path() / "gone" / "FiveM.exe", root).has_value())
        << "an image path that cannot be resolved is the system's error";
}

// A bare file name has an empty parent path, so there is no installation folder to compare
// processes with.
TEST_F(CloseRunningFiveM, PathWithoutParentIsInvalid) {
    const auto closed = fivem::close_running_fivem("FiveM.exe", short_wait);
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(closed.error().message(), "Invalid FiveM installation path");
}

}  // namespace
