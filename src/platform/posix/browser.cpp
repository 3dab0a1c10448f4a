// Opening a URL on POSIX desktops: the desktop's opener program, started without a shell.
#include "platform/browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "core/jobs.h"
#include "platform/env.h"

extern char** environ;

namespace platform {

namespace {

// xdg-open normally hands the URL over and exits at once; some openers keep running with the browser.
// Past this wait the opener is left to run and reaped in the background.
constexpr auto opener_wait = std::chrono::seconds(5);
constexpr auto opener_poll = std::chrono::milliseconds(5);

struct FileActions {
    posix_spawn_file_actions_t actions;
    bool ready = false;
    FileActions() { ready = posix_spawn_file_actions_init(&actions) == 0; }
    ~FileActions() {
        if (ready) posix_spawn_file_actions_destroy(&actions);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

void reap_later(pid_t pid) {
    const auto started = core::spawn_job([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    });
    (void)started;  // without a thread the child stays a zombie until we exit; nothing else to do
}

}  // namespace

core::Status open_url_in_browser(std::string_view url) {
    const std::string program = env_var("ORLO_BROWSER_OPENER").value_or("xdg-open");
    std::string program_arg = program;
    std::string url_arg(url);
    char* argv[] = {program_arg.data(), url_arg.data(), nullptr};

    FileActions files;
    if (!files.ready) return std::unexpected(core::errno_error(ENOMEM));
    // The opener gets no terminal input of ours.
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &files.actions, nullptr, argv, environ);
    if (spawned != 0) return std::unexpected(core::errno_error(spawned));

    const auto deadline = std::chrono::steady_clock::now() + opener_wait;
    while (true) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
            if (WIFEXITED(status)) return core::fail(program + " exited with status " + std::to_string(WEXITSTATUS(status)));
            return core::fail(program + " was stopped by signal " + std::to_string(WTERMSIG(status)));
        }
        if (done == -1 && errno != EINTR) return std::unexpected(core::errno_error(errno));
        if (std::chrono::steady_clock::now() >= deadline) {
            reap_later(pid);
            return {};
        }
        std::this_thread::sleep_for(opener_poll);
    }
}

}  // namespace platform
