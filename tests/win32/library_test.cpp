// Loading a library while the program runs, on Windows: from the program's own folder and System32
// only, never from the current folder or PATH, where the default search of LoadLibrary would look.
#include "platform/library.h"

#include <gtest/gtest.h>

#include "support.h"

namespace {

using namespace win32_test;

TEST(Library, LoadsFromTheProgramsFolderAndFromSystem32) {
    const auto own = platform::Library::load("win32_fake_dll.dll");
    ASSERT_TRUE(own) << own.error().message();
    const auto module = own->function_as<int()>("orlo_fake_fivem_module");
    ASSERT_TRUE(module) << module.error().message();
    EXPECT_EQ((*module)(), 0);

    const auto system = platform::Library::load("kernel32.dll");
    ASSERT_TRUE(system) << system.error().message();
    EXPECT_TRUE(system->function("GetTickCount64"));
    const auto missing = system->function("orlo_no_such_function");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("kernel32.dll: no function orlo_no_such_function"), std::string::npos)
        << missing.error().message();
}

TEST(Library, LeavesADllInTheCurrentFolderOrOnPathAlone) {
    TempFolder planted;
    fs::copy_file(fake_dll(), planted.path() / "orlo_planted.dll");
    const fs::path previous = fs::current_path();
    fs::current_path(planted.path());
    EnvOverride path(L"PATH", planted.path().wstring() + L";" + _wgetenv(L"PATH"));

    // The default search finds it, so the refusal below is the search's doing, not a broken file.
    HMODULE found_by_default = LoadLibraryW(L"orlo_planted.dll");
    EXPECT_NE(found_by_default, nullptr);
    if (found_by_default != nullptr) FreeLibrary(found_by_default);
    const auto library = platform::Library::load("orlo_planted.dll");
    fs::current_path(previous);

    ASSERT_FALSE(library);
    EXPECT_TRUE(library.error().message().starts_with("orlo_planted.dll: ")) << library.error().message();
}

TEST(Library, RefusesANameWithAFolder) {
    for (const char* name : {"C:\\Windows\\System32\\kernel32.dll", "..\\win32_fake_dll.dll", "sub/win32_fake_dll.dll",
                             "C:kernel32.dll", ""}) {
        SCOPED_TRACE(name);
        const auto library = platform::Library::load(name);
        ASSERT_FALSE(library);
        EXPECT_EQ(library.error().message(), std::string(name) + ": not a library file name");
    }
}

}  // namespace
