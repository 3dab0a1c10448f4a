// The main of Qt test binaries: the one application object and its warning handler exist before the
// first test, so no test can forget them.
#include <gtest/gtest.h>

#include "gui/qt_testing.h"

// fontconfig keeps its font cache for the life of the process and never frees it; LeakSanitizer
// would report that in every test that shapes text. Only allocations made inside fontconfig are
// exempt, so leaks of our own still fail the tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    gui::qt_app();
    return RUN_ALL_TESTS();
}
