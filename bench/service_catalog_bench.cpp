// The catalogue download with its image cache: 100 servers with a logo and 8 backgrounds each from
// the test service on loopback, once into an empty cache and once with every file already cached.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "service/catalog.h"
#include "test-service/test_service.h"

namespace {

namespace images = test_service::images;

constexpr int server_count = 100;
constexpr int backgrounds_per_server = 8;

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

struct Fixture {
    test_service::TestService svc;
    std::filesystem::path data = std::filesystem::temp_directory_path() / "orlo-catalog-bench";

    Fixture() {
        const auto logo = images::webp(256, 256);
        const auto background = images::webp(1280, 720);
        for (int i = 0; i < server_count; ++i) {
            const std::string id = "city-" + std::to_string(i);
            svc.put_server(test_service::make_server(id, "City " + std::to_string(i), svc.address()));
            svc.set_logo(id, logo);
            for (int b = 0; b < backgrounds_per_server; ++b) svc.add_background(id, "bg-" + std::to_string(b), background);
        }
        setenv("LOCALAPPDATA", data.c_str(), 1);
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void fetch(benchmark::State& state) {
    const auto servers = service::fetch_servers(fixture().svc.base_url());
    if (!servers) state.SkipWithError(servers.error().message().c_str());
    benchmark::DoNotOptimize(servers);
}

void BM_FetchServersCold(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        std::filesystem::remove_all(f.data, ignored);
        state.ResumeTiming();
        fetch(state);
    }
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}

void BM_FetchServersWarm(benchmark::State& state) {
    fetch(state);  // fills the cache
    for (auto _ : state) fetch(state);
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}

BENCHMARK(BM_FetchServersCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FetchServersWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
