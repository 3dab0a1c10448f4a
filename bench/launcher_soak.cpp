// The soak: the Launcher on the headless platform, with its real jobs and its 150 ms poll on the
// manual clock (which runs far faster than the wall clock, so the 60 s refresh comes every second or
// so), against a test service that is scripted, cycle after cycle, to fail in every way it knows.
// It runs for the seconds given (600 by default) and prints what a fault would break: jobs that
// ended late or never, threads and descriptors left over, memory growth after the first minute, and
// whether the preferences file still holds what the last successful save wrote. Exits non-zero when
// any of these is off. Not part of the test run.
//
// The service runs in a child process started before any thread, so the threads, descriptors and
// memory counted here are the Launcher's alone; the two talk over a pair of pipes.
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gui/testing.h"
#include "main/launcher.h"
#include "model/preferences.h"
#include "test-service/test_service.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_service::Fault;
using test_service::Json;

// ---- the service side (child process) -----------------------------------------------------------

// What the service does wrong during one cycle. The catalogue, the sign-in, the session check, the
// images and the FiveM status each take their turn.
struct Scenario {
    const char* name;
    std::function<void(test_service::TestService&)> apply;
};

std::vector<Scenario> scenarios() {
    const auto on = [](const char* path, Fault fault) {
        return [=](test_service::TestService& s) { s.set_fault(path, fault); };
    };
    return {
        {"healthy", [](test_service::TestService&) {}},
        {"catalogue 500", on("/api/servers", Fault::error(500, "Internal error"))},
        {"catalogue HTML", on("/api/servers", Fault::html(200, "<html><body>Bad gateway</body></html>"))},
        {"catalogue cut off", on("/api/servers", Fault::pass().with_declared_length(10'000'000))},
        {"catalogue past its time-out", on("/api/servers", Fault::slow(11s))},
        {"catalogue gzip lie", on("/api/servers", Fault::answer(200, R"({"servers":[]})").with_header("Content-Encoding", "gzip"))},
        {"catalogue over-long", on("/api/servers", Fault::answer(200, std::string(3 << 20, ' ') + R"({"servers":[]})"))},
        {"catalogue unframed garbage", on("/api/servers", Fault::answer(200, R"({"servers":[{]})").without_content_length())},
        {"401 in the middle of a Play", on("/api/me", Fault::error(401, "Login required"))},
        {"session check 500, images 500",
         [](test_service::TestService& s) {
             s.set_fault("/api/me", Fault::error(500, "Database operation failed"));
             s.set_fault("/api/servers/*", Fault::error(500, "S3 request failed"));
         }},
        {"images past their time-out", on("/api/servers/*", Fault::slow(11s))},
        {"images in HTML", on("/api/servers/*", Fault::html(200, "<html>not an image</html>"))},
        {"status documents late and malformed",
         [](test_service::TestService& s) {
             test_service::DynamicStatus late;
             late.delay = 6s;
             s.set_dynamic_status(late);
             s.set_fault("/dynamic.json", Fault::answer(200, "{\"clients\":").times(3));
         }},
        {"sign-in start HTML", on("/auth/desktop", Fault::html(502, "<html>Bad gateway</html>"))},
        {"sign-in poll 500", on("/auth/desktop/poll", Fault::error(500, "Try again later"))},
        {"sign-in poll cut off", on("/auth/desktop/poll", Fault::pass().with_declared_length(1000))},
        {"everything slow within its time-out",
         [](test_service::TestService& s) { s.set_fault("*", Fault::slow(1500ms)); }},
    };
}

bool write_line(int fd, const std::string& line) {
    const std::string text = line + "\n";
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::optional<std::string> read_line(int fd) {
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1) {
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

// A port that takes connections into its backlog and never answers them: a status listener that
// never answers.
int silent_listener() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("silent listener");
        std::_Exit(1);
    }
    return ntohs(address.sin_port);
}

