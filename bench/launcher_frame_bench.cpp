// The launcher's own signed-in screen with 100 cities (logos cached, the selected city's page with
// its background), Qt offscreen platform, medians of repeated runs: one frame built, laid out and
// painted whole into the window's 1240 × 780 backing store; a frame that changes nothing on screen;
// a hover frame, the pointer going from one city's card to another's, painted where it changed; the
// scene painted a second time into an image, apart; and the frames an idle signed-in window draws
// in 5 s while only the 150 ms poll runs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "gui/gui.h"
#include "gui/qt/qt_backend.h"
#include "gui/qt/qt_window.h"
#include "gui/qt_platform.h"
#include "input/actions.h"
#include "main/launcher.h"
#include "main/window.h"

namespace {

using namespace gui;
using launcher::Launcher;

constexpr int city_count = 100;

// A folder of its own under the system's temporary folder with a logo and a background image.
struct Images {
    std::filesystem::path folder;
    Images() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orlo-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        save(256, 256, "logo.png");
        save(1920, 1080, "background.png");
    }
    ~Images() { std::filesystem::remove_all(folder); }
    void save(int w, int h, const char* name) const {
        QImage image(w, h, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, w, h);
        g.setColorAt(0, QColor(0x27, 0x1D, 0x35));
        g.setColorAt(1, QColor(0xF5, 0x8B, 0xC3));
        p.fillRect(image.rect(), g);
        image.save(QString::fromStdString((folder / name).string()));
    }
};

void sign_in_with_cities(Launcher& l, const Images& images) {
    l.session = model::Session{"token", {"100000000000000001", "Bench"}};
    for (int i = 0; i < city_count; ++i) {
        model::Server server;
        server.id = "city-" + std::to_string(i);
        server.name = "Los Santos Roleplay " + std::to_string(i);
        server.category = i % 2 ? "Roleplay" : "Serious RP";
        server.accent = "F58BC3";
        server.address = "127.0.0.1:30120";
        server.description = "A living city with its own economy, player-run businesses and a justice system.";
        server.discord_url = "https://discord.gg/orlo";
        server.updates = {{"New police department", "The new police department opens on Friday.", ""}};
        server.logo_path = images.folder / "logo.png";
        l.servers.push_back(std::move(server));
        l.statuses.push_back({service::ServerStatus::Online{48, 64, 35}});
    }
    // One background only: the slideshow has nothing to advance.
    l.servers[2].backgrounds = {{"bg-1", "https://example.invalid/bg", images.folder / "background.png"}};
    l.selected = 2;
    l.status = "Server data synced";
}

struct Harness {
    Images images;
    std::unique_ptr<App> app;
    std::optional<Entity<Launcher>> launcher;
    Window* window = nullptr;
    int frames = 0;

