// The FiveM status probe against the test service's "dynamic.json", one probe and whole batches.
#include "service/status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "test-service/test_service.h"

namespace {

using namespace std::chrono_literals;
using service::ServerStatus;
using test_service::TestService;
using Json = test_service::Json;

// The id is the same for all servers made here, because results are told apart by the index in the
// message and not by the id.
model::Server server_at(std::string address) {
    model::Server server;
    server.id = "city";
    server.address = std::move(address);
    return server;
}

// Runs one probe and answers the one message it sent.
std::vector<service::StatusMessage> probe(const std::string& address, std::uint64_t index = 0,
                                          std::chrono::milliseconds timeout = service::probe_timeout) {
    // Both ends of the channel live in this function. The probe has sent its message by the time
    // it returns, so try_recv is enough and nothing has to wait.
    auto [sender, receiver] = core::channel<service::StatusMessage>();
    service::probe_server_status(sender, server_at(address), index, timeout);
    std::vector<service::StatusMessage> messages;
    while (true) {
        auto next = receiver.try_recv();
        if (auto* message = std::get_if<service::StatusMessage>(&next)) {
            messages.push_back(std::move(*message));
        } else {
            // Anything but a message ends the loop. Reading until then, rather than once, lets the
            // tests notice a probe that sends two messages or none.
            break;
        }
    }
    return messages;
}

// For another state this gives a text that matches none of the expected errors, so a comparison
// fails with a readable reason instead of reading a variant member that is not there.
std::string unavailable_text(const ServerStatus& status) {
    const auto* unavailable = std::get_if<ServerStatus::Unavailable>(&status.state);
    return unavailable ? unavailable->error : "(not Unavailable)";
}

TEST(StatusProbe, ReadsPlayerCountAndCapacityInTheirAcceptedForms) {
    TestService svc;
    // A count may be a JSON integer or a decimal string with one optional plus sign and leading
    // zeros, so "+064" reads as 64. More players than slots is passed on as it is, and the largest
    // value is 2^64 - 1 in both forms.
    const struct {
        const char* name;
        Json clients;
        Json capacity;
        std::uint64_t players;
        std::uint64_t slots;
    } cases[] = {
        {"numbers", 12, 64, 12, 64},
        {"number and string", 12, "64", 12, 64},
        {"plus sign", "+12", "+064", 12, 64},
        {"zero", 0, "0", 0, 0},
        {"more players than slots", 70, 64, 70, 64},
        {"largest count", "18446744073709551615", 18446744073709551615ull, 18446744073709551615ull,
         18446744073709551615ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.set_dynamic_status({.clients = c.clients, .sv_maxclients = c.capacity});
        const auto messages = probe(svc.address(), 3);
        ASSERT_EQ(messages.size(), 1u);
        // The index goes in with the call and comes back unchanged, which lets a receiver match
        // the answer to its server.
        EXPECT_EQ(messages[0].first, 3u);
        const auto* online = std::get_if<ServerStatus::Online>(&messages[0].second.state);
        ASSERT_NE(online, nullptr) << unavailable_text(messages[0].second);
        EXPECT_EQ(online->players, c.players);
        EXPECT_EQ(online->capacity, c.slots);
    }
}

TEST(StatusProbe, RefusesOtherFormsOfTheCounts) {
    TestService svc;
    // Stands for a field that is left out of the document, as opposed to null, which has a case of
    // its own.
    const Json absent = Json::value_t::discarded;
    // The type counts as well as the value: 12.0 is refused although it is whole, because it is a
    // floating-point number in JSON. 18446744073709551616 is 2^64, one more than fits, and it is
    // refused rather than wrapped to 0 or cut to the maximum.
    const struct {
        const char* name;
        Json clients;
        Json capacity;
        const char* message;
    } cases[] = {
        {"fraction", 12.0, 64, "Missing player count"},
        {"negative", -1, 64, "Missing player count"},
        {"boolean", true, 64, "Missing player count"},
        {"null", nullptr, 64, "Missing player count"},
        {"missing players", absent, 64, "Missing player count"},
        {"empty string", "", 64, "Missing player count"},
        {"lone plus", "+", 64, "Missing player count"},
        {"negative string", "-3", 64, "Missing player count"},
        {"leading space", " 12", 64, "Missing player count"},
        {"trailing space", "12 ", 64, "Missing player count"},
        {"trailing letter", "12a", 64, "Missing player count"},
        {"two plus signs", "++12", 64, "Missing player count"},
        {"overflow", "18446744073709551616", 64, "Missing player count"},
        {"beyond 64 bits as a number", 18446744073709551616.0, 64, "Missing player count"},
        {"missing capacity", 12, absent, "Missing server capacity"},
        {"capacity as fraction", 12, 64.5, "Missing server capacity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.set_dynamic_status({.clients = c.clients, .sv_maxclients = c.capacity});
        const auto messages = probe(svc.address());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(unavailable_text(messages[0].second), c.message);
    }
}

TEST(StatusProbe, ReadsTheDocumentWithinItsCap) {
    TestService svc;
    // Builds a valid document of exactly the given size. The 2 are the closing quote and brace:
    // the opening text has 38 characters, so a size of 100 gets 60 letters of padding. A size
    // below 40 would make the unsigned subtraction wrap.
    const auto padded = [](std::size_t size) {
        std::string body = R"({"clients":1,"sv_maxclients":2,"pad":")";
        body += std::string(size - body.size() - 2, 'p');
        body += "\"}";
        return body;
    };
    // The cap itself is still accepted, and one byte more is not. The array is valid JSON and so
    // fails only at the missing field, while bytes that are not UTF-8 give an error of their own.
    const struct {
        const char* name;
        std::string body;
        std::string message;  // empty: Online
    } cases[] = {
        {"exactly 64 KiB", padded(service::max_status_body), ""},
        {"one byte more", padded(service::max_status_body + 1), "Status response too large"},
        {"far more", padded(service::max_status_body * 4), "Status response too large"},
        {"array", "[1, 2]", "Missing player count"},
        {"not JSON", "<html>FiveM</html>", ""},
        {"invalid UTF-8", "{\"clients\":\"\xFF\"}", "stream did not contain valid UTF-8"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.set_dynamic_status({.raw_body = c.body});
        const auto messages = probe(svc.address());
        ASSERT_EQ(messages.size(), 1u);
        const auto& status = messages[0].second;
        // An empty message means Online in the table, except for these two cases, which are picked
        // out by name. This branch has to come before the test for an empty message, and renaming
        // a case means changing it here too.
        if (std::string_view(c.name) == "not JSON" || std::string_view(c.name) == "empty") {
            // The JSON reader's own error.
            const auto text = unavailable_text(status);
            // Needed beside the next check: an Online status would give this placeholder, which
            // does not start with "Missing" either.
            EXPECT_NE(text, "(not Unavailable)");
            EXPECT_FALSE(text.starts_with("Missing"));
        } else if (c.message.empty()) {
            EXPECT_NE(std::get_if<ServerStatus::Online>(&status.state), nullptr) << unavailable_text(status);
        } else {
            EXPECT_EQ(unavailable_text(status), c.message);
        }
    }
}

// A FiveM server is outside the launcher: one that sends a byte past the cap and then holds the
// connection open must still give the size error, not the time-out.
TEST(StatusProbe, StopsReadingOnceTheCapIsPassed) {
    TestService svc;
    std::string body = R"({"clients":1,"sv_maxclients":2,"pad":")";
    body += std::string(service::max_status_body + 1 - body.size() - 2, 'p') + "\"}";
    ASSERT_EQ(body.size(), service::max_status_body + 1);
    // Without a Content-Length the size is not announced, so the probe can only find out by
    // counting the bytes it reads.
    svc.set_fault({"GET", "/dynamic.json"}, test_service::Fault::answer(200, body).without_content_length());
    const auto started = std::chrono::steady_clock::now();
    const auto messages = probe(svc.address(), 0, 2s);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(unavailable_text(messages[0].second), "Status response too large");
    // Well below the 2 s time-out given to the probe, so one that waited for the end of the body
    // would fail here even if it then reported the right error.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

// The address is only host and port; the probe adds the scheme and the path itself and makes do
// with a single request.
TEST(StatusProbe, AsksPlainHttpForDynamicJsonWithoutHeadersOfItsOwn) {
    TestService svc;
    const auto messages = probe(svc.address());
    ASSERT_EQ(messages.size(), 1u);
    const auto requests = svc.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/dynamic.json");
    EXPECT_FALSE(requests[0].has_header("Authorization"));
    EXPECT_EQ(requests[0].header("Accept"), "*/*");
}

TEST(StatusProbe, MeasuresTheResponseTime) {
    TestService svc;
    svc.set_dynamic_status({.clients = 1, .sv_maxclients = 2, .delay = 60ms});
    const auto messages = probe(svc.address());
    ASSERT_EQ(messages.size(), 1u);
    const auto* online = std::get_if<ServerStatus::Online>(&messages[0].second.state);
    ASSERT_NE(online, nullptr) << unavailable_text(messages[0].second);
    // The service holds its answer back for 60 ms, so a smaller value would mean that the wait was
    // not measured. The upper bound is wide to allow for slow machines.
    EXPECT_GE(online->response_ms, 60u);
    EXPECT_LT(online->response_ms, 4000u);
}

TEST(StatusProbe, ReportsFailuresOfTheServer) {
    TestService svc;
    const std::string url = "http://" + svc.address() + "/dynamic.json";

    svc.set_dynamic_status({.status = 404});
    // Taking element 0 directly relies on the probe sending a message on failure too.
    EXPECT_EQ(unavailable_text(probe(svc.address())[0].second), url + ": status code 404");

    // The answer would come after 5 s but the probe gives up after 100 ms. The error is then the
    // URL followed by the reason, of which only "timed out" is looked for.
    svc.set_dynamic_status({.delay = 5s});
    const auto slow = unavailable_text(probe(svc.address(), 0, 100ms)[0].second);
    EXPECT_TRUE(slow.starts_with(url + ": ")) << slow;
    EXPECT_NE(slow.find("timed out"), std::string::npos) << slow;
}

TEST(StatusProbe, ReportsAnUnreachableServer) {
    int port = 0;
    {
        // This service is started only to learn a port that was free. It is destroyed at the end
        // of the block, so nothing of this test listens there when the probe runs.
        TestService gone;
        port = gone.port();
    }
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const auto messages = probe(address, 5);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 5u);
    const auto text = unavailable_text(messages[0].second);
    // Only the URL in front is compared, as the reason after it can differ between systems.
    EXPECT_TRUE(text.starts_with("http://" + address + "/dynamic.json: ")) << text;
}

TEST(StatusProbe, RefusesBadAddressesWithoutAsking) {
    TestService svc;
    // Text without a colon and a port gets the first message; a host or port that is not valid
    // gets the second. Ports 0 and 65536 lie just outside the range 1 to 65535, and a slash in the
    // host would otherwise turn part of it into a path.
    const struct {
        std::string address;
        std::string message;
    } cases[] = {
        {"127.0.0.1", "Address must be host:port"},
        {"", "Address must be host:port"},
        {"127.0.0.1:0", "Invalid server address: 127.0.0.1:0"},
        {"127.0.0.1:65536", "Invalid server address: 127.0.0.1:65536"},
        {"bad host:30120", "Invalid server address: bad host:30120"},
        {"host/x:30120", "Invalid server address: host/x:30120"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto messages = probe(c.address);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(unavailable_text(messages[0].second), c.message);
    }
    // A bad address still gives its one message, but the service must not have been asked.
    EXPECT_EQ(svc.requests().size(), 0u);
}

TEST(StatusProbe, IgnoresAReceiverThatIsGone) {
    TestService svc;
    auto [sender, receiver] = core::channel<service::StatusMessage>();
    { auto dropped = std::move(receiver); }
    // The receiver was destroyed at the end of the block above while the sender lives on, so the
    // message has nowhere to go. The call must still return normally, and the request is made all
    // the same.
    service::probe_server_status(sender, server_at(svc.address()), 0);
    EXPECT_EQ(svc.requests().size(), 1u);
}

TEST(StatusBatch, NumbersServersByBatchAndPosition) {
    TestService svc;
    // The delay keeps the requests of a batch open long enough to overlap. With instant answers,
    // the check for eight at once at the end could miss them.
    svc.set_dynamic_status({.clients = 4, .sv_maxclients = 32, .delay = 150ms});
    std::vector<model::Server> servers;
    // The tenth server has an address without a port, so it shows that a failing probe keeps its
    // place in the numbering.
    for (int i = 0; i < 10; ++i) servers.push_back(server_at(i == 9 ? "nowhere" : svc.address()));

    auto [sender, receiver] = core::channel<service::StatusMessage>();
    // Takes what has arrived without waiting, which works because a batch call returns only once
    // its probes have sent their messages.
    const auto drain = [&receiver] {
        std::vector<service::StatusMessage> messages;
        for (auto next = receiver.try_recv(); std::holds_alternative<service::StatusMessage>(next);
             next = receiver.try_recv()) {
            messages.push_back(std::get<service::StatusMessage>(std::move(next)));
        }
        return messages;
    };

    // The second argument is the number of the batch, and an index is that number times 8 plus the
    // position in the span. Position 1 of batch 1 therefore gets 8 + 1 = 9.
    service::probe_status_batch(std::span(servers).subspan(0, 8), 0, sender);
    const auto first = drain();
    service::probe_status_batch(std::span(servers).subspan(8), 1, sender);
    const auto second = drain();

    // The probes finish in no fixed order, so the indexes are compared sorted. A multiset also
    // shows an index that was sent twice, which a set would hide.
    std::multiset<std::uint64_t> first_indexes;
    for (const auto& [index, status] : first) {
        first_indexes.insert(index);
        EXPECT_NE(std::get_if<ServerStatus::Online>(&status.state), nullptr) << unavailable_text(status);
    }
    EXPECT_EQ(first_indexes, (std::multiset<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Must end the test on failure, since the next line reads both elements.
    ASSERT_EQ(second.size(), 2u);
    std::multiset<std::uint64_t> second_indexes{second[0].first, second[1].first};
    EXPECT_EQ(second_indexes, (std::multiset<std::uint64_t>{8, 9}));
    for (const auto& [index, status] : second) {
        if (index == 9) {
            EXPECT_EQ(unavailable_text(status), "Address must be host:port");
        }
    }
    // The eight probes of a batch run at the same time.
    EXPECT_EQ(svc.max_concurrent({"GET", "/dynamic.json"}), 8u);
}

}  // namespace
