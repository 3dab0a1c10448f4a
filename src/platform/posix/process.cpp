// Processes on Linux: /proc for the list and image paths, pidfds to terminate and wait without the
// risk of a reused process id, posix_spawn with pipes and an explicit environment to start children.
#include "platform/process.h"

#include <array>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/jobs.h"
#include "core/unicode.h"
#include "platform/posix/os_error.h"

extern char** environ;

namespace platform {

namespace {

using posix::fail_errno;

std::string proc_path(std::uint32_t pid, std::string_view leaf) {
    return "/proc/" + std::to_string(pid) + "/" + std::string(leaf);
}

std::optional<std::string> read_link(const std::string& path) {
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t count = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (count < 0) return std::nullopt;
        if (static_cast<std::size_t>(count) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(count));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Opened close-on-exec: another thread may be starting a child at this moment.
std::optional<std::string> read_small_file(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) return std::nullopt;
    std::string text;
    std::array<char, 512> buffer{};
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

// The kernel adds " (deleted)" to the image path once the program file has been removed or replaced
// (an update moved over it). The process still runs what it was started from at that path, so the
// mark is dropped, unless a file of that very name is the running image.
std::optional<std::string> image_link(std::uint32_t pid) {
    const std::string link = proc_path(pid, "exe");
    auto image = read_link(link);
    if (!image) return image;
    constexpr std::string_view deleted = " (deleted)";
    if (image->ends_with(deleted)) {
        struct stat running {};
        struct stat named {};
        const bool real_name = ::stat(link.c_str(), &running) == 0 && ::stat(image->c_str(), &named) == 0 &&
                               running.st_dev == named.st_dev && running.st_ino == named.st_ino;
        if (!real_name) image->resize(image->size() - deleted.size());
    }
    return image;
}

// Zombies have ended; only their parent has not collected them yet.
bool has_ended(std::uint32_t pid) {
    const auto stat = read_small_file(proc_path(pid, "stat"));
    if (!stat) return true;
    const auto close = stat->rfind(')');
    if (close == std::string::npos || close + 2 >= stat->size()) return true;
    const char state = (*stat)[close + 2];
    return state == 'Z' || state == 'X' || state == 'x';
}

// The name Windows reports is the image's file name; /proc's comm is cut at 15 bytes, so the name is
// taken from the image path where that can be read.
std::string process_name(std::uint32_t pid) {
    if (auto image = image_link(pid)) {
        const auto slash = image->rfind('/');
        return core::from_utf8_lossy(slash == std::string::npos ? *image : image->substr(slash + 1));
    }
    // The image of another user's process cannot be read. A comm of the full 15 bytes may have been cut:
    // the program named first on the command line gives the whole name when it starts with the comm, so
    // such a process is not passed over for a shorter name.
    auto comm = read_small_file(proc_path(pid, "comm")).value_or(std::string());
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    constexpr std::size_t comm_limit = 15;
    if (comm.size() == comm_limit) {
        const std::string command_line = read_small_file(proc_path(pid, "cmdline")).value_or(std::string());
        const std::string program = command_line.substr(0, command_line.find('\0'));
        const auto slash = program.rfind('/');
        std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
        if (name.size() > comm.size() && name.starts_with(comm)) comm = std::move(name);
    }
    return core::from_utf8_lossy(comm);
}

int pidfd_open(std::uint32_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

int pidfd_send_signal(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

OsResult<bool> poll_exited(int pidfd, int timeout_ms) {
    pollfd entry{pidfd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeout_ms);
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) return fail_errno();
    }
}

// The launcher's environment with `added` on top; a name given in `added` replaces the inherited one.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& added) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        const std::string_view name = text.substr(0, equals);
        bool replaced = false;
        for (const auto& [added_name, value] : added)
            replaced = replaced || added_name == name;
        if (!replaced) entries.emplace_back(text);
    }
    for (const auto& [name, value] : added)
        entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

class SpawnSetup {
public:
    SpawnSetup() {
        actions_ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        attributes_ok_ = ::posix_spawnattr_init(&attributes_) == 0;
    }
    ~SpawnSetup() {
        if (actions_ok_) ::posix_spawn_file_actions_destroy(&actions_);
        if (attributes_ok_) ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ok() const { return actions_ok_ && attributes_ok_; }
    posix_spawn_file_actions_t* actions() { return &actions_; }
    posix_spawnattr_t* attributes() { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
    bool actions_ok_ = false;
    bool attributes_ok_ = false;
};

core::Result<pid_t> spawn(const Command& command, SpawnSetup& setup) {
    if (command.working_dir) {
        if (const int error =
                ::posix_spawn_file_actions_addchdir_np(setup.actions(), command.working_dir->c_str())) {
            return std::unexpected(core::errno_error(error));
        }
    }
    std::vector<std::string> argv_texts;
    argv_texts.push_back(command.program.string());
    for (const std::string& argument : command.arguments)
        argv_texts.push_back(argument);
    std::vector<std::string> env_texts = child_environment(command.environment);
    std::vector<char*> argv = pointers(argv_texts);
    std::vector<char*> envp = pointers(env_texts);
    // Only the three standard streams reach the child: descriptors that other threads opened without
    // close-on-exec (file streams do) would otherwise live on in a detached child.
    if (const int error = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3)) {
        return std::unexpected(core::errno_error(error));
    }
    pid_t pid = -1;
    // glibc's posix_spawn reports a failed exec (a missing program included) as its own result.
    const int error = ::posix_spawnp(&pid, command.program.c_str(), setup.actions(), setup.attributes(),
                                     argv.data(), envp.data());
    if (error != 0) return std::unexpected(core::errno_error(error));
    return pid;
}

core::Result<int> wait_child(pid_t pid) {
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid) break;
        if (errno != EINTR) return std::unexpected(core::errno_error(errno));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 128;
}

struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        if (read != -1) ::close(read);
        if (write != -1) ::close(write);
    }
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
};

