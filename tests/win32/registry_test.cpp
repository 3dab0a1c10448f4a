// Registry string values under HKEY_CURRENT_USER, seeded by RegSetValueExW and by Windows' own
// "reg add", and FiveM's "Last Run Location" as the first search root.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "fivem/install.h"
#include "platform/process.h"
#include "support.h"

namespace {

using namespace win32_test;

// The same key is held twice: wide for the direct Win32 calls, UTF-8 for the platform function
// under test. Both must name one key, or the tests would read somewhere they did not write.
const std::wstring test_key = L"Software\\OrloLauncherTests\\Registry";
const std::string test_key_utf8 = "Software\\OrloLauncherTests\\Registry";

class Registry : public ::testing::Test {
protected:
    // The key is deleted first so that values left by an aborted run cannot leak into a test. That
    // result is ignored because the key is usually absent.
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, test_key.c_str());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, test_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key_);
        RegDeleteTreeW(HKEY_CURRENT_USER, test_key.c_str());
    }
    // The units as given, NULs included: the stored bytes are exactly these.
    void set(const wchar_t* name, DWORD type, std::wstring_view units) {
        // The size is in bytes: L"C:\\Games" without a NUL is 8 units, so 16 bytes. A failed
        // ASSERT here leaves only this helper, and the calling test carries on.
        ASSERT_EQ(RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(units.data()),
                                 static_cast<DWORD>(units.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    // The lookup goes by key name and does not use `key_`, so it exercises the opening of the key
    // as well as the reading.
    std::optional<std::string> read(std::string_view name) {
        return platform::current_user_string_value(test_key_utf8, name);
    }
    HKEY key_ = nullptr;
};

// The `sv` suffix is essential for the seeded values: it takes the length from the literal, so
// embedded and trailing NULs are stored. A view built from a plain pointer would end at the first
// NUL.
TEST_F(Registry, StringTypesComeBackWithoutTrailingNulsAndUnexpanded) {
    using namespace std::string_view_literals;
    set(L"plain", REG_SZ, L"C:\\Games\\FiveM\0"sv);
    set(L"no nul", REG_SZ, L"C:\\Games"sv);
    set(L"many nuls", REG_SZ, L"C:\\Games\0\0\0"sv);
    set(L"expand", REG_EXPAND_SZ, L"%LOCALAPPDATA%\\FiveM\0"sv);
    set(L"multi", REG_MULTI_SZ, L"C:\\First\0C:\\Second\0\0"sv);
    set(L"thai", REG_SZ, L"C:\\เกม\\FiveM\0"sv);
    set(L"empty", REG_SZ, L"\0"sv);
    const DWORD number = 7;
    ASSERT_EQ(
        RegSetValueExW(key_, L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number)),
        ERROR_SUCCESS);
    set(L"binary", REG_BINARY, L"C:\\Games\0"sv);

    EXPECT_EQ(read("plain"), "C:\\Games\\FiveM");
    // The registry does not add a missing terminator, so the reader must neither rely on one nor
    // cut off the last real character.
    EXPECT_EQ(read("no nul"), "C:\\Games");
    EXPECT_EQ(read("many nuls"), "C:\\Games");
    EXPECT_EQ(read("expand"), "%LOCALAPPDATA%\\FiveM");
    // 8 characters, one inner NUL and 9 characters make 18. The length is passed explicitly
    // because a string built from the pointer alone would stop after "C:\\First".
    EXPECT_EQ(read("multi"), std::string("C:\\First\0C:\\Second", 18)) << "only the trailing NULs go";
    EXPECT_EQ(read("thai"), "C:\\เกม\\FiveM");
    // A value that exists but is empty gives an empty string, which is distinct from the `nullopt`
    // of a missing value.
    EXPECT_EQ(read("empty"), "");
    EXPECT_EQ(read("number"), std::nullopt);
    // The bytes are the same kind of text as above, so it is the stored type that decides, not the
    // content.
    EXPECT_EQ(read("binary"), std::nullopt);
    EXPECT_EQ(read("missing"), std::nullopt);
    // A missing key gives the same result as a missing value, so callers cannot tell the two
    // apart.
    EXPECT_EQ(platform::current_user_string_value("Software\\OrloLauncherTests\\Absent", "plain"),
              std::nullopt);
}

TEST_F(Registry, AValueLargerThanTheFirstBufferIsReadWhole) {
    std::wstring long_text;
    // The pieces are 8, 9 or 10 units long by digit count: 80 + 810 + 411 * 10 gives exactly 5000
    // units. With its NUL the value takes 10002 bytes. The running numbers make a lost or repeated
    // chunk show up in the comparison.
    for (int i = 0; long_text.size() < 5000; ++i)
        long_text += L"\\folder" + std::to_wstring(i);
    set(L"long", REG_SZ, std::wstring_view(long_text.c_str(), long_text.size() + 1));
    EXPECT_EQ(read("long"), core::path_to_utf8(fs::path(long_text)));
}

TEST_F(Registry, ValuesWrittenByRegAddAreRead) {
    wchar_t system[MAX_PATH] = {};
    ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
    // The full path avoids depending on a search for "reg.exe".
    const fs::path reg = fs::path(system) / L"reg.exe";
    const std::string key = "HKCU\\" + test_key_utf8;
    struct Case {
        std::string type;
        std::string data;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"REG_SZ", "C:\\Program Files\\FiveM", "C:\\Program Files\\FiveM"},
        {"REG_EXPAND_SZ", "%USERPROFILE%\\FiveM", "%USERPROFILE%\\FiveM"},
        {"REG_MULTI_SZ", "C:\\Only One", "C:\\Only One"},
    };
    for (const Case& c : cases) {
        // The cases reuse one value name with different types. "/f" makes reg overwrite without
        // asking; otherwise the second case would meet a prompt.
        const auto added = platform::run_captured(
            {.program = reg,
             .arguments = {"add", key, "/v", "Last Run Location", "/t", c.type, "/d", c.data, "/f"}});
        ASSERT_TRUE(added.has_value()) << added.error().full_text();
        ASSERT_EQ(added->exit_code, 0) << c.type << ": " << added->standard_output << added->standard_error;
        EXPECT_EQ(read("Last Run Location"), c.expected) << c.type;
    }
}

TEST(FiveMRoots, TheRegistryValueComesFirstThenLocalAppData) {
    const std::wstring root = L"D:\\Spiele\\FiveM";
    // Both overrides are named objects because they must last until the roots have been read; an
    // unnamed temporary would restore the old value at once.
    const RegistryOverride value(L"Software\\CitizenFX\\FiveM", L"Last Run Location", root);
    const EnvOverride local(L"LOCALAPPDATA", L"C:\\users\\test\\AppData\\Local");
    const auto roots = fivem::fivem_search_roots();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], fs::path(root));
    // "FiveM" is appended to the variable's value. The test creates neither folder, so the roots
    // are candidates and not proven installations.
    EXPECT_EQ(roots[1], fs::path(L"C:\\users\\test\\AppData\\Local\\FiveM"));
}

}  // namespace
