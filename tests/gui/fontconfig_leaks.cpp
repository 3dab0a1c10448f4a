// fontconfig keeps its font cache for the life of the process and never frees it; LeakSanitizer
// would report that in every test that shapes text. Only allocations made inside fontconfig are
// exempt, so leaks of our own still fail the tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
