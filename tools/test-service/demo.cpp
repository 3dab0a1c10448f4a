// The demo of `./dev run` and of the Windows program's test: three cities with FiveM status
// endpoints of their own and a demo player whose sign-in approves itself.
#include <memory>
#include <string>
#include <vector>

#include "test-service/test_service.h"

namespace test_service {

namespace {

struct DemoCity {
    const char* id;
    const char* name;
    const char* category;
    const char* description;
    const char* accent;
    std::uint32_t from;
    std::uint32_t to;
    Json clients;
    Json capacity;
    int status;
};

}  // namespace

Demo add_demo(TestService& service) {
    Demo demo;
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
    std::vector<std::unique_ptr<TestService>> fivem_servers;
    for (const auto& city : cities) {
        Options fivem_options;
        fivem_options.threads = 8;
        auto fivem = std::make_unique<TestService>(fivem_options);
        fivem->set_dynamic_status({city.clients, city.capacity, city.status, {}, {}});

        auto server = make_server(city.id, city.name, fivem->address(), city.accent);
        server["category"] = city.category;
        server["description"] = city.description;
        server["theme"]["background"] = "271D35";
        server["theme"]["subtitle"] = std::string("Welcome to ") + city.name;
        server["categories"] = Json::array({"General", "Crime"});
        server["rules"] = Json::array(
            {{{"title", "Be respectful"}, {"body", "Treat every player with respect."}, {"category", "General"}},
             {{"title", "No random violence"}, {"body", "Every fight needs a story."}, {"category", "Crime"}}});
        server["updates"] = Json::array(
            {{{"title", "Welcome"}, {"body", std::string(city.name) + " is open."}, {"category", ""}}});
        server["discord_url"] = "https://discord.gg/orlo";
        server["revision"] = 1;
        service.put_server(server);
        const bool first = fivem_servers.empty();
        service.set_owner(city.id, first ? demo_user : other_owner);
        if (fivem_servers.size() == 1) service.set_member(city.id, demo_user, "editor");
        service.set_logo(city.id, images::webp(256, 256, city.from, city.to, true));
        for (int b = 0; b < 3; ++b) {
            const std::uint32_t shift = 0x101010u * b;
            service.add_background(city.id, "bg-" + std::to_string(b + 1),
                                   images::webp(1280, 720, city.from + shift, city.to - shift));
        }
        fivem_servers.push_back(std::move(fivem));
    }

    demo.user_id = demo_user;
    demo.owned_city = cities[0].name;
    demo.edited_city = cities[1].name;
    demo.fivem_servers = std::move(fivem_servers);
    return demo;
}

}  // namespace test_service
