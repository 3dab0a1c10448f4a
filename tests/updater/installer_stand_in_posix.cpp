// The installer stand-in on POSIX: a shell script that writes its record into the test's own folder.
#include <chrono>
#include <thread>

#include "installer_stand_in.h"
#include "test_support.h"

namespace updater_test {

namespace {

std::filesystem::path record_of(const InstallerStandIn& stand_in) { return stand_in.home / "arguments"; }

}  // namespace

// The record is written to a ".part" file and then renamed with mv, so a reader polling for the
// final name finds a complete record or none. The first line is the argument count, then one line
// per argument.
std::string InstallerStandIn::bytes(std::size_t padding) const {
    const std::string record = record_of(*this).string();
    std::string script = "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                         record + ".part' && mv '" + record + ".part' '" + record + "'\nexit 0\n";
    // Here `padding` is the least total size, not an amount added: whole comment lines are
    // appended until it is reached, so the result can run a little over. They follow `exit 0`.
    for (std::size_t i = 0; script.size() < padding; ++i) script += "# line " + std::to_string(i) + "\n";
    return script;
}

std::optional<std::vector<std::string>> InstallerStandIn::recorded_arguments() const {
    if (!test_support::wait_for_file(record_of(*this), std::chrono::seconds(20))) return std::nullopt;
    std::vector<std::string> lines;
    const std::string text = test_support::read_file_if_exists(record_of(*this)).value_or("");
    // Every line of the record ends in a newline, which `end + 1` relies on. An empty argument is
    // kept as an empty line.
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool InstallerStandIn::ran() const { return std::filesystem::exists(record_of(*this)); }

void InstallerStandIn::forget() const { std::filesystem::remove(record_of(*this)); }

}  // namespace updater_test
