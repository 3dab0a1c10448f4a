// The HTTP layer in a program that sets nothing up at start, as orlo-launcher runs it: libcurl is not
// in the process until the first request, which loads it on the thread it runs on and is answered.
#include "service/http.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/jobs.h"

namespace {

bool curl_is_loaded() {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), {});
    return text.find("/libcurl.so") != std::string::npos;
}

TEST(HttpLoading, TheFirstRequestLoadsLibcurlOnTheThreadItRunsOn) {
    httplib::Server server;
    server.Get("/dynamic.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"clients\":3}", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listener([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    EXPECT_FALSE(curl_is_loaded());
    service::HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/dynamic.json";
    request.body_limit = [](int) -> std::size_t { return 64; };
    const auto outcome = core::run_batch<service::HttpResponse>(1, [&request](std::size_t) {
        return service::http_send(request);
    });
    server.stop();
    listener.join();

    ASSERT_TRUE(outcome[0]) << outcome[0].error().message();
    EXPECT_EQ(outcome[0]->status, 200);
    EXPECT_EQ(outcome[0]->body, "{\"clients\":3}");
    EXPECT_TRUE(curl_is_loaded());
}

}  // namespace
