// The catalogue download and its media fan-outs against the test service, caching into a temporary
// data folder.
#include "service/catalog.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "fixture.h"
#include "service/images.h"
#include "test-service/test_service.h"

namespace {

using namespace std::chrono_literals;
namespace images = test_service::images;
using test_service::Fault;
using test_service::TestService;
using Json = test_service::Json;

// Points the data folder at a temporary folder for the test's length.
class DataFolder {
public:
    std::filesystem::path root() const { return dir_.path() / "OrloLauncher"; }

private:
    service_test::TempDir dir_;
    test_support::ScopedEnv local_{"LOCALAPPDATA", dir_.path().string()};
};

class Catalog : public ::testing::Test {
protected:
    std::string key() { return service::cache_key(*service::validate_api_base(svc.base_url())); }
    std::filesystem::path logos() { return data.root() / "logos" / key(); }
    std::filesystem::path backgrounds(const std::string& id) { return data.root() / "backgrounds" / key() / id; }

    void add_city(const std::string& id, int background_count = 0, bool logo = true) {
        svc.put_server(test_service::make_server(id, "City " + id, svc.address()));
        if (logo) svc.set_logo(id, images::webp(64, 64));
        for (int i = 0; i < background_count; ++i) {
            svc.add_background(id, "bg-" + std::to_string(i), images::webp(96, 54));
        }
    }

