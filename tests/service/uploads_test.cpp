// The Studio's uploads and deletions against the test service, with real files in a temporary folder.
#include "service/uploads.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "fixture.h"
#include "test-service/test_service.h"

namespace {

using namespace std::chrono_literals;
namespace images = test_service::images;
using test_service::Fault;
using test_service::TestService;
using Json = test_service::Json;

const test_service::Match background_posts{"POST", "/api/servers/alpha/backgrounds"};

class Uploads : public ::testing::Test {
protected:
    Uploads() {
        svc.put_server(test_service::make_server("alpha", "Alpha City", svc.address()));
        svc.set_owner("alpha", owner);
    }

    std::filesystem::path file(const std::string& name, std::string_view bytes) {
        const auto path = dir.path() / name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::vector<std::filesystem::path> webps(int count) {
        std::vector<std::filesystem::path> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(file("bg" + std::to_string(i) + ".webp", images::webp(40 + i, 30)));
        }
        return paths;
    }
    Json server_at_revision(std::uint64_t revision) {
        auto server = test_service::make_server("alpha", "Alpha City", svc.address());
        server["revision"] = revision;
        return server;
    }

    service_test::TempDir dir;
    test_support::ScopedEnv local{"LOCALAPPDATA", (dir.path() / "data").string()};
    TestService svc;
    std::string owner = "500000000000000005";
    std::string token = svc.add_user(owner, "Owner");
};

TEST_F(Uploads, LogoIsSentAsItsBytes) {
    const auto logo = images::webp(64, 64);
    const auto answer = service::upload_logo(svc.base_url(), token, "alpha", file("logo.webp", logo));
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    EXPECT_EQ((*answer)["id"], "alpha");
    const auto requests = svc.requests({"PUT", "/api/servers/alpha/logo"});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].body == logo);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token);
}

TEST_F(Uploads, LogoSizeLimit) {
    const test_service::Match logo_puts{"PUT", "/api/servers/alpha/logo"};
    svc.set_fault(logo_puts, Fault::json(200, server_at_revision(1)));
    EXPECT_TRUE(service::upload_logo(svc.base_url(), token, "alpha", file("empty", "")).has_value());
    EXPECT_TRUE(service::upload_logo(svc.base_url(), token, "alpha", file("max", std::string(2097152, 'x'))).has_value());
    EXPECT_EQ(svc.request_count(logo_puts), 2u);
    const auto over = service::upload_logo(svc.base_url(), token, "alpha", file("over", std::string(2097153, 'x')));
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().message(), "Logo must be no larger than 2 MB");
    EXPECT_EQ(svc.request_count(logo_puts), 2u);
    const auto missing = service::upload_logo(svc.base_url(), token, "alpha", dir.path() / "missing.webp");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message().find("os error"), std::string::npos) << missing.error().message();
}

#ifndef _WIN32
// FIFOs and devices reached through a link are POSIX's own; the Windows file dialog offers neither.

// Runs `upload` on a thread of its own; when it is still blocked after a few seconds, a writer that
// comes and goes on `pipe` lets a blocked open or read of the pipe end, so that such a failure ends
// the test instead of hanging it.
template <typename Upload>
auto without_blocking(const std::filesystem::path& pipe, Upload upload) {
    auto running = std::async(std::launch::async, upload);
    if (running.wait_for(5s) == std::future_status::timeout) {
        ADD_FAILURE() << "the upload blocked on its file";
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer != -1) ::close(writer);
    }
    return running.get();
}

// A pipe chosen in the file prompt used to block its job in the read for ever; the Studio then said
// that the request timed out and may have been saved, although nothing was sent.
TEST_F(Uploads, APipeOrADeviceIsRefusedAtOnceAndNothingIsSent) {
    const auto pipe = dir.path() / "logo.webp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto device = dir.path() / "zero.webp";
    std::filesystem::create_symlink("/dev/zero", device);
    for (const auto& path : {pipe, device}) {
        SCOPED_TRACE(path.filename().string());
        const auto logo = without_blocking(pipe, [&] { return service::upload_logo(svc.base_url(), token, "alpha", path); });
        ASSERT_FALSE(logo.has_value());
        EXPECT_EQ(logo.error().message(), "Only regular files can be uploaded");
        const auto backgrounds = without_blocking(
            pipe, [&] { return service::upload_backgrounds(svc.base_url(), token, "alpha", std::vector{path}); });
        ASSERT_FALSE(backgrounds.has_value());
        EXPECT_EQ(backgrounds.error().message(), "Only regular files can be uploaded");
    }
    EXPECT_TRUE(svc.requests().empty());
}
#endif

TEST_F(Uploads, LogoNoContentIsSuccess) {
    svc.set_fault({"PUT", "/api/servers/alpha/logo"}, Fault::answer(204, ""));
    const auto answer = service::upload_logo(svc.base_url(), token, "alpha", file("logo.webp", images::webp(8, 8)));
    ASSERT_TRUE(answer.has_value()) << answer.error().message();
    EXPECT_TRUE(answer->is_null());
}

