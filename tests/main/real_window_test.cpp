// The real program in a real X server: orlo-launcher is started under Xvfb against the test service;
// its window must appear frameless, 1240 x 780 and centred, show something other than one flat
// colour, and a click on its close button must end the program with exit code 0.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test-service/test_service.h"
#include "test_support.h"

namespace launcher::testing {
namespace {

using namespace std::chrono_literals;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;
constexpr int window_width = 1240;
constexpr int window_height = 780;
// How long the program may take to show its window or to end; a hang fails the test instead of
// blocking the run.
constexpr auto process_deadline = 60s;
constexpr auto poll_step = 50ms;

// A child process, killed when the test leaves early.
struct Child {
    pid_t pid = -1;
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The exit code once the child ends within the deadline; none when it did not.
    std::optional<int> wait_for_exit() {
        std::optional<int> code;
        test_support::wait_until(
            [&] {
                int status = 0;
                if (::waitpid(pid, &status, WNOHANG) != pid) return false;
                pid = -1;
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            process_deadline, poll_step);
        return code;
    }
};

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keep_fd = -1) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    if (keep_fd < 0) ::dup2(null_fd, STDOUT_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Starts Xvfb on a display number it picks itself and answers that number once it accepts clients.
std::optional<std::string> start_xvfb(Child& xvfb) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    xvfb.pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                      std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24", "-nolisten", "tcp"},
                     {}, fds[1]);
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (number.empty()) return std::nullopt;
    return ":" + number;
}

struct Found {
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// The first mapped top-level window of the launcher's size.
std::optional<Found> find_launcher_window(Display* display) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<Found> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width == window_width &&
            a.height == window_height)
            found = Found{children[i], a.x, a.y, a.width, a.height};
    }
    if (children) XFree(children);
    return found;
}

// Motif hints with the decorations flag set and no decorations: what a frameless window asks for.
bool asks_for_no_decorations(Display* display, Window window) {
    const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", True);
    if (hints == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, hints, 0, 5, False, AnyPropertyType, &type, &format, &items, &after, &data) != Success ||
        !data)
        return false;
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    const bool frameless = items >= 3 && (values[0] & 2) != 0 && values[2] == 0;
    XFree(data);
    return frameless;
}

struct Picture {
    std::set<unsigned long> colours;
    unsigned long background_pixels = 0;
};

// The window's pixels as the X server holds them.
Picture take_screenshot(Display* display, const Found& w) {
    Picture picture;
    XImage* image = XGetImage(display, DefaultRootWindow(display), w.x, w.y, w.width, w.height, AllPlanes, ZPixmap);
    if (!image) return picture;
    for (int y = 0; y < w.height; y += 3)
        for (int x = 0; x < w.width; x += 3) {
            const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
            picture.colours.insert(pixel);
            if (pixel == 0x1B1426) ++picture.background_pixels;
        }
    XDestroyImage(image);
    return picture;
}

TEST(RealWindow, OpensFramelessAndCentredThenClosesWithExitCodeZero) {
    test_service::TestService service;
    test_support::TempDir data;

    Child xvfb;
    const auto display_name = start_xvfb(xvfb);
    ASSERT_TRUE(display_name) << "Xvfb did not start (is Debian's xvfb installed?)";
    std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(display_name->c_str()), XCloseDisplay);
    ASSERT_NE(connection, nullptr);
    Display* display = connection.get();

    // The X keyboard library reads its keymap names with strndup past their end, which the suites'
    // strict string checks report; that library is not ours, so the child runs without them.
    std::string asan_options = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    asan_options += ":strict_string_checks=0";
    Child launcher;
    launcher.pid = spawn({ORLO_LAUNCHER_PROGRAM},
                         {"DISPLAY=" + *display_name, "QT_QPA_PLATFORM=xcb", "ORLO_API_URL=" + service.base_url(),
                          "LOCALAPPDATA=" + data.path().string(), "XDG_RUNTIME_DIR=" + data.path().string(),
                          "ASAN_OPTIONS=" + asan_options});

    std::optional<Found> window;
    Picture picture;
    bool ended = false;
    test_support::wait_until(
        [&] {
            int status = 0;
            if (::waitpid(launcher.pid, &status, WNOHANG) == launcher.pid) {
                launcher.pid = -1;
                ended = true;
                return true;
            }
            window = find_launcher_window(display);
            if (!window) return false;
            picture = take_screenshot(display, *window);
            return picture.colours.size() > 8;
        },
        process_deadline, poll_step);
    if (ended) FAIL() << "the launcher ended before its window appeared";
    ASSERT_TRUE(window) << "no 1240 x 780 window appeared";
    EXPECT_EQ(window->x, (screen_width - window_width) / 2);
    EXPECT_EQ(window->y, (screen_height - window_height) / 2);
    EXPECT_TRUE(asks_for_no_decorations(display, window->window));
    EXPECT_GT(picture.colours.size(), 8u) << "the window shows one flat colour";
    EXPECT_GT(picture.background_pixels, picture.colours.size()) << "the window colour is missing";

    // The close button sits at the right end of the 36 px header, inside its 0.75 rem padding.
    const int close_x = window->x + window_width - 12 - 12;
    const int close_y = window->y + 18;
    XTestFakeMotionEvent(display, -1, close_x, close_y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);

    EXPECT_EQ(launcher.wait_for_exit(), 0);
}

}  // namespace
}  // namespace launcher::testing
