// orlo-test-service: the test service on its own with its demo (test_service::add_demo), so the
// launcher can be tried without the real service.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include <pthread.h>

#include "test-service/test_service.h"

namespace {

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

        const test_service::Demo demo = test_service::add_demo(service);

        std::cout << "ORLO test service listening on " << service.base_url() << "\n"
                  << "Start the launcher with ORLO_API_URL=" << service.base_url() << "\n"
                  << "Sign-ins approve themselves as Demo Player after 3 seconds; Demo Player owns "
                  << demo.owned_city << " and edits " << demo.edited_city << " in the Studio. Ctrl+C stops the service."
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
