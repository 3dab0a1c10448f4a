// The catalogue the benchmarks fetch: 100 servers on the in-process test service, each with a 256 × 256
// logo and 8 backgrounds of 1280 × 720 (lossy, or lossless on request; fewer or larger backgrounds on
// request), and a data folder of its own.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "service/catalog.h"
#include "service/images.h"
#include "test-service/test_service.h"

namespace bench {

struct ImageSize {
    int width;
    int height;
};

class CatalogFixture {
public:
    static constexpr int server_count = 100;
    static constexpr int backgrounds_per_server = 8;

    explicit CatalogFixture(bool lossless = false, int backgrounds = backgrounds_per_server,
                            ImageSize background_size = {1280, 720}) {
        namespace images = test_service::images;
        const auto logo = images::webp(256, 256, 0x271D35, 0xF58BC3, lossless);
        const auto background =
            images::webp(background_size.width, background_size.height, 0x271D35, 0xF58BC3, lossless);
        for (int i = 0; i < server_count; ++i) {
            const std::string id = "city-" + std::to_string(i);
            svc_.put_server(test_service::make_server(id, "City " + std::to_string(i), svc_.address()));
            svc_.set_logo(id, logo);
            for (int b = 0; b < backgrounds; ++b) svc_.add_background(id, "bg-" + std::to_string(b), background);
        }
        setenv("LOCALAPPDATA", data_.c_str(), 1);
    }
    ~CatalogFixture() { clear_cache(); }
    CatalogFixture(const CatalogFixture&) = delete;
    CatalogFixture& operator=(const CatalogFixture&) = delete;

    std::string base() const { return svc_.base_url(); }
    test_service::TestService& service() { return svc_; }
    core::Result<std::vector<model::Server>> fetch() const { return service::fetch_servers(svc_.base_url()); }

    // Empties the image cache on disk and the verdicts kept in memory.
    void clear_cache() {
        std::error_code ignored;
        std::filesystem::remove_all(data_, ignored);
        service::cached_image_verdicts().forget();
    }

    // Waits until the files just written count as settled, as they do by the next 60 s refresh.
    static void let_files_settle() {
        std::this_thread::sleep_for(service::CachedImageVerdicts::settle_time + std::chrono::milliseconds(200));
    }

private:
    test_service::TestService svc_;
    std::filesystem::path data_ = std::filesystem::temp_directory_path() /
                                  ("orlo-catalog-bench-" + std::to_string(::getpid()));
};

}  // namespace bench
