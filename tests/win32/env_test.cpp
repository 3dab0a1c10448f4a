// Environment variables as the launcher reads them, and command lines as CommandLineToArgvW reads
// back what the process starter writes.
#include "platform/env.h"

#include <random>

#include <gtest/gtest.h>

// <windows.h> first: the other Win32 headers build on its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/win32/child.h"
#include "platform/win32/os_error.h"
#include "support.h"

namespace {

using namespace win32_test;

TEST(EnvVar, TellsEmptyFromUnsetAndRefusesBrokenUnicode) {
    const EnvOverride empty(L"ORLO_TEST_EMPTY", L"");
    const EnvOverride thai(L"ORLO_TEST_THAI", L"C:\\ผู้ใช้");
    // 0xD800 is the first half of a surrogate pair, and "b" cannot complete it, so the value has
    // no valid UTF-8 form. The string is joined from pieces because a "\xD800" escape directly
    // before "b" would take the "b" as one more hex digit.
    const EnvOverride broken(L"ORLO_TEST_BROKEN", std::wstring(L"a") + wchar_t(0xD800) + L"b");
    EXPECT_EQ(platform::env_var("ORLO_TEST_EMPTY"), "");
    EXPECT_EQ(platform::env_var("ORLO_TEST_THAI"), "C:\\ผู้ใช้");
    EXPECT_EQ(platform::env_var("ORLO_TEST_BROKEN"), std::nullopt);
    EXPECT_EQ(platform::env_var("ORLO_TEST_NEVER_SET"), std::nullopt);
}

TEST(DataDirBase, IsLocalAppDataOnly) {
    {
        const EnvOverride local(L"LOCALAPPDATA", L"C:\\users\\ผู้ใช้\\AppData\\Local");
        EXPECT_EQ(platform::data_dir_base(), std::filesystem::path(L"C:\\users\\ผู้ใช้\\AppData\\Local"));
    }
    // 32768 is room for the longest value Windows allows, 32767 characters, and its terminator.
    std::vector<wchar_t> saved(32768);
    const DWORD length =
        GetEnvironmentVariableW(L"LOCALAPPDATA", saved.data(), static_cast<DWORD>(saved.size()));
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    const auto base = platform::data_dir_base();
    // The variable is restored before the result is checked, so later tests see the original
    // value. A length of 0 leaves it unset.
    if (length != 0) SetEnvironmentVariableW(L"LOCALAPPDATA", saved.data());
    EXPECT_EQ(base, std::nullopt);
}

std::vector<std::wstring> parse(const std::wstring& line) {
    int count = 0;
    wchar_t** list = CommandLineToArgvW(line.c_str(), &count);
    // The strings are copied out first, because LocalFree releases the array together with the
    // texts it points to.
    std::vector<std::wstring> result(list, list + count);
    LocalFree(list);
    return result;
}

// The seed is fixed and the numbers are reduced with %, so every run draws the same texts and a
// reported round can be repeated. Each round has 0 to 3 arguments of 0 to 8 characters, which
// includes empty ones.
TEST(CommandLine, CommandLineToArgvWReadsBackEveryArgument) {
    // Texts made of the characters the quoting rules care about, in every mix.
    std::mt19937 random(20261221);
    const std::string alphabet = "\\\" \ta/=:";
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> arguments(random() % 4);
        for (std::string& argument : arguments) {
            const std::size_t length = random() % 9;
            for (std::size_t i = 0; i < length; ++i)
                argument.push_back(alphabet[random() % alphabet.size()]);
        }
        // The program path contains spaces, so it comes back as one argument only if it was
        // quoted.
        const std::wstring program = L"C:\\Program Files\\ORLO Launcher\\orlo.exe";
        const auto parsed = parse(platform::win32::command_line(program, arguments));
        // An assertion, because the loop below indexes `parsed` by the number of arguments; the
        // extra entry is the program.
        ASSERT_EQ(parsed.size(), arguments.size() + 1) << "round " << round;
        EXPECT_EQ(parsed[0], program);
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            ASSERT_EQ(platform::win32::narrow(parsed[i + 1]), arguments[i]) << "round " << round;
        }
    }
}

}  // namespace
