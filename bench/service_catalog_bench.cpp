// The catalogue download with its image cache (bench::CatalogFixture): into an empty cache; with every
// file cached but no verdict remembered, so that each file is read and decoded again; and the refresh
// every 60 s, when the verdicts of unchanged files are remembered.
#include <benchmark/benchmark.h>

#include <memory>

#include "catalog_fixture.h"
#include "rss.h"

namespace {

bench::CatalogFixture& fixture() {
    static bench::CatalogFixture instance;
    return instance;
}

void fetch(benchmark::State& state) {
    const auto servers = fixture().fetch();
    if (!servers) state.SkipWithError(servers.error().message().c_str());
    benchmark::DoNotOptimize(servers);
}

void report(benchmark::State& state, std::size_t decodes_before) {
    state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
    state.counters["decodes"] = benchmark::Counter(
        static_cast<double>(service::cached_image_verdicts().decodes() - decodes_before), benchmark::Counter::kAvgIterations);
}

void BM_FetchServersCold(benchmark::State& state) {
    auto& f = fixture();
    bench::reset_peak_rss();
    const auto decodes = service::cached_image_verdicts().decodes();
    for (auto _ : state) {
        state.PauseTiming();
        f.clear_cache();
        state.ResumeTiming();
        fetch(state);
    }
    report(state, decodes);
}

// Fills the cache and waits until its files count as settled, as they do by the next refresh.
void fill_cache(benchmark::State& state) {
    fixture().clear_cache();
    fetch(state);
    bench::CatalogFixture::let_files_settle();
}

void BM_FetchServersWarmUnremembered(benchmark::State& state) {
    fill_cache(state);
    bench::reset_peak_rss();
    const auto decodes = service::cached_image_verdicts().decodes();
    for (auto _ : state) {
        state.PauseTiming();
        service::cached_image_verdicts().forget();
        state.ResumeTiming();
        fetch(state);
    }
    report(state, decodes);
}

void BM_FetchServersRefresh(benchmark::State& state) {
    fill_cache(state);
    fetch(state);  // the first fetch of the session judges every file once
    bench::reset_peak_rss();
    const auto decodes = service::cached_image_verdicts().decodes();
    for (auto _ : state) fetch(state);
    report(state, decodes);
}

BENCHMARK(BM_FetchServersCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FetchServersWarmUnremembered)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FetchServersRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
