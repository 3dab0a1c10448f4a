// The installer stand-in on Windows: the Windows tests' helper program, which records its start
// beside itself, in the folder the updater downloaded it to. Bytes appended to a program are never
// run, so the padding follows it.
#include <chrono>

#include "installer_stand_in.h"
#include "test_support.h"
#include "win32/support.h"

namespace updater_test {

namespace {

std::optional<std::filesystem::path> find_record(const std::filesystem::path& temp) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(temp, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().extension() == ".record") return it->path();
    }
    return std::nullopt;
}

}  // namespace

std::string InstallerStandIn::bytes(std::size_t padding) const {
    std::string program = test_support::read_file(win32_test::helper_program());
    if (program.size() < padding) program.resize(padding, '\0');
    return program;
}

std::optional<std::vector<std::string>> InstallerStandIn::recorded_arguments() const {
    std::optional<std::filesystem::path> record;
    if (!test_support::wait_until([&] { return (record = find_record(temp)).has_value(); }, std::chrono::seconds(20)))
        return std::nullopt;
    const auto text = win32_test::wait_for_file(*record);
    if (!text) return std::nullopt;
    const auto arguments = win32_test::record_values(*text, "arg");
    std::vector<std::string> lines{std::to_string(arguments.size())};
    lines.insert(lines.end(), arguments.begin(), arguments.end());
    return lines;
}

bool InstallerStandIn::ran() const { return find_record(temp).has_value(); }

void InstallerStandIn::forget() const {
    while (const auto record = find_record(temp)) std::filesystem::remove(*record);
}

}  // namespace updater_test
