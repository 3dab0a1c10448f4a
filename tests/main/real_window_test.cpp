// The real program in a real X server: orlo-launcher is started under Xvfb against the test service;
// its window must appear frameless, 1240 x 780 and centred, show something other than one flat
// colour, and a click on its close button must end the program with exit code 0.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "test-service/test_service.h"
#include "test_support.h"
#include "x_session.h"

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

TEST(RealWindow, OpensFramelessAndCentredThenClosesWithExitCodeZero) {
    test_service::TestService service;
    test_support::TempDir data;

    const auto x = test_support::start_x_session(screen_width, screen_height);
    ASSERT_TRUE(x) << "Xvfb did not start (is Debian's xvfb installed?)";
    Display* display = x->display();

    // The X keyboard library reads its keymap names with strndup past their end, which the suites'
    // strict string checks report; that library is not ours, so the child runs without them.
    std::string asan_options = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    asan_options += ":strict_string_checks=0";
    test_support::Child launcher;
    launcher.pid = test_support::spawn({ORLO_LAUNCHER_PROGRAM},
                         {"DISPLAY=" + x->display_name, "QT_QPA_PLATFORM=xcb", "ORLO_API_URL=" + service.base_url(),
                          "LOCALAPPDATA=" + data.path().string(), "XDG_RUNTIME_DIR=" + data.path().string(),
                          "ASAN_OPTIONS=" + asan_options});

    std::optional<test_support::Found> window;
    test_support::Picture picture;
    const auto deadline = std::chrono::steady_clock::now() + process_deadline;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(launcher.pid, &status, WNOHANG) == launcher.pid) {
            launcher.pid = -1;
            FAIL() << "the launcher ended before its window appeared";
        }
        window = test_support::find_window(display, window_width, window_height);
        if (window) {
            picture = test_support::take_screenshot(display, *window);
            if (picture.colours().size() > 8) break;
        }
        std::this_thread::sleep_for(poll_step);
    }
    ASSERT_TRUE(window) << "no 1240 x 780 window appeared";
    EXPECT_EQ(window->x, (screen_width - window_width) / 2);
    EXPECT_EQ(window->y, (screen_height - window_height) / 2);
    EXPECT_TRUE(asks_for_no_decorations(display, window->window));
    EXPECT_GT(picture.colours().size(), 8u) << "the window shows one flat colour";
    EXPECT_GT(picture.count(0x1B1426), picture.colours().size()) << "the window colour is missing";

    // The close button sits at the right end of the 36 px header, inside its 0.75 rem padding.
    const int close_x = window->x + window_width - 12 - 12;
    const int close_y = window->y + 18;
    test_support::click(display, close_x, close_y);

    EXPECT_EQ(launcher.wait_for_exit(process_deadline), 0);
}

}  // namespace
}  // namespace launcher::testing
