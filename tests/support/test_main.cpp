// The main of every test program. It ends the process the way orlo-launcher does: no static
// destructor or exit handler run while a detached job may still be inside what they would tear down.
// Built once per kind of program: with ORLO_TEST_MAIN_HTTP where the program links the service
// client (the HTTP library is then loaded before the first test), with ORLO_TEST_MAIN_QT where it
// links the Qt half of the view test kit.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/jobs.h"

#if ORLO_TEST_MAIN_HTTP
#include "service/http.h"
#endif
#if ORLO_TEST_MAIN_QT
#include "gui/qt_testing.h"
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#if ORLO_TEST_MAIN_QT
// fontconfig keeps its font cache for the life of the process and never frees it; LeakSanitizer
// would report that in every test that shapes text. Only allocations made inside fontconfig are
// exempt, so leaks of our own still fail the tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

// LeakSanitizer's own check runs at exit, which the end of the process never reaches. It runs here
// instead, while the job threads and static tables are alive and what they hold counts as
// reachable; a leak fails the program as that check would.
int after_leak_check(int result) {
#if defined(__SANITIZE_ADDRESS__)
    if (__lsan_do_recoverable_leak_check() != 0) return EXIT_FAILURE;
#endif
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#if ORLO_TEST_MAIN_HTTP
    // The HTTP library loaded before the first test, so that no test's time limit counts the loading;
    // the program leaves it to its first request. A library that cannot be loaded fails the tests
    // that make requests, with the reason.
    (void)service::http_global_init();
#endif
#if ORLO_TEST_MAIN_QT
    // The one application object and its warning handler exist before the first test, so that no
    // test can forget them.
    gui::qt_app();
#endif
    const int result = RUN_ALL_TESTS();
    core::end_process(after_leak_check(result));
}