[[noreturn]] void run_service(int commands, int answers) {
    test_service::TestService service;
    const std::string user = "100000000000000001";
    service.add_user(user, "Soak Player");
    service.set_auto_approve(user, 0ms);
    service.set_manifest_body(std::string("not a manifest"));
    const int silent = silent_listener();
    for (int i = 0; i < 6; ++i) {
        const std::string id = "city-" + std::to_string(i);
        service.put_server(test_service::make_server(id, "City " + std::to_string(i), service.address()));
        service.set_logo(id, test_service::images::webp(64, 64));
        if (i < 2) {
            for (int b = 0; b < 3; ++b) {
                service.add_background(id, "bg-" + std::to_string(b), test_service::images::webp(320, 180));
            }
        }
    }
    service.put_server(test_service::make_server("silent", "Silent City", "127.0.0.1:" + std::to_string(silent)));
    service.put_server(test_service::make_server("refused", "Refused City", "127.0.0.1:1"));
    write_line(answers, service.base_url());

    const auto all = scenarios();
    while (const auto command = read_line(commands)) {
        if (*command == "quit") break;
        service.clear_faults();
        service.set_dynamic_status({});
        const std::size_t index = std::stoul(*command) % all.size();
        all[index].apply(service);
        write_line(answers, all[index].name);
    }
    service.stop();
    std::_Exit(0);
}

// ---- the launcher side --------------------------------------------------------------------------

std::size_t count_entries(const char* folder) {
    std::error_code error;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder, error), {}));
}

std::size_t resident_kib() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