    DataFolder data;
    TestService svc;
};

TEST_F(Catalog, CachesEveryLogoAndBackground) {
    add_city("alpha", 2);
    add_city("beta", 0, false);
    const auto servers = service::fetch_servers(svc.base_url());
    ASSERT_TRUE(servers.has_value()) << servers.error().message();
    ASSERT_EQ(servers->size(), 2u);
    const auto& alpha = (*servers)[0];
    EXPECT_EQ(alpha.id, "alpha");
    EXPECT_EQ(alpha.logo_path, logos() / "alpha-0.webp");
    ASSERT_EQ(alpha.backgrounds.size(), 2u);
    EXPECT_EQ(alpha.backgrounds[0].image_path, backgrounds("alpha") / "bg-0.webp");
    EXPECT_EQ(alpha.backgrounds[1].image_path, backgrounds("alpha") / "bg-1.webp");
    EXPECT_TRUE(service::check_cached_image(*alpha.logo_path, service::LOGO_IMAGE_LIMITS.max_bytes, 512));
    EXPECT_EQ((*servers)[1].id, "beta");
    EXPECT_FALSE((*servers)[1].logo_path.has_value());
    const auto catalog_requests = svc.requests({"GET", "/api/servers"});
    ASSERT_EQ(catalog_requests.size(), 1u);
    EXPECT_FALSE(catalog_requests[0].has_header("Authorization"));

    // A second fetch reads the cache and asks for no image.
    svc.clear_requests();
    ASSERT_TRUE(service::fetch_servers(svc.base_url()).has_value());
    EXPECT_EQ(svc.requests().size(), 1u);
}

TEST_F(Catalog, ARefreshTrustsUnchangedImagesAndStillReplacesChangedOnes) {
    // As if every refresh came long after the files were written, so that their verdicts are kept.
    auto& verdicts = service::cached_image_verdicts();
    const auto later = service::CachedImageVerdicts::Clock::now() + 24h;
    verdicts.set_clock([later] { return later; });
    struct RestoreClock {
        ~RestoreClock() {
            service::cached_image_verdicts().set_clock([] { return service::CachedImageVerdicts::Clock::now(); });
        }
    } restore;
    add_city("alpha", 3);
    const auto image_requests = [&] { return svc.requests().size() - svc.requests({"GET", "/api/servers"}).size(); };
    const auto all_paths_set = [](const std::vector<model::Server>& servers) {
        bool set = servers[0].logo_path.has_value();
        for (const auto& background : servers[0].backgrounds) set = set && background.image_path.has_value();
        return set;
    };

    ASSERT_TRUE(service::fetch_servers(svc.base_url()).has_value());
    ASSERT_EQ(image_requests(), 4u);
    const auto decodes = verdicts.decodes();
    for (int refresh = 0; refresh < 3; ++refresh) {
        const auto again = service::fetch_servers(svc.base_url());
        ASSERT_TRUE(again.has_value());
        EXPECT_TRUE(all_paths_set(*again));
    }
    EXPECT_EQ(verdicts.decodes(), decodes) << "the files the fetch wrote are read by no refresh";
    EXPECT_EQ(image_requests(), 4u);

    // Files found on disk are read once, by the first fetch that meets them.
    verdicts.forget();
    ASSERT_TRUE(service::fetch_servers(svc.base_url()).has_value());
    EXPECT_EQ(verdicts.decodes(), decodes + 4);
    ASSERT_TRUE(service::fetch_servers(svc.base_url()).has_value());
    EXPECT_EQ(verdicts.decodes(), decodes + 4);

    // A truncated background and a removed logo are fetched again; the two untouched files are not read.
    std::filesystem::resize_file(backgrounds("alpha") / "bg-1.webp", 100);
    std::filesystem::remove(logos() / "alpha-0.webp");
    const auto repaired = service::fetch_servers(svc.base_url());
    ASSERT_TRUE(repaired.has_value());
    EXPECT_TRUE(all_paths_set(*repaired));
    EXPECT_EQ(svc.request_count({"GET", "/api/servers/alpha/backgrounds/bg-1"}), 2u);
    EXPECT_EQ(svc.request_count({"GET", "/api/servers/alpha/logo"}), 2u);
    EXPECT_EQ(image_requests(), 6u);
    EXPECT_EQ(verdicts.decodes(), decodes + 5) << "only the truncated file was read";
    EXPECT_TRUE(service::check_cached_image(backgrounds("alpha") / "bg-1.webp",
                                            service::BACKGROUND_IMAGE_LIMITS.max_bytes,
                                            service::BACKGROUND_IMAGE_LIMITS.max_side));
}

// A link planted anywhere below the data folder once sent the cache's WebP files to the folder it
// named. Each is refused as a cache error, and nothing reaches the folder outside.
TEST_F(Catalog, ALinkPlantedInTheCacheSendsNothingOutOfTheDataFolder) {
    if (const auto why = test_support::links_unavailable()) GTEST_SKIP() << *why;
    add_city("alpha", 2);
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::function<fs::path()> place;  // where the link goes
        bool ends_the_catalogue;          // else only the logo is missing
    } cases[] = {
        {"the server's backgrounds", [this] { return backgrounds("alpha"); }, true},
        {"the base's backgrounds", [this] { return backgrounds("alpha").parent_path(); }, true},
        {"all backgrounds", [this] { return data.root() / "backgrounds"; }, true},
        {"the base's logos", [this] { return logos(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service::cached_image_verdicts().forget();
        fs::remove_all(data.root());
        service_test::TempDir outside;
        const fs::path link = c.place();
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(outside.path(), link);

        const auto servers = service::fetch_servers(svc.base_url());
        EXPECT_TRUE(fs::is_empty(outside.path())) << "a file was written through the link";
        EXPECT_TRUE(fs::is_symlink(link)) << "the planted link stays as it was";
        if (c.ends_the_catalogue) {
            ASSERT_FALSE(servers.has_value());
            EXPECT_EQ(servers.error().message(), "The image cache folder " + link.string() + " is a link");
        } else {
            ASSERT_TRUE(servers.has_value()) << servers.error().message();
            EXPECT_FALSE((*servers)[0].logo_path.has_value());
            EXPECT_TRUE((*servers)[0].backgrounds[0].image_path.has_value());
        }
    }
}

TEST_F(Catalog, ALinkInPlaceOfACachedImageIsReplacedNotFollowed) {
    if (const auto why = test_support::links_unavailable()) GTEST_SKIP() << *why;
    add_city("alpha", 1);
    service_test::TempDir outside;
    const auto elsewhere = outside.path() / "elsewhere.webp";
    { std::ofstream(elsewhere, std::ios::binary) << images::webp(96, 54); }
    const auto target = backgrounds("alpha") / "bg-0.webp";
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_symlink(elsewhere, target);

    const auto servers = service::fetch_servers(svc.base_url());
    ASSERT_TRUE(servers.has_value()) << servers.error().message();
    EXPECT_EQ((*servers)[0].backgrounds[0].image_path, target);
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(svc.request_count({"GET", "/api/servers/alpha/backgrounds/bg-0"}), 1u) << "the link was not taken as the cached file";
    EXPECT_EQ(std::filesystem::directory_iterator(outside.path())->path(), elsewhere);
}

// A folder problem of the cache is a local write that failed, not a network failure: its text says
// which folder and why.
TEST_F(Catalog, AFolderProblemNamesTheFolder) {
    add_city("alpha", 1);
    namespace fs = std::filesystem;
    fs::create_directories(data.root());
    { std::ofstream(data.root() / "backgrounds") << "not a folder"; }
    const auto servers = service::fetch_servers(svc.base_url());
    ASSERT_FALSE(servers.has_value());
    EXPECT_EQ(servers.error().message(),
              "The image cache folder " + (data.root() / "backgrounds").string() + " is not a folder");
}

#ifndef _WIN32
// Permission bits: a folder's read-only attribute on Windows does not stop files being made in it.
TEST_F(Catalog, AReadOnlyDataFolderNamesTheFolderThatCouldNotBeMade) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root from writing";
    add_city("alpha", 1);
    namespace fs = std::filesystem;
    fs::create_directories(data.root());
    fs::permissions(data.root(), fs::perms::owner_read | fs::perms::owner_exec);
    const auto servers = service::fetch_servers(svc.base_url());
    fs::permissions(data.root(), fs::perms::owner_all);
    ASSERT_FALSE(servers.has_value());
    EXPECT_EQ(servers.error().message(), "Could not create the image cache folder " + (data.root() / "backgrounds").string() +
                                             ": Permission denied (os error 13)");
}
#endif

TEST_F(Catalog, EmptyCatalogueTouchesNoFolder) {
    const auto servers = service::fetch_servers(svc.base_url());
    ASSERT_TRUE(servers.has_value()) << servers.error().message();
    EXPECT_TRUE(servers->empty());
    EXPECT_FALSE(std::filesystem::exists(data.root()));
}

TEST_F(Catalog, RefusesTooManyDuplicateOrInvalidServers) {
    for (int i = 0; i < 101; ++i) svc.put_server(test_service::make_server("s" + std::to_string(i), "S", svc.address()));
    EXPECT_EQ(service::fetch_servers(svc.base_url()).error().message(), "Too many servers");

    svc.clear_servers();
    auto twin = test_service::make_server("twin", "Twin", svc.address());
    svc.set_fault({"GET", "/api/servers"}, Fault::json(200, Json{{"servers", Json::array({twin, twin})}}).once());
    EXPECT_EQ(service::fetch_servers(svc.base_url()).error().message(), "Duplicate server id");

    auto bad = test_service::make_server("bad", "Bad", "no port here");
    svc.put_server(bad);
    const auto invalid = service::fetch_servers(svc.base_url());
    ASSERT_FALSE(invalid.has_value());
    EXPECT_EQ(invalid.error().message(), "Expected hostname:port or IPv4:port");
    EXPECT_FALSE(std::filesystem::exists(data.root()));
}

TEST_F(Catalog, AnswerErrorsEndTheFetch) {
    svc.set_fault({"GET", "/api/servers"}, Fault::error(401, "Unauthorized").once());
    EXPECT_TRUE(service::fetch_servers(svc.base_url()).error().is_session_expired());
    svc.set_fault({"GET", "/api/servers"}, Fault::error(500, "Database down").once());
    EXPECT_EQ(service::fetch_servers(svc.base_url()).error().message(), "Database down");
    svc.set_fault({"GET", "/api/servers"}, Fault::json(200, Json{{"servers", 5}}).once());
    EXPECT_FALSE(service::fetch_servers(svc.base_url()).has_value());
    EXPECT_EQ(service::fetch_servers("http://example.com").error().message(), "API requires HTTPS, except localhost");
}

TEST_F(Catalog, AFailingLogoLeavesTheCatalogueIntact) {
    add_city("alpha", 1);
    add_city("beta", 1);
    svc.set_fault({"GET", "/api/servers/alpha/logo"}, Fault::error(404, "Logo not found"));
    svc.set_logo("beta", images::webp(600, 600));
    const auto servers = service::fetch_servers(svc.base_url());
    ASSERT_TRUE(servers.has_value()) << servers.error().message();
    EXPECT_FALSE((*servers)[0].logo_path.has_value());
    EXPECT_FALSE((*servers)[1].logo_path.has_value());
    EXPECT_TRUE((*servers)[0].backgrounds[0].image_path.has_value());
    EXPECT_TRUE((*servers)[1].backgrounds[0].image_path.has_value());
}

TEST_F(Catalog, AFailingBackgroundOnlyLosesItsPath) {
    add_city("alpha", 3);
    svc.set_fault({"GET", "/api/servers/alpha/backgrounds/bg-1"}, Fault::html(500, "<html></html>"));
    const auto servers = service::fetch_servers(svc.base_url());
    ASSERT_TRUE(servers.has_value()) << servers.error().message();
    const auto& backgrounds = (*servers)[0].backgrounds;
    EXPECT_TRUE(backgrounds[0].image_path.has_value());
    EXPECT_FALSE(backgrounds[1].image_path.has_value());
    EXPECT_TRUE(backgrounds[2].image_path.has_value());
}

TEST_F(Catalog, FirstMediaErrorInServerOrderWins) {
    // Server 2 has nine backgrounds, server 5 a background id the cache refuses.
    for (int i = 0; i < 7; ++i) add_city("c" + std::to_string(i), i == 2 ? 9 : 0, false);
    auto odd = test_service::make_server("c5", "City c5", svc.address());
    odd["backgrounds"] = Json::array({Json{{"id", "bad_id"}, {"url", "x"}}});
    svc.put_server(odd);
    EXPECT_EQ(service::fetch_servers(svc.base_url()).error().message(), "Maximum 8 backgrounds per server");

    svc.clear_servers();
    for (int i = 0; i < 7; ++i) add_city("c" + std::to_string(i), i == 5 ? 9 : 0, false);
    auto early = test_service::make_server("c1", "City c1", svc.address());
    early["backgrounds"] = Json::array({Json{{"id", "bg"}, {"url", "x"}}, Json{{"id", "bg"}, {"url", "y"}}});
    svc.put_server(early);
    EXPECT_EQ(service::fetch_servers(svc.base_url()).error().message(), "Invalid background ID");
}

TEST_F(Catalog, FetchesMediaInBatchesOfEightServers) {
    for (int i = 0; i < 20; ++i) add_city("c" + std::to_string(i), 1);
    svc.set_fault({"GET", "/api/servers/*"}, Fault::slow(100ms));
    const auto servers = service::fetch_servers(svc.base_url());
    ASSERT_TRUE(servers.has_value()) << servers.error().message();

    const auto media = svc.requests({"GET", "/api/servers/*"});
    ASSERT_EQ(media.size(), 40u);
    // A server's logo comes before its backgrounds, so at most (and here exactly) 8 run at once.
    EXPECT_EQ(svc.max_concurrent({"GET", "/api/servers/*"}), 8u);
    const auto batch_of = [](const test_service::RecordedRequest& request) {
        const auto id = request.path.substr(std::string("/api/servers/c").size());
        return std::stoi(id.substr(0, id.find('/'))) / 8;
    };
    for (const auto& earlier : media) {
        for (const auto& later : media) {
            if (batch_of(earlier) < batch_of(later)) {
                EXPECT_LE(earlier.finished, later.started) << earlier.path << " / " << later.path;
            }
        }
    }
}

TEST_F(Catalog, LaterBatchesAreNotStartedAfterAnError) {
    for (int i = 0; i < 20; ++i) add_city("c" + std::to_string(i), i == 3 ? 9 : 0);
    EXPECT_EQ(service::fetch_servers(svc.base_url()).error().message(), "Maximum 8 backgrounds per server");
    // Only the first batch's logos were asked for.
    EXPECT_EQ(svc.request_count({"GET", "/api/servers/*"}), 8u);
}

TEST_F(Catalog, EveryRevisionGetsItsOwnLogoFile) {
    add_city("alpha");
    model::Server server;
    auto first = service::fetch_servers(svc.base_url());
    ASSERT_TRUE(first.has_value());
    server = (*first)[0];
    server.revision = 8;
    ASSERT_TRUE(service::cache_logo(svc.base_url(), server).has_value());
    EXPECT_EQ(server.logo_path, logos() / "alpha-8.webp");
    EXPECT_TRUE(std::filesystem::exists(logos() / "alpha-0.webp"));
    EXPECT_TRUE(std::filesystem::exists(logos() / "alpha-8.webp"));

    // Only the presence of logo_url counts; the logo always comes from the service's own path.
    server.revision = 9;
    server.logo_url = "https://elsewhere.example/logo.webp";
    ASSERT_TRUE(service::cache_logo(svc.base_url(), server).has_value());
    EXPECT_EQ(svc.request_count({"GET", "/api/servers/alpha/logo"}), 3u);

    server.logo_url.reset();
    ASSERT_TRUE(service::cache_logo(svc.base_url(), server).has_value());
    EXPECT_FALSE(server.logo_path.has_value());
}

TEST_F(Catalog, AnotherBaseUsesAnotherCacheFolder) {
    add_city("alpha", 1);
    ASSERT_TRUE(service::fetch_servers(svc.base_url()).has_value());
    const std::string other_base = "http://localhost:" + std::to_string(svc.port());
    svc.clear_requests();
    const auto servers = service::fetch_servers(other_base);
    ASSERT_TRUE(servers.has_value()) << servers.error().message();
    EXPECT_EQ(svc.requests().size(), 3u);
    const auto other_key = service::cache_key(*service::validate_api_base(other_base));
    EXPECT_NE(other_key, key());
    EXPECT_EQ((*servers)[0].logo_path, data.root() / "logos" / other_key / "alpha-0.webp");
}

}  // namespace
