// The HTTP layer built to load a libcurl file that is not there: every request, on any thread, fails
// with its URL and the reason, and nothing else of the program is the worse for it.
#include "service/http.h"

#include <gtest/gtest.h>

#include <string>

#include "core/jobs.h"

namespace {

TEST(HttpLibraryMissing, EveryRequestFailsWithItsUrlAndTheReason) {
    const auto set_up = service::http_global_init();
    ASSERT_FALSE(set_up);
    const std::string reason = set_up.error().message();
    EXPECT_TRUE(reason.starts_with("Could not load the HTTP library: " ORLO_HTTP_LIBRARY)) << reason;

    service::HttpRequest request;
    request.url = "http://127.0.0.1:9/api/servers";
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const auto outcome = service::http_send(request);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().message(), request.url + ": " + reason);
    }

    const auto on_a_thread = core::run_batch<service::HttpResponse>(1, [&request](std::size_t) {
        return service::http_send(request);
    });
    ASSERT_FALSE(on_a_thread[0]);
    EXPECT_EQ(on_a_thread[0].error().message(), request.url + ": " + reason);
}

}  // namespace