    Harness() {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // No service: the start-up update check fails at once and is not shown.
        setenv("ORLO_API_URL", "", 1);
        setenv("LOCALAPPDATA", images.folder.c_str(), 1);
        input::register_text_input_actions();
        app = std::make_unique<App>(make_qt_platform(), std::make_shared<const launcher::Assets>());
        launcher = app->new_entity<Launcher>([&](Launcher::Cx& cx) {
            Launcher l(cx);
            sign_in_with_cities(l, images);
            return l;
        });
        WindowOptions options;
        options.bounds = {{0, 0}, {1240, 780}};
        auto counted = view_of(*launcher);
        auto handle = app->open_window(options, [&, counted](Window&, App&) {
            return AnyView{counted.id, [&, counted](Window& w, App& a) {
                               ++frames;
                               return counted.render(w, a);
                           }};
        });
        if (handle) window = app->window_by_id(handle->window_id());
    }
    // The frame's scene painted with QPainter into a raster image of the window's size.
    QImage target{1240, 780, QImage::Format_ARGB32_Premultiplied};
    qt::Renderer renderer;
    void paint() {
        QPainter painter(&target);
        renderer.render(window->scene(), painter, app->assets(), 1);
    }
    // Images decode off the paint path; a frame, then time for them to arrive, then the frame again.
    void settle() {
        window->draw(true);
        paint();
        run_for(std::chrono::milliseconds(500));
        window->draw(true);
        paint();
    }
    // Runs Qt's event loop (the poll's timer included) for `duration`.
    void run_for(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

// The frames the window has painted into its backing store so far, and those it painted in part.
struct Paints {
    int frames = 0;
    int partial = 0;
};

Paints paints(const Harness& h) {
    auto* qt_window = dynamic_cast<qt::QtWindow*>(h.window->platform_window());
    return qt_window ? Paints{qt_window->painted_frames(), qt_window->partial_frames()} : Paints{};
}

// What the window painted during the runs, a frame at a time.
void report_paints(benchmark::State& state, const Harness& h, Paints before) {
    const Paints after = paints(h);
    const double frames = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["window_paints"] = double(after.frames - before.frames) / frames;
    state.counters["partial_paints"] = double(after.partial - before.partial) / frames;
}

// One frame as the window draws it after a change it cannot narrow down (a resize, a scroll): built,
// laid out and painted whole into its backing store, once.
void BM_LauncherSignedInFrame(benchmark::State& state) {
    Harness h;
    if (!h.window) {
        state.SkipWithError("no window");
        return;
    }
    h.settle();
    const Paints before = paints(h);
    for (auto _ : state) {
        h.window->draw(true);
        benchmark::DoNotOptimize(h.window->scene().primitives.size());
    }
    state.counters["primitives"] = double(h.window->scene().primitives.size());
    report_paints(state, h, before);
}
BENCHMARK(BM_LauncherSignedInFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// A frame that shows what the last one showed: built, laid out, prepainted and compared, not painted.
void BM_LauncherSignedInLayoutOnly(benchmark::State& state) {
    Harness h;
    if (!h.window) {
        state.SkipWithError("no window");
        return;
    }
    h.settle();
    const Paints before = paints(h);
    for (auto _ : state) {
        h.window->refresh();
        h.window->draw();
        benchmark::DoNotOptimize(h.window->scene().primitives.size());
    }
    report_paints(state, h, before);
}
BENCHMARK(BM_LauncherSignedInLayoutOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The pointer goes from one city's card to another's and back: each frame changes two cards' hover
// look and is painted where it changed.
void BM_LauncherHoverFrame(benchmark::State& state) {
    Harness h;
    if (!h.window) {
        state.SkipWithError("no window");
        return;
    }
    h.settle();
    Point at[2];
    for (int i = 0; i < 2; ++i) {
        Node* card = h.window->find(ElementId("city", std::uint64_t(3 + 2 * i)));
        if (!card) {
            state.SkipWithError("no card");
            return;
        }
        at[i] = {card->bounds.left() + card->bounds.size.width / 2, card->bounds.top() + card->bounds.size.height / 2};
    }
    h.window->dispatch(MouseMoveEvent{at[1], std::nullopt, {}});
    h.window->draw();
    const Paints before = paints(h);
    int next = 0;
    for (auto _ : state) {
        h.window->dispatch(MouseMoveEvent{at[next], std::nullopt, {}});
        h.window->draw();
        next = 1 - next;
        benchmark::DoNotOptimize(h.window->scene().primitives.size());
    }
    report_paints(state, h, before);
}
BENCHMARK(BM_LauncherHoverFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The second paint, apart: the frame's scene painted again with QPainter into a raster image.
void BM_LauncherSignedInPaintOnly(benchmark::State& state) {
    Harness h;
    if (!h.window) {
        state.SkipWithError("no window");
        return;
    }
    h.settle();
    for (auto _ : state) {
        h.paint();
        benchmark::DoNotOptimize(h.target.constBits());
    }
}
BENCHMARK(BM_LauncherSignedInPaintOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Frames drawn by an idle signed-in window in 5 s, after a second to settle (the first poll applies
// the failed update check and starts the slideshow). Nothing changes, so the goal is 0.
void BM_LauncherIdleFrames(benchmark::State& state) {
    Harness h;
    if (!h.window) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        h.run_for(std::chrono::seconds(1));
        const int before = h.frames;
        h.run_for(std::chrono::seconds(5));
        state.counters["frames_in_5s"] = double(h.frames - before);
    }
}
BENCHMARK(BM_LauncherIdleFrames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