TEST_F(Uploads, IdsArePercentEncodedAsOnePathSegment) {
    (void)service::upload_logo(svc.base_url(), token, "a/../b?c", file("logo.webp", images::webp(8, 8)));
    (void)service::upload_backgrounds(svc.base_url(), token, "x y#", webps(1));
    (void)service::delete_background(svc.base_url(), token, "../me", "bg-1");
    const auto requests = svc.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/api/servers/a%2F%2E%2E%2Fb%3Fc/logo");
    EXPECT_EQ(requests[1].target, "/api/servers/x%20y%23/backgrounds");
    EXPECT_EQ(requests[2].target, "/api/servers/%2E%2E%2Fme/backgrounds/bg-1");
}

// No encoding keeps these to one segment: "%2E%2E" is ".." to any URL normaliser, and an empty
// segment is merged away, so the token would reach another API path.
TEST_F(Uploads, EmptyAndDotIdsAreRefusedWithoutSending) {
    for (const char* id : {"", ".", ".."}) {
        SCOPED_TRACE(id);
        const auto logo = service::upload_logo(svc.base_url(), token, id, file("logo.webp", images::webp(8, 8)));
        ASSERT_FALSE(logo.has_value());
        EXPECT_EQ(logo.error().message(), "Invalid server id");
        const auto backgrounds = service::upload_backgrounds(svc.base_url(), token, id, webps(2));
        ASSERT_FALSE(backgrounds.has_value());
        EXPECT_EQ(backgrounds.error().message(), "Invalid server id");
        const auto removed = service::delete_background(svc.base_url(), token, id, "bg-1");
        ASSERT_FALSE(removed.has_value());
        EXPECT_EQ(removed.error().message(), "Invalid server id");
    }
    EXPECT_EQ(svc.requests().size(), 0u);
}

TEST_F(Uploads, BackgroundCountMustBeOneToEight) {
    for (int count : {0, 9}) {
        SCOPED_TRACE(count);
        const auto outcome = service::upload_backgrounds(svc.base_url(), token, "alpha", webps(count));
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().message(), "Choose up to 8 background images");
    }
    EXPECT_EQ(svc.requests().size(), 0u);
}

TEST_F(Uploads, BackgroundsGoInGroupsOfFour) {
    svc.set_fault(background_posts, Fault::slow(100ms));
    const auto outcome = service::upload_backgrounds(svc.base_url(), token, "alpha", webps(5));
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_EQ(outcome->failed_count, 0u);
    EXPECT_FALSE(outcome->last_error.has_value());
    EXPECT_FALSE(outcome->cache_error.has_value());
    ASSERT_EQ(outcome->server.backgrounds.size(), 5u);
    for (const auto& background : outcome->server.backgrounds) EXPECT_TRUE(background.image_path.has_value());

    const auto posts = svc.requests(background_posts);
    ASSERT_EQ(posts.size(), 5u);
    EXPECT_EQ(svc.max_concurrent(background_posts), 4u);
    // The fifth file was sent only after the first four were answered.
    const auto fifth = std::max_element(posts.begin(), posts.end(),
                                        [](const auto& a, const auto& b) { return a.started < b.started; });
    for (const auto& post : posts) {
        if (&post != &*fifth) {
            EXPECT_LE(post.finished, fifth->started);
        }
    }
    EXPECT_EQ(posts[0].header("Content-Type"), "application/octet-stream");
}

TEST_F(Uploads, BackgroundSizeLimits) {
    const auto empty = service::upload_backgrounds(svc.base_url(), token, "alpha", std::vector{file("empty", "")});
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().message(), "Background image must be no larger than 5 MB");
    const auto over = service::upload_backgrounds(svc.base_url(), token, "alpha",
                                                  std::vector{file("over", std::string(5242881, 'x'))});
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().message(), "Background image must be no larger than 5 MB");
    EXPECT_EQ(svc.request_count(background_posts), 0u);

    svc.set_fault(background_posts, Fault::json(200, server_at_revision(3)));
    const auto at_limit = service::upload_backgrounds(svc.base_url(), token, "alpha",
                                                      std::vector{file("max", std::string(5242880, 'x'))});
    ASSERT_TRUE(at_limit.has_value()) << at_limit.error().message();
    const auto posts = svc.requests(background_posts);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body.size(), 5242880u);
}

TEST_F(Uploads, KeepsTheAnswerWithTheHighestRevision) {
    const auto paths = webps(3);
    const auto body_of = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const struct {
        const char* name;
        std::uint64_t revisions[3];
        std::size_t kept_file;
    } cases[] = {
        {"highest in the middle", {11, 12, 10}, 1},
        {"tie keeps the earlier", {12, 12, 11}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.clear_faults();
        for (std::size_t i = 0; i < 3; ++i) {
            auto answer = server_at_revision(c.revisions[i]);
            answer["name"] = "Answer " + std::to_string(i);
            test_service::Match match = background_posts;
            match.body = body_of(paths[i]);
            svc.set_fault(match, Fault::json(200, answer));
        }
        const auto outcome = service::upload_backgrounds(svc.base_url(), token, "alpha", paths);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
        EXPECT_EQ(outcome->server.name, "Answer " + std::to_string(c.kept_file));
    }
}

TEST_F(Uploads, SessionExpiredOnOneFileEndsEverything) {
    const auto paths = webps(3);
    std::ifstream in(paths[1], std::ios::binary);
    test_service::Match second = background_posts;
    second.body = std::string(std::istreambuf_iterator<char>(in), {});
    svc.set_fault(second, Fault::error(401, "Unauthorized"));
    const auto outcome = service::upload_backgrounds(svc.base_url(), token, "alpha", paths);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().is_session_expired());
    // The whole group was in the air: the first and third were stored by the service.
    EXPECT_EQ(svc.request_count(background_posts), 3u);
    EXPECT_EQ((*svc.server("alpha"))["backgrounds"].size(), 2u);
}

