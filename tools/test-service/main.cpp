// orlo-test-service: the test service on its own, with a few demo cities, their FiveM status endpoints
// and a demo user whose sign-in approves itself, so the launcher can be tried without the real service.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>

#include "test-service/test_service.h"

namespace {

struct DemoCity {
    const char* id;
    const char* name;
    const char* category;
    const char* description;
    const char* accent;
    std::uint32_t from;
    std::uint32_t to;
    test_service::Json clients;
    test_service::Json capacity;
    int status;
};

int usage() {
    std::cerr << "usage: orlo-test-service [--port N] [--host 127.0.0.1]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || value < 0 || value > 65535) return usage();
            port = static_cast<int>(value);
        } else if (arg == "--host" && i + 1 < argc) {
            // The service holds demo tokens and accepts uploads: it never listens beyond this computer.
            if (std::string_view(argv[++i]) != "127.0.0.1") {
                std::cerr << "orlo-test-service listens on 127.0.0.1 only\n";
                return 2;
            }
        } else {
            return usage();
        }
    }

    // Block the stop signals before any thread starts, so every thread inherits the mask and only
    // sigwait below sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        test_service::Options options;
        options.port = port;
        test_service::TestService service(options);

        // The demo player owns the first city and edits the second, so the Studio shows both roles;
        // another owner holds the rest.
        const std::string demo_user = "100000000000000001";
        const std::string other_owner = "100000000000000002";
        service.add_user(demo_user, "Demo Player");
        service.add_user(other_owner, "Demo Owner");
        service.set_auto_approve(demo_user, std::chrono::seconds(3));

        const std::vector<DemoCity> cities = {
            {"neon-harbour", "Neon Harbour", "Roleplay", "A rain-soaked port city where every deal has a price.",
             "F58BC3", 0x271D35, 0xF58BC3, 37, 64, 200},
            {"sunset-valley", "Sunset Valley", "Roleplay", "Small-town life, long drives and desert sunsets.",
             "F5B971", 0x3A2212, 0xF5B971, "12", "+128", 200},
            {"northwind", "Northwind", "Serious RP", "A quiet mountain town. Currently under maintenance.",
             "7FC8F5", 0x0F2233, 0x7FC8F5, 0, 32, 503},
        };

        // Each city's FiveM "server" is a small service of its own whose "/dynamic.json" the probe asks.
        std::vector<std::unique_ptr<test_service::TestService>> fivem_servers;
        for (const auto& city : cities) {
            test_service::Options fivem_options;
            fivem_options.threads = 8;
            auto fivem = std::make_unique<test_service::TestService>(fivem_options);
            fivem->set_dynamic_status({city.clients, city.capacity, city.status, {}, {}});

            auto server = test_service::make_server(city.id, city.name, fivem->address(), city.accent);
            server["category"] = city.category;
            server["description"] = city.description;
            server["theme"]["background"] = "271D35";
            server["theme"]["subtitle"] = std::string("Welcome to ") + city.name;
            server["categories"] = test_service::Json::array({"General", "Crime"});
            server["rules"] = test_service::Json::array(
                {{{"title", "Be respectful"}, {"body", "Treat every player with respect."}, {"category", "General"}},
                 {{"title", "No random violence"}, {"body", "Every fight needs a story."}, {"category", "Crime"}}});
            server["updates"] = test_service::Json::array(
                {{{"title", "Welcome"}, {"body", std::string(city.name) + " is open."}, {"category", ""}}});
            server["discord_url"] = "https://discord.gg/orlo";
            server["revision"] = 1;
            service.put_server(server);
            const bool first = fivem_servers.empty();
            service.set_owner(city.id, first ? demo_user : other_owner);
            if (fivem_servers.size() == 1) service.set_member(city.id, demo_user, "editor");
            service.set_logo(city.id, test_service::images::webp(256, 256, city.from, city.to, true));
            for (int b = 0; b < 3; ++b) {
                const std::uint32_t shift = 0x101010u * b;
                service.add_background(city.id, "bg-" + std::to_string(b + 1),
                                       test_service::images::webp(1280, 720, city.from + shift, city.to - shift));
            }
            fivem_servers.push_back(std::move(fivem));
        }

        std::cout << "ORLO test service listening on " << service.base_url() << "\n"
                  << "Start the launcher with ORLO_API_URL=" << service.base_url() << "\n"
                  << "Sign-ins approve themselves as Demo Player after 3 seconds; Demo Player owns "
                  << cities[0].name << " and edits " << cities[1].name << " in the Studio. Ctrl+C stops the service."
                  << std::endl;

        int signal_number = 0;
        sigwait(&stop_signals, &signal_number);
        std::cout << "Stopping." << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "orlo-test-service: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
