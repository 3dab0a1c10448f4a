// The headless test platform.
#include "gui/test_platform.h"

#include <algorithm>

#include "core/unicode.h"

namespace gui {

// Stands in for a shaper by giving each decoded character one glyph. At font size 16 the text
// "abc" gets glyphs at x 0, 8 and 16 and a width of 24. Glyph indices and run lengths are byte
// offsets, not character counts.
std::shared_ptr<LineLayout> TestTextSystem::layout_line(std::string_view text, float font_size,
                                                        std::span<const FontRun> runs, TextDirection) {
    ++shaped_count;
    auto layout = std::make_shared<LineLayout>();
    layout->font_size = font_size;
    layout->ascent = font_size * 0.8f;
    layout->descent = font_size * 0.2f;
    layout->len = text.size();
    float advance = font_size * 0.5f;
    std::size_t at = 0;
    float x = 0;
    for (const auto& run : runs) {
        ShapedRun shaped{run.font, {}};
        // Clamped so that runs longer than the text add nothing past its end. A character that
        // straddles a run's end stays whole in that run, and the next run is counted from after
        // it.
        std::size_t end = std::min(text.size(), at + run.len);
        while (at < end) {
            auto d = core::decode_at(text, at);
            shaped.glyphs.push_back({std::uint32_t(d.scalar), at, x});
            at += d.length;
            x += advance;
        }
        layout->runs.push_back(std::move(shaped));
    }
    while (at < text.size()) {  // text beyond the runs takes the last run's font
        // With no runs given, a default one is added so that back() has something to return.
        if (layout->runs.empty()) layout->runs.push_back({});
        auto d = core::decode_at(text, at);
        layout->runs.back().glyphs.push_back({std::uint32_t(d.scalar), at, x});
        at += d.length;
        x += advance;
    }
    layout->width = x;
    layout->advance = x;
    layout->end_x = x;
    return layout;
}

TestPlatform::TestPlatform() : now_(Clock::time_point{} + std::chrono::hours(1)) {}

std::uint64_t TestPlatform::schedule(Clock::time_point deadline, std::function<void()> fn) {
    std::uint64_t id = next_timer_++;
    // The multimap keeps equal deadlines in insertion order, so timers due at the same moment fire
    // in the order they were scheduled.
    timers_.emplace(deadline, std::make_pair(id, std::move(fn)));
    return id;
}

// Timers are keyed by deadline, so finding an id takes a scan. An id that has already fired or was
// never issued is ignored.
void TestPlatform::cancel(std::uint64_t timer) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.first == timer) {
            timers_.erase(it);
            return;
        }
}

void TestPlatform::advance(Duration by) {
    Clock::time_point target = now_ + by;
    // The first timer is looked up afresh each round because a callback may schedule or cancel
    // others. Advancing by 10 ms with a timer at 4 that schedules one at 8 runs both.
    while (!timers_.empty() && timers_.begin()->first <= target) {
        auto it = timers_.begin();
        // A deadline already in the past must not turn the clock back.
        now_ = std::max(now_, it->first);
        auto fn = std::move(it->second.second);
        // Erased before the call, so the callback can change the timer map without upsetting this
        // loop.
        timers_.erase(it);
        fn();
    }
    now_ = target;
}

core::Result<std::unique_ptr<PlatformWindow>> TestPlatform::open_window(const WindowOptions& options,
                                                                        PlatformWindowEvents& events) {
    if (fail_to_open_windows) return core::fail("no display");
    auto w = std::make_unique<TestWindow>(options.bounds.size, events);
    // The caller owns the window. This list holds a bare pointer, usable only while that owner
    // keeps the window alive.
    windows.push_back(w.get());
    return std::unique_ptr<PlatformWindow>(std::move(w));
}

std::unique_ptr<PlatformTextSystem> TestPlatform::create_text_system() { return std::make_unique<TestTextSystem>(); }

void TestPlatform::prompt_for_paths(const PathPromptOptions& options, core::Sender<PathPromptAnswer> answer) {
    prompts.push_back({options, std::move(answer)});
}

void TestPlatform::prompt_for_color(const ColorPromptOptions& options, core::Sender<ColorPromptAnswer> answer) {
    if (options.custom_colors) custom_colors = *options.custom_colors;
    color_prompts.push_back({options, std::move(answer)});
}

bool TestPlatform::answer_color_prompt(core::Result<std::optional<Hsla>> answer) {
    if (!answer) return answer_color_prompt_with(std::unexpected(answer.error()));
    // A cancel counts as a successful answer: it has no colour but still carries the custom
    // colours.
    return answer_color_prompt_with(ColorChoice{*answer, custom_colors});
}

bool TestPlatform::answer_color_prompt(std::optional<Hsla> color, const CustomColors& edited) {
    return answer_color_prompt_with(ColorChoice{color, edited});
}

// Answered prompts stay in the list with their sender reset, so the first one that still has a
// sender is the oldest open.
bool TestPlatform::answer_color_prompt_with(ColorPromptAnswer answer) {
    for (auto& p : color_prompts) {
        if (!p.answer) continue;
        // Read before the answer is moved into send. A failure carries no colours and leaves the
        // stored ones alone.
        if (answer) custom_colors = answer->custom_colors;
        p.answer->send(std::move(answer));
        p.answer.reset();
        return true;
    }
    return false;
}

bool TestPlatform::drop_color_prompt() {
    for (auto& p : color_prompts) {
        if (!p.answer) continue;
        p.answer.reset();
        return true;
    }
    return false;
}

}  // namespace gui
