// A real X server for the suites that try a real program: Xvfb on a display of its own, child
// processes that die with the test, the top-level window of a size, its pixels, and clicks through
// XTest.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace test_support {

// A child process, killed when the test leaves early.
struct Child {
    pid_t pid = -1;
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();
    // The exit code once the child ends within `limit`; none when it did not.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    // Whether it has ended (collecting it when it has).
    bool ended();
};

// Starts `argv` with `env` added to this process's environment and standard input (and, unless
// `keep_fd` is given, standard output) on /dev/null; `folder`, when given, is its working folder.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keep_fd = -1,
            const std::string& folder = {});

struct XSession {
    Child xvfb;
    std::string display_name;
    std::unique_ptr<Display, int (*)(Display*)> connection{nullptr, XCloseDisplay};
    int width = 0, height = 0;
    Display* display() const { return connection.get(); }
};

// Xvfb on a display number it picks itself, connected once it accepts clients; none when it fails.
std::unique_ptr<XSession> start_x_session(int width, int height);

struct Found {
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// The first mapped top-level window of that size.
std::optional<Found> find_window(Display* display, int width, int height);

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;  // 0xRRGGBB, row by row
    unsigned long at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // The distinct colours of every third pixel of every third row.
    std::set<unsigned long> colours() const;
    std::size_t count(unsigned long colour) const;
    // Writes it as a PNG file; false when it cannot.
    bool write_png(const std::string& file) const;
};

// The window's pixels as the X server holds them.
Picture take_screenshot(Display* display, const Found& window);

// A left click at (x, y) of the screen.
void click(Display* display, int x, int y);
// `steps` turns of the wheel towards the user with the pointer at (x, y).
void scroll(Display* display, int x, int y, int steps);

}  // namespace test_support