// What the program holds allocated, without what the allocator keeps for later (its arenas grow as
// more threads run at once, which is no leak).
std::size_t heap_in_use_kib() {
    const struct mallinfo2 info = mallinfo2();
    return (info.uordblks + info.hblkhd) / 1024;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One kind of single-answer job: how it is seen (its receiver is held), the longest it may take by
// the product's time-outs, and what was measured.
struct JobKind {
    const char* name;
    std::function<bool(const launcher::Launcher&)> running;
    std::chrono::seconds bound;
    std::optional<Clock::time_point> started;
    std::size_t runs = 0;
    std::chrono::milliseconds longest{0};
    std::size_t late = 0;
};

class Soak {
public:
    Soak(int commands, int answers) : commands_(commands), answers_(answers) {}

    int run(std::chrono::seconds duration) {
        const auto began = Clock::now();
        start_launcher();
        baseline_threads_ = count_entries("/proc/self/task");
        baseline_fds_ = count_entries("/proc/self/fd");
        std::size_t cycle = 0;
        while (Clock::now() - began < duration) {
            const std::string scenario = script(cycle);
            shown_.clear();
            one_cycle();
            quiesce();
            sample(Clock::now() - began, cycle);
            if (!quiet_) {
                std::printf("cycle %3zu  %-36s %6zu KiB resident, %6zu KiB allocated\n", cycle, scenario.c_str(),
                            rss_last_, heap_last_);
                for (const auto& text : shown_) std::printf("             %s\n", text.c_str());
                std::fflush(stdout);
            }
            ++cycle;
        }
        write_line(commands_, "quit");
        return report(cycle, Clock::now() - began);
    }

private:
    using L = launcher::Launcher;

    void start_launcher() {
        launcher_ = app_.app().new_entity<L>([](L::Cx& cx) { return L(cx); });
        wait_until([](const L& l) { return !l.update_rx; }, 30s);
    }

    std::string script(std::size_t cycle) {
        write_line(commands_, std::to_string(cycle));
        return read_line(answers_).value_or("?");
    }

    template <typename F>
    auto read(F&& fn) {
        return launcher_->read(app_.app(), [&](const L& l, gui::App&) { return fn(l); });
    }
    template <typename F>
    void act(F&& fn) {
        launcher_->update(app_.app(), [&](L& l, L::Cx& cx) { fn(l, cx); });
    }

    // One 150 ms step of the manual clock (the poll runs), a moment of wall time for the jobs, and the
    // bookkeeping of which jobs started and ended.
    void step() {
        app_.advance(150ms);
        std::this_thread::sleep_for(2ms);
        const auto now = Clock::now();
        // Every status line the cycle showed, once, in order: each failure must reach the user.
        if (std::string text = status(); std::find(shown_.begin(), shown_.end(), text) == shown_.end()) {
            shown_.push_back(std::move(text));
        }
        for (auto& job : jobs_) {
            const bool running = read([&](const L& l) { return job.running(l); });
            if (running && !job.started) job.started = now;
            if (!running && job.started) {
                const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(now - *job.started);
                job.longest = std::max(job.longest, took);
                job.late += took > job.bound ? 1 : 0;
                ++job.runs;
                job.started.reset();
            }
            if (running && now - *job.started > job.bound + 30s) hung_ = true;
        }
    }

    bool wait_until(const std::function<bool(const L&)>& done, std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!read(done)) {
            if (Clock::now() > deadline || hung_) return false;
            step();
        }
        return true;
    }

    static bool no_single_job(const L& l) { return !l.update_rx && !l.catalog_rx && !l.sign_in_rx && !l.action_rx; }

    void one_cycle() {
        act([](L& l, L::Cx& cx) { l.sign_in(cx); });
        wait_until([](const L& l) { return !l.sign_in_rx; }, 330s);
        act([](L& l, L::Cx& cx) { l.refresh_servers(cx); });
        wait_until([](const L& l) { return !l.catalog_rx; }, 60s);
        act([](L& l, L::Cx& cx) { l.play(cx); });
        wait_until([](const L& l) { return !l.action_rx; }, 60s);
        // A while of polls: the refresh comes back every 60 s of the manual clock meanwhile.
        for (int i = 0; i < 400 && !hung_; ++i) step();
        act([](L& l, L::Cx& cx) { l.play(cx); });
        wait_until(no_single_job, 60s);
    }

    // Signs out and lets every job end: the status probes end within their 4 s time-out.
    void quiesce() {
        act([](L& l, L::Cx& cx) { l.sign_out(cx); });
        wait_until(no_single_job, 60s);
        const auto until = Clock::now() + 6s;
        while (Clock::now() < until && !hung_) step();
    }

    void sample(Clock::duration elapsed, std::size_t cycle) {
        const std::size_t threads = count_entries("/proc/self/task");
        const std::size_t fds = count_entries("/proc/self/fd");
        const std::size_t rss = resident_kib();
        const std::size_t heap = heap_in_use_kib();
        last_threads_ = threads;
        last_fds_ = fds;
        max_threads_ = std::max(max_threads_, threads);
        max_fds_ = std::max(max_fds_, fds);
        if (elapsed < 60s || rss_first_minute_ == 0) rss_first_minute_ = rss;
        // The allocator's high-water mark settles once every scenario has run (the over-long body,
        // the most download threads at once); from then on memory must stay flat.
        if (cycle + 1 == scenario_count_ || rss_first_round_ == 0) {
            rss_first_round_ = rss;
            heap_first_round_ = heap;
        }
        if (cycle + 1 >= scenario_count_) {
            rss_max_after_ = std::max(rss_max_after_, rss);
            heap_max_after_ = std::max(heap_max_after_, heap);
        }
        rss_last_ = rss;
        heap_last_ = heap;
    }

    std::string status() {
        return read([](const L& l) { return l.status; });
    }

    int report(std::size_t cycles, Clock::duration elapsed) {
        const auto preferences_now = read_file(preferences_path());
        const bool preferences_kept = preferences_now == saved_preferences;
        const bool threads_ok = last_threads_ <= baseline_threads_;
        const bool fds_ok = last_fds_ <= baseline_fds_;
        // Flat: after the first round of scenarios, what is allocated grows by less than 512 KiB (a
        // leak of a few KiB a cycle would pass that within the run). The resident size is shown but not
        // judged: glibc keeps freed large buffers (the 2 MiB answer cap) in the arena of each thread
        // that used one, so it rises in steps as new job threads meet the over-long answer.
        const bool memory_ok = cycles >= 2 * scenario_count_ && heap_max_after_ < heap_first_round_ + 512;
        std::size_t late = 0;

        std::printf("\nsoak: %zu cycles in %lld s\n", cycles,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()));
        std::printf("%-10s %6s %12s %10s %6s\n", "job", "runs", "longest ms", "bound s", "late");
        for (const auto& job : jobs_) {
            std::printf("%-10s %6zu %12lld %10lld %6zu\n", job.name, job.runs, static_cast<long long>(job.longest.count()),
                        static_cast<long long>(job.bound.count()), job.late);
            late += job.late + (job.started ? 1 : 0);
        }
        std::printf("hung jobs:            %s\n", hung_ ? "yes" : "none");
        std::printf("threads:              %zu at the start, %zu at the end (%zu at most, between jobs)\n",
                    baseline_threads_, last_threads_, max_threads_);
        std::printf("descriptors:          %zu at the start, %zu at the end (%zu at most, between jobs)\n", baseline_fds_,
                    last_fds_, max_fds_);
        std::printf("resident memory KiB:  %zu after the first minute, %zu after the first round of %zu scenarios,\n"
                    "                      %zu at most after that round, %zu at the end\n",
                    rss_first_minute_, rss_first_round_, scenario_count_, rss_max_after_, rss_last_);
        std::printf("allocated KiB:        %zu after the first round, %zu at most after it, %zu at the end\n",
                    heap_first_round_, heap_max_after_, heap_last_);
        std::printf("preferences.json:     %s\n", preferences_kept ? "as the last save wrote it" : "CHANGED");
        const bool ok = !hung_ && late == 0 && threads_ok && fds_ok && memory_ok && preferences_kept;
        std::printf("result:               %s\n", ok ? "pass" : "FAIL");
        return ok ? 0 : 1;
    }