// Reads both pipes to their end, so that a child filling one of them never blocks.
core::Status drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    std::array<pollfd, 2> fds{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&out, &err};
    std::array<char, 4096> buffer{};
    while (fds[0].fd != -1 || fds[1].fd != -1) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(core::errno_error(errno));
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd == -1 || fds[i].revents == 0) continue;
            const ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                fds[i].fd = -1;
                continue;
            }
            sinks[i]->append(buffer.data(), static_cast<std::size_t>(count));
        }
    }
    return {};
}

}  // namespace

std::uint32_t current_process_id() {
    return static_cast<std::uint32_t>(::getpid());
}

OsResult<std::vector<ProcessEntry>> list_processes() {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return fail_errno();
    std::vector<ProcessEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(proc);
        if (entry == nullptr) break;
        char* end = nullptr;
        const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid == 0 || pid > 0xFFFFFFFFul) continue;
        const auto id = static_cast<std::uint32_t>(pid);
        if (has_ended(id)) continue;
        entries.push_back({id, process_name(id)});
    }
    const int error = errno;
    ::closedir(proc);
    if (error != 0) return fail_errno(error);
    return entries;
}

OsResult<Process> Process::open(std::uint32_t pid) {
    const int fd = pidfd_open(pid);
    if (fd == -1) return fail_errno();
    Process process(pid, fd);
    const auto exited = poll_exited(fd, 0);
    if (!exited) return std::unexpected(exited.error());
    if (*exited) return fail_errno(ESRCH);
    // A pidfd opens any process, so the right to terminate is checked here (signal 0 sends nothing): a
    // process of another user fails to open, as one opened with the terminate right would.
    if (pidfd_send_signal(fd, 0) != 0) return fail_errno();
    return process;
}

Process::Process(Process&& other) noexcept : pid_(other.pid_), handle_(other.handle_) {
    other.handle_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        if (handle_ != -1) ::close(static_cast<int>(handle_));
        pid_ = other.pid_;
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

Process::~Process() {
    if (handle_ != -1) ::close(static_cast<int>(handle_));
}

OsResult<std::filesystem::path> Process::image_path() const {
    const auto image = image_link(pid_);
    if (!image) return fail_errno();
    // The id may have been handed to a new process after ours ended; still running now means the
    // /proc entry that was read was ours.
    const auto exited = has_exited();
    if (!exited) return std::unexpected(exited.error());
    if (*exited) return fail_errno(ESRCH);
    return std::filesystem::path(*image);
}

OsResult<bool> Process::has_exited() const {
    return poll_exited(static_cast<int>(handle_), 0);
}

OsStatus Process::terminate() const {
    if (pidfd_send_signal(static_cast<int>(handle_), SIGKILL) != 0) return fail_errno();
    return {};
}

OsResult<bool> Process::wait(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const auto ended =
            poll_exited(static_cast<int>(handle_), static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (!ended || *ended || left.count() <= 0) return ended;
    }
}

core::Result<ChildOutput> run_captured(const Command& command) {
    Pipe out;
    Pipe err;
    if (!out.open() || !err.open()) return std::unexpected(core::errno_error(errno));
    SpawnSetup setup;
    if (!setup.ok()) return std::unexpected(core::errno_error(ENOMEM));
    if (const int error = ::posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0)) {
        return std::unexpected(core::errno_error(error));
    }
    if (const int error = ::posix_spawn_file_actions_adddup2(setup.actions(), out.write, 1)) {
        return std::unexpected(core::errno_error(error));
    }
    if (const int error = ::posix_spawn_file_actions_adddup2(setup.actions(), err.write, 2)) {
        return std::unexpected(core::errno_error(error));
    }
    const auto pid = spawn(command, setup);
    if (!pid) return std::unexpected(pid.error());
    ::close(out.write);
    out.write = -1;
    ::close(err.write);
    err.write = -1;

    ChildOutput output;
    const auto drained = drain(out.read, err.read, output.standard_output, output.standard_error);
    const auto code = wait_child(*pid);
    if (!drained) return std::unexpected(drained.error());
    if (!code) return std::unexpected(code.error());
    output.exit_code = *code;
    return output;
}

core::Status start_detached(const Command& command) {
    SpawnSetup setup;
    if (!setup.ok()) return std::unexpected(core::errno_error(ENOMEM));
    // Its own session, so that the child outlives the launcher and its terminal.
    if (const int error = ::posix_spawnattr_setflags(setup.attributes(), POSIX_SPAWN_SETSID)) {
        return std::unexpected(core::errno_error(error));
    }
    for (int fd = 0; fd <= 2; ++fd) {
        if (const int error = ::posix_spawn_file_actions_addopen(setup.actions(), fd, "/dev/null",
                                                                 fd == 0 ? O_RDONLY : O_WRONLY, 0)) {
            return std::unexpected(core::errno_error(error));
        }
    }
    const auto pid = spawn(command, setup);
    if (!pid) return std::unexpected(pid.error());
    // Nobody waits for a detached child, so a job collects it when it ends instead of leaving a zombie.
    const pid_t child = *pid;
    (void)core::spawn_job([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
        }
    });
    return {};
}

}  // namespace platform
