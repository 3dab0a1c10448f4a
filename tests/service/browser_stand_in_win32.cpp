// The browser stand-in on Windows: the handler of http and https links is a command that names the
// program in ORLO_TEST_BROWSER, a copy of the Windows tests' helper program, which records its
// arguments beside itself. The command is the same for every test program, so suites that run at
// once in one Wine prefix never change it under each other; each points the variable at its own copy.
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/paths.h"
#include "fixture.h"
#include "win32/support.h"

namespace service_test {

namespace {

// Where the link handlers of the machine are registered; the launcher asks the shell, which looks
// there.
void register_link_handlers() {
    const std::wstring command = L"\"%ORLO_TEST_BROWSER%\" \"%1\"";
    for (const wchar_t* scheme : {L"http", L"https"}) {
        const std::wstring key = std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command";
        const LSTATUS set = RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_EXPAND_SZ, command.c_str(),
                                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        if (set != ERROR_SUCCESS) throw std::runtime_error("cannot register the browser stand-in");
    }
}

// The record of the stand-in started last. A started stand-in runs until it has written its record
// and ends right after, and the shell has started it by the time the launcher's call returns.
std::optional<std::string> last_record(const std::filesystem::path& program) {
    const std::string name = core::path_to_utf8(program.filename());
    test_support::wait_until([&] { return !win32_test::is_running(name); }, std::chrono::seconds(30));
    return test_support::read_file_if_exists(program.native() + L".record");
}

}  // namespace

BrowserStandIn::BrowserStandIn(int exit_code) {
    // Named after its folder, so that it can be told apart in the process list.
    const std::string name = core::path_to_utf8(dir_.path().filename()) + ".exe";
    program_ = dir_.path() / core::path_from_utf8(name);
    if (exit_code == 0) {
        std::filesystem::copy_file(win32_test::helper_program(), program_);
    } else {
        program_ = dir_.path() / "missing" / core::path_from_utf8(name);
    }
    register_link_handlers();
    env_.emplace("ORLO_TEST_BROWSER", core::path_to_utf8(program_));
}

BrowserStandIn::~BrowserStandIn() {
    // Its folder goes with the test, which it cannot while the program still runs.
    (void)last_record(program_);
}

std::optional<std::string> BrowserStandIn::opened() const {
    const auto record = last_record(program_);
    if (!record) return std::nullopt;
    const auto arguments = win32_test::record_values(*record, "arg");
    return arguments.empty() ? std::string() : arguments.front();
}

std::optional<std::string> BrowserStandIn::argument_count() const {
    const auto record = last_record(program_);
    if (!record) return std::nullopt;
    return std::to_string(win32_test::record_values(*record, "arg").size());
}

}  // namespace service_test
