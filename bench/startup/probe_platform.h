// The Qt platform behind a probe that counts the frames a window really painted, for the launcher's
// own benchmarks: what the shipped program runs, seen from outside.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "gui/platform.h"
#include "gui/qt/qt_window.h"
#include "gui/qt_platform.h"
#include "rss.h"

namespace bench {

// CPU time this process used so far, all threads.
inline double cpu_ms() {
    // Both parts of the timespec are brought to milliseconds: 2 s and 500,000,000 ns give 2000 +
    // 500 = 2500. The count runs from the start of the process, so the cost of a stretch is the
    // difference of two calls, as `measure_idle` takes it.
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

// Forwards everything to the real window, and tells the probe about each frame Qt painted.
class ProbedWindow final : public gui::PlatformWindow {
public:
    // Takes over the real window, which lives as long as this wrapper. `painted` is called from
    // inside `present`, so it must be callable for as long as frames are presented.
    ProbedWindow(std::unique_ptr<gui::PlatformWindow> inner, std::function<void()> painted)
        : inner_(std::move(inner)), painted_(std::move(painted)) {}

    gui::Size content_size() const override { return inner_->content_size(); }
    float scale_factor() const override { return inner_->scale_factor(); }
    void request_frame() override { inner_->request_frame(); }
    void present(const gui::Scene& scene) override {
        // The frame counter belongs to the Qt window, not to the `PlatformWindow` interface. For
        // another kind of window the cast gives null, and each `present` then counts as a painted
        // frame.
        auto* qt_window = dynamic_cast<gui::qt::QtWindow*>(inner_.get());
        const int before = qt_window ? qt_window->painted_frames() : 0;
        inner_->present(scene);
        // A `present` that leaves the counter where it was, say 7 before and 7 after, painted
        // nothing and isn't reported. The callback comes after the inner call, so the frame's work
        // is already inside whatever time or memory it reads.
        if (!qt_window || qt_window->painted_frames() != before) painted_();
    }
    void set_cursor(gui::CursorStyle cursor) override { inner_->set_cursor(cursor); }
    void minimize() override { inner_->minimize(); }
    void activate() override { inner_->activate(); }
    void hide() override { inner_->hide(); }
    bool start_system_move() override { return inner_->start_system_move(); }
    gui::WindowMoveStart window_move_start() const override { return inner_->window_move_start(); }
    bool start_system_resize(gui::ResizeEdge edge) override { return inner_->start_system_resize(edge); }
    bool is_maximized() const override { return inner_->is_maximized(); }
    void invalidate_input_method() override { inner_->invalidate_input_method(); }
    void show_character_palette() override { inner_->show_character_palette(); }
    gui::NativeWindowHandle native_handle() const override { return inner_->native_handle(); }

private:
    std::unique_ptr<gui::PlatformWindow> inner_;
    std::function<void()> painted_;
};

// The Qt platform with every window it opens behind a ProbedWindow.
class ProbedPlatform final : public gui::Platform {
public:
    // `on_frame` runs after each painted frame, not just the first; a caller that wants one
    // particular frame compares `frames()`.
    explicit ProbedPlatform(std::function<void(ProbedPlatform&)> on_frame)
        : inner_(gui::make_qt_platform()), on_frame_(std::move(on_frame)) {}

    int frames() const { return frames_; }
    gui::Platform& inner() { return *inner_; }

    void set_assets(const gui::AssetSource* assets) override { inner_->set_assets(assets); }
    void run(std::function<void()> on_ready) override { inner_->run(std::move(on_ready)); }
    void quit() override { inner_->quit(); }
    void activate(bool ignoring_other_apps) override { inner_->activate(ignoring_other_apps); }
    gui::Clock::time_point now() const override { return inner_->now(); }
    // `deadline` is a point in time on the clock of `now()`, not a delay, so callers pass `now()`
    // plus a duration.
    std::uint64_t schedule(gui::Clock::time_point deadline, std::function<void()> fn) override {
        return inner_->schedule(deadline, std::move(fn));
    }
    void cancel(std::uint64_t timer) override { inner_->cancel(timer); }
    core::Result<std::unique_ptr<gui::PlatformWindow>> open_window(const gui::WindowOptions& options,
                                                                  gui::PlatformWindowEvents& events) override {
        // `events` goes straight to the real window, so input and other events don't pass through
        // the wrapper; a failed open is handed back as it is.
        auto window = inner_->open_window(options, events);
        if (!window) return window;
        // The window keeps a pointer to this platform, which must therefore stay in place while
        // the window can still present. The count goes up before the callback, so the first frame
        // is seen as `frames() == 1`; it is shared by all windows opened here.
        return std::make_unique<ProbedWindow>(std::move(*window), [this] {
            ++frames_;
            on_frame_(*this);
        });
    }
    std::optional<gui::Bounds> primary_display() const override { return inner_->primary_display(); }
    std::unique_ptr<gui::PlatformTextSystem> create_text_system() override { return inner_->create_text_system(); }
    void write_to_clipboard(const std::string& text) override { inner_->write_to_clipboard(text); }
    std::optional<std::string> read_from_clipboard() override { return inner_->read_from_clipboard(); }
    void prompt_for_paths(const gui::PathPromptOptions& options, core::Sender<gui::PathPromptAnswer> answer) override {
        inner_->prompt_for_paths(options, std::move(answer));
    }
    void prompt_for_color(const gui::ColorPromptOptions& options, core::Sender<gui::ColorPromptAnswer> answer) override {
        inner_->prompt_for_color(options, std::move(answer));
    }

private:
    std::unique_ptr<gui::Platform> inner_;
    std::function<void(ProbedPlatform&)> on_frame_;
    int frames_ = 0;
};

// Leaves the window alone for `seconds`, then prints "<name> idle_s=.. frames=.. cpu_ms=..
// cpu_percent_of_a_core=.. rss_mib=.." and runs `done`.
inline void measure_idle(ProbedPlatform& probe, std::string name, double seconds, std::function<void()> done) {
    // Both starting values are copied into the timer's closure, so the report holds only what was
    // added during the wait.
    const int frames = probe.frames();
    const double cpu = cpu_ms();
    auto& qt = probe.inner();
    const auto length = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    // Returns at once and leaves the event loop running; `probe` is held by reference and must
    // outlive the timer.
    qt.schedule(qt.now() + length, [&probe, name = std::move(name), seconds, frames, cpu, done = std::move(done)] {
        const double used = cpu_ms() - cpu;
        // CPU milliseconds over `seconds * 1000`, times 100, shortens to `seconds * 10`: 30 ms in
        // 60 s is 30 / 600 = 0.05 %.
        std::printf("%s idle_s=%.0f frames=%d cpu_ms=%.1f cpu_percent_of_a_core=%.3f rss_mib=%.2f\n", name.c_str(),
                    seconds, probe.frames() - frames, used, used / (seconds * 10), rss_mib());
        // Flushed before `done`, which may end the program.
        std::fflush(stdout);
        done();
    });
}

}  // namespace bench