TEST_F(Uploads, FailuresAreCountedAndTheLastOneReported) {
    const auto paths = webps(3);
    const auto body_of = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto fail_file = [&](std::size_t index, const char* message) {
        test_service::Match match = background_posts;
        match.body = body_of(paths[index]);
        svc.set_fault(match, Fault::error(400, message));
    };
    fail_file(0, "Unsupported image");
    fail_file(2, "Too large");
    const auto partial = service::upload_backgrounds(svc.base_url(), token, "alpha", paths);
    ASSERT_TRUE(partial.has_value()) << partial.error().message();
    EXPECT_EQ(partial->failed_count, 2u);
    EXPECT_EQ(partial->last_error, "Too large");
    EXPECT_EQ(partial->server.backgrounds.size(), 1u);

    fail_file(1, "Unsupported image");
    const auto none = service::upload_backgrounds(svc.base_url(), token, "alpha", paths);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().message(), "Too large");

    EXPECT_EQ(service::upload_failure_error(std::vector<std::string>{}).message(), "Could not upload background images");
}

TEST_F(Uploads, DeleteBackgroundChecksTheIdAndCachesTheAnswer) {
    svc.add_background("alpha", "keep", images::webp(32, 18));
    svc.add_background("alpha", "drop", images::webp(32, 18));
    for (const std::string& id : {std::string(65, 'a'), std::string("bg_1"), std::string("bg.1"), std::string("")}) {
        SCOPED_TRACE(id);
        const auto refused = service::delete_background(svc.base_url(), token, "alpha", id);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message(), "Invalid background ID");
    }
    EXPECT_EQ(svc.requests().size(), 0u);

    const auto removal = service::delete_background(svc.base_url(), token, "alpha", "drop");
    ASSERT_TRUE(removal.has_value()) << removal.error().message();
    EXPECT_FALSE(removal->cache_error.has_value());
    ASSERT_EQ(removal->server.backgrounds.size(), 1u);
    EXPECT_EQ(removal->server.backgrounds[0].id, "keep");
    EXPECT_TRUE(removal->server.backgrounds[0].image_path.has_value());
    EXPECT_EQ(svc.requests({"DELETE", "/api/servers/alpha/backgrounds/drop"})[0].header("Authorization"),
              "Bearer " + token);

    svc.set_fault({"DELETE", "/api/servers/alpha/backgrounds/keep"}, Fault::answer(204, ""));
    const auto no_content = service::delete_background(svc.base_url(), token, "alpha", "keep");
    ASSERT_FALSE(no_content.has_value());
    EXPECT_FALSE(no_content.error().message().empty());
}

// The service made the change; that this computer could not store the images after it is no failure of
// the change, so the caller learns of both.
TEST_F(Uploads, AChangeMadeStandsWhenTheCacheCannotStoreItsImages) {
    svc.add_background("alpha", "keep", images::webp(32, 18));
    svc.add_background("alpha", "drop", images::webp(32, 18));
    const auto blocked = dir.path() / "data" / "OrloLauncher" / "backgrounds";
    std::filesystem::create_directories(blocked.parent_path());
    { std::ofstream(blocked) << "not a folder"; }
    const std::string reason = "The image cache folder " + blocked.string() + " is not a folder";

    const auto removal = service::delete_background(svc.base_url(), token, "alpha", "drop");
    ASSERT_TRUE(removal.has_value()) << removal.error().message();
    ASSERT_TRUE(removal->cache_error.has_value());
    EXPECT_EQ(removal->cache_error->message(), reason);
    ASSERT_EQ(removal->server.backgrounds.size(), 1u);
    EXPECT_FALSE(removal->server.backgrounds[0].image_path.has_value());
    EXPECT_EQ(svc.background("alpha", "drop"), std::nullopt);

    const auto upload = service::upload_backgrounds(svc.base_url(), token, "alpha", webps(2));
    ASSERT_TRUE(upload.has_value()) << upload.error().message();
    ASSERT_TRUE(upload->cache_error.has_value());
    EXPECT_EQ(upload->cache_error->message(), reason);
    EXPECT_EQ(upload->failed_count, 0u);
    EXPECT_EQ(upload->server.backgrounds.size(), 3u);
    EXPECT_EQ((*svc.server("alpha"))["backgrounds"].size(), 3u);
}

}  // namespace
