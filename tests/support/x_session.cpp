// Xvfb, child processes, windows, pixels and clicks for the suites that try a real program.
// Qt before Xlib, whose macros (Status, None) clash with Qt's names.
#include <QImage>
#include <QString>

#include "x_session.h"

#include "test_support.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace test_support {

namespace {

// Drives a real program on an X server of its own. The session starts Xvfb through the same spawn
// the suites use for their programs, reads the display number from a pipe and connects; a window
// found by its size then gives the rectangle for screenshots, and clicks go to screen coordinates.
// A Child holds a pid only until the process is collected and then resets it to -1, so that a
// number the system may have reused is not signalled.
constexpr auto poll_step = std::chrono::milliseconds(50);

}  // namespace

Child::~Child() {
    // The test matters beyond saving a call: kill with -1 would signal every process this user may
    // signal. The wait after it collects the killed child, which would otherwise stay as a zombie.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

bool Child::ended() {
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    return pid <= 0;
}

std::optional<int> Child::wait_for_exit(std::chrono::milliseconds limit) {
    std::optional<int> code;
    wait_until(
        [&] {
            int status = 0;
            // Needs a child not yet collected, since waitpid reads -1 as any child. While the
            // child runs the call returns 0, and the polling goes on.
            if (::waitpid(pid, &status, WNOHANG) != pid) return false;
            pid = -1;
            // An end by signal is reported the way shells do it: SIGKILL, number 9, gives 137.
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        limit, poll_step);
    return code;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int keep_fd,
            const std::string& folder) {
    // The parent gets the child's pid, or -1 when fork fails, which Child treats as no process.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // putenv keeps the pointer instead of copying; the strings stay valid because the child has
    // its own copy of the caller's memory until exec.
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    if (keep_fd < 0) ::dup2(null_fd, STDOUT_FILENO);
    // _exit skips the exit handlers and stream flushing inherited from the test process. Code 126
    // means the folder could not be entered, 127 that the program could not be started.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

std::unique_ptr<XSession> start_x_session(int width, int height) {
    auto session = std::make_unique<XSession>();
    session->width = width;
    session->height = height;
    int fds[2];
    if (::pipe(fds) != 0) return nullptr;
    session->xvfb.pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                              {}, fds[1]);
    ::close(fds[1]);
    // This side's write end had to be closed first: with Xvfb as its only holder, the read below
    // ends when Xvfb dies without writing a number, instead of blocking forever.
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (number.empty()) return nullptr;
    session->display_name = ":" + number;
    // The connection is declared after the Xvfb child in XSession, so it is closed before the
    // server is killed.
    session->connection.reset(XOpenDisplay(session->display_name.c_str()));
    if (!session->connection) return nullptr;
    return session;
}

std::optional<Found> find_window(Display* display, int width, int height) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<Found> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        // These are children of the root window, so x and y are screen coordinates, as the
        // screenshot needs them.
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width == width &&
            a.height == height)
            found = Found{children[i], a.x, a.y, a.width, a.height};
    }
    if (children) XFree(children);
    return found;
}

std::set<unsigned long> Picture::colours() const {
    std::set<unsigned long> out;
    // For a 1240x780 picture this looks up 414 * 260 = 107,640 pixels instead of 967,200; a colour
    // found only between the sampled points is missed.
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3) out.insert(at(x, y));
    return out;
}

std::size_t Picture::count(unsigned long colour) const {
    std::size_t n = 0;
    for (const unsigned long p : pixels) n += p == colour;
    return n;
}

bool Picture::write_png(const std::string& file) const {
    QImage image(width, height, QImage::Format_RGB32);
    // The stored pixels have no alpha, so the top byte is set to opaque here.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, QRgb(0xFF000000u | at(x, y)));
    return image.save(QString::fromStdString(file), "PNG");
}

Picture take_screenshot(Display* display, const Found& w) {
    Picture picture;
    // Reads the root window at the found rectangle, so whatever covers the window is in the
    // picture too. The rectangle must lie on the screen, or the X server answers with an error.
    XImage* image = XGetImage(display, DefaultRootWindow(display), w.x, w.y, unsigned(w.width), unsigned(w.height),
                              AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = w.width;
    picture.height = w.height;
    picture.pixels.reserve(std::size_t(w.width) * std::size_t(w.height));
    // Row by row is the order Picture::at computes its index for; the mask drops bits above the 24
    // of the colour.
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x) picture.pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return picture;
}

void click(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
    // The pauses give the program time to handle the pointer's move before the press, and the
    // press before the release. Each flush is needed because Xlib otherwise holds requests back in
    // its buffer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

void scroll(Display* display, int x, int y, int steps) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    for (int i = 0; i < steps; ++i) {
        // X reports a wheel turn as a button: 5 is down, and one press with its release is one
        // step.
        XTestFakeButtonEvent(display, 5, True, CurrentTime);
        XTestFakeButtonEvent(display, 5, False, CurrentTime);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

}  // namespace test_support