public:
    static std::filesystem::path preferences_path() { return model::data_dir() / "preferences.json"; }
    std::string saved_preferences;
    bool quiet_ = false;

private:
    int commands_;
    int answers_;
    gui::TestApp app_;
    std::optional<gui::Entity<L>> launcher_;
    std::array<JobKind, 4> jobs_{{
        // The start-up check: one manifest request of 10 s.
        {"update", [](const L& l) { return l.update_rx.has_value(); }, 15s},
        // The list (10 s), then logos and backgrounds in parallel (10 s each).
        {"catalogue", [](const L& l) { return l.catalog_rx.has_value(); }, 25s},
        // The start (10 s), the browser, the polls until the 300 s deadline.
        {"sign-in", [](const L& l) { return l.sign_in_rx.has_value(); }, 315s},
        // The session check (10 s) and the FiveM steps, or the sign-out request (10 s).
        {"action", [](const L& l) { return l.action_rx.has_value(); }, 15s},
    }};
    bool hung_ = false;
    std::vector<std::string> shown_;
    std::size_t baseline_threads_ = 0;
    std::size_t baseline_fds_ = 0;
    std::size_t last_threads_ = 0;
    std::size_t last_fds_ = 0;
    std::size_t max_threads_ = 0;
    std::size_t max_fds_ = 0;
    std::size_t scenario_count_ = scenarios().size();
    std::size_t rss_first_minute_ = 0;
    std::size_t rss_first_round_ = 0;
    std::size_t heap_first_round_ = 0;
    std::size_t heap_max_after_ = 0;
    std::size_t heap_last_ = 0;
    std::size_t rss_max_after_ = 0;
    std::size_t rss_last_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::chrono::seconds duration(argc > 1 ? std::atoi(argv[1]) : 600);

    // The service's process is started before this one has any thread.
    int commands[2];
    int answers[2];
    if (pipe(commands) != 0 || pipe(answers) != 0) return 1;
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        close(commands[1]);
        close(answers[0]);
        run_service(commands[0], answers[1]);
    }
    close(commands[0]);
    close(answers[1]);
    const auto base = read_line(answers[0]);
    if (!base) return 1;

    const auto home = std::filesystem::temp_directory_path() / ("orlo-soak-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    setenv("LOCALAPPDATA", home.c_str(), 1);
    setenv("ORLO_API_URL", base->c_str(), 1);
    setenv("ORLO_BROWSER_OPENER", "/bin/true", 1);
    std::filesystem::create_directories(model::data_dir());
    model::Preferences preferences;
    preferences.selected = "city-2";
    preferences.favorites = {"city-1", "silent"};
    preferences.language = "en";
    if (!model::save_preferences(preferences)) return 1;

    int result = 1;
    {
        Soak soak(commands[1], answers[0]);
        soak.saved_preferences = read_file(Soak::preferences_path());
        soak.quiet_ = argc > 2 && std::string_view(argv[2]) == "--quiet";
        result = soak.run(duration);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::remove_all(home);
    return result;
}
