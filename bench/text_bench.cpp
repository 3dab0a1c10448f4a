// Text at sizes users can paste and pages the validator allows, on Qt's offscreen platform: a key in
// a text field holding 10 KiB to 1 MiB (typed at the end, an arrow step, a Backspace), a paste of that
// much into an empty field, and a city's rules in the content overlay (100 rules of 10,000 characters,
// and 12 short ones): its first frame and a wheel notch over them. Each iteration is the event and the
// frame it asks for, painted into the window's backing store.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "gui/gui.h"
#include "gui/qt_platform.h"
#include "input/actions.h"
#include "input/text_input.h"
#include "main/launcher.h"
#include "main/window.h"

namespace {

using namespace gui;

// Words of mixed length with spaces and an accented letter now and then, as a description reads,
// in an order that does not repeat.
std::string prose(std::size_t bytes, std::uint32_t seed = 1) {
    static constexpr std::string_view words[] = {"The ", "city ", "opens ", "its ", "garage ", "doors ",
                                                 "on ", "Friday; ", "every ", "café ", "owner ", "needs ",
                                                 "a ", "licence ", "from ", "the ", "mayor. ", "Police ",
                                                 "patrols ", "start ", "at ", "nine, ", "and ", "medics "};
    std::string out;
    out.reserve(bytes + 16);
    std::uint32_t state = seed;
    while (out.size() < bytes) {
        state = state * 1664525u + 1013904223u;
        out.append(words[(state >> 16) % std::size(words)]);
    }
    out.resize(bytes);
    // Not a character cut in two at the end.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    return out;
}

void use_offscreen() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

KeyDownEvent key(std::string name, std::string typed = {}, bool ctrl = false) {
    KeyDownEvent e;
    e.keystroke.key = std::move(name);
    e.keystroke.key_char = std::move(typed);
    e.keystroke.modifiers.control = ctrl;
    return e;
}

// A field 640 px wide, like the Studio's description, focused in a window of its own.
struct FieldHarness {
    struct Root {
        Entity<input::TextInput> field;
        AnyElement render(Window&, Context<Root>&) { return div().flex_col().p(px(20)).w(px(680)).child(field); }
    };

    std::unique_ptr<App> app;
    std::optional<Entity<input::TextInput>> field;
    std::optional<Entity<Root>> root;
    Window* window = nullptr;

    explicit FieldHarness(const std::string& text) {
        use_offscreen();
        app = std::make_unique<App>(make_qt_platform());
        input::bind_text_input_keys(*app);
        field.emplace(input::TextInput::new_entity(*app, text));
        root.emplace(app->new_entity<Root>([&](Context<Root>&) { return Root{*field}; }));
        WindowOptions options;
        options.bounds = {{0, 0}, {800, 200}};
        auto handle = app->open_window(options, [this](Window&, App&) { return view_of(*root); });
        if (!handle) return;
        window = app->window_by_id(handle->window_id());
        window->draw(true);
        const FocusHandle focus = field->read(*app, [](const input::TextInput& t, App&) { return t.focus_handle; });
        window->focus(focus);
        // After a paste the caret stands at the end.
        window->dispatch(key("end"));
        frame();
    }
    void frame() {
        window->draw();
        QCoreApplication::processEvents();
    }
    void press(const KeyDownEvent& e) {
        window->dispatch(e);
        frame();
    }
};

enum class Key { Type, Left, Backspace };

void BM_FieldKey(benchmark::State& state) {
    const auto bytes = std::size_t(state.range(0));
    const auto kind = Key(state.range(1));
    FieldHarness h(prose(bytes));
    if (!h.window) return state.SkipWithError("no window");
    for (auto _ : state) {
        switch (kind) {
            // Typing and Backspace in turn keep the text's length.
            case Key::Type:
                h.press(key("x", "x"));
                h.press(key("backspace"));
                break;
            case Key::Left:
                h.press(key("left"));
                h.press(key("right"));
                break;
            case Key::Backspace:
                h.press(key("backspace"));
                h.press(key("x", "x"));
                break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FieldKey)
    ->ArgNames({"bytes", "key"})
    ->ArgsProduct({{10 << 10, 100 << 10, 1 << 20}, {int(Key::Type), int(Key::Left), int(Key::Backspace)}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FieldPaste(benchmark::State& state) {
    const std::string text = prose(std::size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto h = std::make_unique<FieldHarness>("");
        if (!h->window) return state.SkipWithError("no window");
        h->app->write_to_clipboard(text);
        state.ResumeTiming();
        h->press(key("v", "", true));
        state.PauseTiming();
        h.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FieldPaste)
    ->ArgName("bytes")
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The launcher signed in with one city whose rules the content overlay shows.
struct RulesHarness {
    std::unique_ptr<App> app;
    std::optional<Entity<launcher::Launcher>> launcher;
    Window* window = nullptr;

    RulesHarness(int rules, std::size_t rule_length) {
        use_offscreen();
        // No service: the start-up update check fails at once and is not shown.
        setenv("ORLO_API_URL", "", 1);
        input::register_text_input_actions();
        app = std::make_unique<App>(make_qt_platform(), std::make_shared<const launcher::Assets>());
        launcher = app->new_entity<launcher::Launcher>([&](launcher::Launcher::Cx& cx) {
            launcher::Launcher l(cx);
            l.session = model::Session{"token", {"100000000000000001", "Bench"}};
            model::Server server;
            server.id = "city";
            server.name = "Los Santos Roleplay";
            server.category = "Roleplay";
            server.accent = "F58BC3";
            server.address = "127.0.0.1:30120";
            server.description = prose(200);
            for (int i = 0; i < rules; ++i)
                server.rules.push_back({"Rule " + std::to_string(i + 1), prose(rule_length, std::uint32_t(i + 2)), "General"});
            l.servers.push_back(std::move(server));
            l.statuses.push_back({service::ServerStatus::Online{48, 64, 35}});
            l.content = launcher::ContentPage::Rules;
            return l;
        });
        WindowOptions options;
        options.bounds = {{0, 0}, {1240, 780}};
        auto counted = view_of(*launcher);
        auto handle = app->open_window(options, [counted](Window&, App&) { return counted; });
        if (handle) window = app->window_by_id(handle->window_id());
    }
};

// The overlay's first frame: every rule shaped, measured and wrapped for the first time.
void BM_RulesFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto h = std::make_unique<RulesHarness>(int(state.range(0)), std::size_t(state.range(1)));
        if (!h->window) return state.SkipWithError("no window");
        state.ResumeTiming();
        h->window->draw(true);
        state.PauseTiming();
        h.reset();
        state.ResumeTiming();
    }
}
// A city of a few short rules, and one with the most the validator allows.
void rule_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"rules", "length"})
        ->Args({12, 400})
        ->Args({100, 10000})
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(BM_RulesFirstFrame)->Apply(rule_sizes);

void BM_RulesWheelNotch(benchmark::State& state) {
    RulesHarness h(int(state.range(0)), std::size_t(state.range(1)));
    if (!h.window) return state.SkipWithError("no window");
    h.window->draw(true);
    // The middle of the dialog, over the list of rules; down a long way, then back up.
    const Point over_rules{620, 420};
    int notch = 0;
    for (auto _ : state) {
        const float down = (notch++ / 200) % 2 == 0 ? -wheel_notch : wheel_notch;
        h.window->dispatch(ScrollWheelEvent{over_rules, {0, down}, {}});
        h.window->draw();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RulesWheelNotch)->Apply(rule_sizes);

}  // namespace

BENCHMARK_MAIN();
