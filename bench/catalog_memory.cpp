// The memory of the catalogue fetch alone (bench::CatalogFixture, in-process test service): the resident
// size before, the peak during and what stays after a fetch into an empty cache, a fetch with every
// file cached but judged afresh, and the 60 s refresh with the verdicts remembered.
//   catalog_memory [--lossless]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "catalog_fixture.h"
#include "rss.h"

namespace {

int stored_images(const std::vector<model::Server>& servers) {
    int count = 0;
    for (const auto& server : servers) {
        count += server.logo_path.has_value();
        for (const auto& background : server.backgrounds) count += background.image_path.has_value();
    }
    return count;
}

bool measure(const char* name, bench::CatalogFixture& fixture) {
    const double before = bench::rss_mib();
    const auto decodes = service::cached_image_verdicts().decodes();
    bench::reset_peak_rss();
    const auto start = std::chrono::steady_clock::now();
    int stored = 0;
    {
        const auto servers = fixture.fetch();
        if (!servers) {
            std::fprintf(stderr, "%s: %s\n", name, servers.error().message().c_str());
            return false;
        }
        stored = stored_images(*servers);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double peak = bench::peak_rss_mib();
    const double settled = bench::rss_mib();
    std::printf("%-26s %7.1f ms  images %d  decodes %3zu  RSS before %6.1f MiB  peak %6.1f MiB (+%.1f)  settled %6.1f MiB (+%.1f)\n",
                name, ms, stored, service::cached_image_verdicts().decodes() - decodes, before, peak, peak - before,
                settled, settled - before);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool lossless = argc > 1 && std::strcmp(argv[1], "--lossless") == 0;
    std::printf("cores: %u, %d servers x (logo 256x256 + %d backgrounds 1280x720), %s WebP\n",
                std::thread::hardware_concurrency(), bench::CatalogFixture::server_count,
                bench::CatalogFixture::backgrounds_per_server, lossless ? "lossless" : "lossy");
    bench::CatalogFixture fixture(lossless);
    if (!measure("cold (empty cache)", fixture)) return 1;
    bench::CatalogFixture::let_files_settle();
    service::cached_image_verdicts().forget();
    if (!measure("warm, nothing remembered", fixture)) return 1;
    if (!measure("refresh, remembered", fixture)) return 1;
    return 0;
}
