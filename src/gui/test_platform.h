// The headless platform for tests: a manual clock with timers, windows that record what was asked of
// them, an in-memory clipboard, scripted file and colour prompts and deterministic text measurement.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/platform.h"
#include "gui/scene.h"
#include "gui/text.h"

namespace gui {

// Every character is half the font size wide, left to right whatever the direction; ascent 0.8 and
// descent 0.2 of the font size. Glyph ids are the characters' scalar values.
class TestTextSystem final : public PlatformTextSystem {
public:
    std::shared_ptr<LineLayout> layout_line(std::string_view text, float font_size, std::span<const FontRun> runs,
                                            TextDirection direction) override;
    std::size_t shaped_count = 0;
};

class TestWindow final : public PlatformWindow {
public:
    TestWindow(Size size, PlatformWindowEvents& events) : size(size), events(&events) {}
    Size content_size() const override { return size; }
    float scale_factor() const override { return 1; }
    void request_frame() override { frame_requested = true; }
    void present(const Scene& scene) override {
        ++presented;
        last_scene_size = scene.primitives.size();
        last_damage = scene.damage;
    }
    void set_cursor(CursorStyle c) override { cursor = c; }
    void minimize() override { ++minimized; }
    void activate() override { ++activated; }
    void hide() override { hidden = true; }
    bool start_system_move() override {
        ++moves;
        return true;
    }
    WindowMoveStart window_move_start() const override { return move_start; }
    bool start_system_resize(ResizeEdge edge) override {
        resizes.push_back(edge);
        return true;
    }
    bool is_maximized() const override { return false; }
    void invalidate_input_method() override { ++ime_invalidations; }
    void show_character_palette() override { ++palette_requests; }
    NativeWindowHandle native_handle() const override { return handle; }

    Size size;
    PlatformWindowEvents* events;
    NativeWindowHandle handle;  // none, unless a test gives the window one
    bool frame_requested = false;
    int presented = 0;
    std::size_t last_scene_size = 0;
    Damage last_damage;  // what the last frame presented changed
    CursorStyle cursor = CursorStyle::Arrow;
    int minimized = 0;
    int activated = 0;
    bool hidden = false;
    int moves = 0;  // system moves started
    // As the Windows product does unless a test says otherwise.
    WindowMoveStart move_start = WindowMoveStart::Press;
    std::vector<ResizeEdge> resizes;
    int ime_invalidations = 0;
    int palette_requests = 0;
};

class TestPlatform final : public Platform {
public:
    TestPlatform();
    void run(std::function<void()> on_ready) override { on_ready(); }
    void quit() override { quit_requested = true; }
    void activate(bool) override { ++activations; }
    Clock::time_point now() const override { return now_; }
    std::uint64_t schedule(Clock::time_point deadline, std::function<void()> fn) override;
    void cancel(std::uint64_t timer) override;
    core::Result<std::unique_ptr<PlatformWindow>> open_window(const WindowOptions& options,
                                                              PlatformWindowEvents& events) override;
    std::optional<Bounds> primary_display() const override { return display; }
    std::unique_ptr<PlatformTextSystem> create_text_system() override;
    void write_to_clipboard(const std::string& text) override { clipboard = text; }
    std::optional<std::string> read_from_clipboard() override { return clipboard; }
    void prompt_for_paths(const PathPromptOptions& options, core::Sender<PathPromptAnswer> answer) override;
    void prompt_for_color(const ColorPromptOptions& options, core::Sender<ColorPromptAnswer> answer) override;

    // Moves the clock on, running every timer that falls due, in deadline order.
    void advance(Duration by);
    std::size_t pending_timers() const { return timers_.size(); }

    struct Prompt {
        PathPromptOptions options;
        std::optional<core::Sender<PathPromptAnswer>> answer;
    };

    struct ColorPrompt {
        ColorPromptOptions options;
        std::optional<core::Sender<ColorPromptAnswer>> answer;
    };
    // Answers the oldest colour prompt still open, as the user would: a colour, a cancel (nothing)
    // or a failure, the custom colours left as the prompt showed them. False when no prompt is open.
    bool answer_color_prompt(core::Result<std::optional<Hsla>> answer);
    // The same after the user edited the custom colours, which the next prompt then offers.
    bool answer_color_prompt(std::optional<Hsla> color, const CustomColors& edited);
    // Ends the oldest open colour prompt without an answer (the dialog went away).
    bool drop_color_prompt();

    std::optional<Bounds> display;
    std::optional<std::string> clipboard;
    std::vector<Prompt> prompts;
    std::vector<ColorPrompt> color_prompts;
    // The dialog's custom colours between prompts, as a platform keeps them for the run.
    CustomColors custom_colors = [] {
        CustomColors white;
        white.fill(0xFFFFFF);
        return white;
    }();
    std::vector<TestWindow*> windows;
    bool fail_to_open_windows = false;
    bool quit_requested = false;
    int activations = 0;

private:
    bool answer_color_prompt_with(ColorPromptAnswer answer);

    Clock::time_point now_;
    std::uint64_t next_timer_ = 1;
    std::multimap<Clock::time_point, std::pair<std::uint64_t, std::function<void()>>> timers_;
};

}  // namespace gui
