// The launcher signed in with the 100-city catalogue (bench::CatalogFixture on the in-process test
// service, which approves the sign-in at once): the time from Sign in to the catalogue with its images
// and statuses, the resident memory 5 s later, then the window left alone with its slideshow for S
// seconds (frames painted, CPU), then one refresh of the catalogue and the resident memory 5 s after
// it, with the peak of the whole run.
//   launcher_signed_in [--idle S] [--backgrounds N] [--background-size WxH]
//                                      (S defaults to 60, N to 8, the size to 1280x720)
// With one background per city the slideshow has nothing to show, so nothing changes while idle.
// The test service shares the process; its own resident memory is measured before the launcher starts
// and reported apart.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "catalog_fixture.h"
#include "core/jobs.h"
#include "gui/app.h"
#include "input/actions.h"
#include "main/launcher.h"
#include "main/window.h"
#include "platform/memory.h"
#include "probe_platform.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    double idle_seconds = 60;
    int backgrounds = bench::CatalogFixture::backgrounds_per_server;
    bench::ImageSize background_size{1280, 720};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--idle") == 0) idle_seconds = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--backgrounds") == 0) backgrounds = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--background-size") == 0 &&
            std::sscanf(argv[i + 1], "%dx%d", &background_size.width, &background_size.height) != 2) {
            std::fprintf(stderr, "--background-size takes WIDTHxHEIGHT\n");
            return 2;
        }
    }
    constexpr auto settle = std::chrono::seconds(5);
    constexpr auto check_every = std::chrono::milliseconds(50);

    // As orlo-launcher's own main.
    platform::tune_process_memory();
    input::register_text_input_actions();
    const double bare = bench::rss_mib();
    bench::CatalogFixture fixture(false, backgrounds, background_size);
    fixture.service().add_user("100000000000000001", "Bench");
    fixture.service().set_auto_approve("100000000000000001");
    setenv("ORLO_API_URL", fixture.base().c_str(), 1);
    setenv("ORLO_BROWSER_OPENER", "/bin/true", 1);
    const double service_share = bench::rss_mib() - bare;
    std::printf("cores: %u, %d cities with %d backgrounds of %dx%d each, test service in process: %.2f MiB\n",
                std::thread::hardware_concurrency(), bench::CatalogFixture::server_count, backgrounds,
                background_size.width, background_size.height, service_share);

    std::optional<gui::Entity<launcher::Launcher>> root;
    gui::App* app = nullptr;
    Clock::time_point signing_in;

    // Checks until the catalogue and every status have arrived, then runs `then`.
    std::function<void(bench::ProbedPlatform&, std::function<void()>)> await_catalogue =
        [&](bench::ProbedPlatform& probe, std::function<void()> then) {
            const auto [ready, failed] = root->read(*app, [](const launcher::Launcher& l, gui::App&) {
                const bool failed = !l.session && !l.sign_in_rx;
                if (failed) std::fprintf(stderr, "no sign-in: %s\n", l.status.c_str());
                bool probed = !l.statuses.empty();
                for (const auto& status : l.statuses) {
                    probed = probed && !std::holds_alternative<service::ServerStatus::Checking>(status.state);
                }
                return std::pair{l.session && !l.catalog_rx && !l.servers.empty() && probed, failed};
            });
            if (failed) std::exit(1);
            auto& qt = probe.inner();
            if (!ready) {
                qt.schedule(qt.now() + check_every, [&, then = std::move(then)] { await_catalogue(probe, then); });
                return;
            }
            then();
        };
    const auto resident = [&](const char* when) {
        std::printf("launcher signed-in %s rss_mib=%.2f without_test_service_mib=%.2f\n", when, bench::rss_mib(),
                    bench::rss_mib() - service_share);
        std::fflush(stdout);
    };

    // The resident memory every two slides while the window is left alone, in one line at the end.
    std::string samples;
    std::function<void(bench::ProbedPlatform&, double)> sample_resident = [&](bench::ProbedPlatform& probe, double left) {
        samples += (samples.empty() ? "" : ",") + std::to_string(bench::rss_mib()).substr(0, 5);
        auto& qt = probe.inner();
        if (left < 12) {
            std::printf("launcher signed-in slideshow rss_mib_every_12s=%s\n", samples.c_str());
            return;
        }
        qt.schedule(qt.now() + std::chrono::seconds(12), [&, left] { sample_resident(probe, left - 12); });
    };

    // The catalogue; 5 s later the settled memory; the slideshow left alone; one refresh; 5 s later the
    // memory again, and the peak of it all.
    const auto after_sign_in = [&](bench::ProbedPlatform& probe) {
        const auto [cities, images] = root->read(*app, [](const launcher::Launcher& l, gui::App&) {
            int stored = 0;
            for (const auto& server : l.servers) {
                stored += server.logo_path.has_value();
                for (const auto& background : server.backgrounds) stored += background.image_path.has_value();
            }
            return std::pair{l.servers.size(), stored};
        });
        std::printf("launcher signed-in catalogue_ms=%.1f cities=%zu images=%d peak_rss_mib=%.2f rss_mib=%.2f\n",
                    ms_since(signing_in), cities, images, bench::peak_rss_mib(), bench::rss_mib());
        auto& qt = probe.inner();
        qt.schedule(qt.now() + settle, [&] {
            resident("settled");
            sample_resident(probe, idle_seconds);
            bench::measure_idle(probe, "launcher signed-in", idle_seconds, [&] {
                root->update(*app, [](launcher::Launcher& l, launcher::Launcher::Cx& cx) { l.refresh_servers(cx); });
                await_catalogue(probe, [&] {
                    qt.schedule(qt.now() + settle, [&] {
                        resident("after the slideshow and a refresh, settled");
                        std::printf("launcher signed-in peak_rss_mib=%.2f\n", bench::peak_rss_mib());
                        std::fflush(stdout);
                        probe.quit();
                    });
                });
            });
        });
    };

    {
        auto platform = std::make_unique<bench::ProbedPlatform>([&](bench::ProbedPlatform& probe) {
            if (probe.frames() != 1) return;
            std::printf("launcher signed-out first frame rss_mib=%.2f\n", bench::rss_mib());
            auto& qt = probe.inner();
            qt.schedule(qt.now(), [&] {
                bench::reset_peak_rss();
                signing_in = Clock::now();
                root->update(*app, [](launcher::Launcher& l, launcher::Launcher::Cx& cx) { l.sign_in(cx); });
                await_catalogue(probe, [&] { after_sign_in(probe); });
            });
        });
        gui::App application(std::move(platform), std::make_shared<const launcher::Assets>());
        app = &application;
        // As the program's own launch, keeping the Launcher's handle.
        application.run([&](gui::App& app) {
            input::bind_text_input_keys(app);
            app.on_window_closed(launcher::quit_when_no_windows);
            auto opened = app.open_window(launcher::launcher_window_options(app), [&](gui::Window&, gui::App& app) {
                root = app.new_entity<launcher::Launcher>([](launcher::Launcher::Cx& cx) { return launcher::Launcher(cx); });
                return gui::view_of(*root);
            });
            if (!opened) std::exit(1);
            app.activate(true);
        });
        root.reset();
    }
    core::end_process(EXIT_SUCCESS);
}
