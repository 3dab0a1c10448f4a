// What the updater suites share: a temporary folder, small file helpers and a valid Release.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "model/records.h"
#include "test_support.h"

namespace updater_test {

using test_support::TempDir;
using test_support::write_file;
inline std::optional<std::string> read_file(const std::filesystem::path& path) {
    return test_support::read_file_if_exists(path);
}

// A Release that passes every rule; cases change one field of it.
inline model::Release valid_release() {
    model::Release release;
    release.version = "0.3.0";
    release.filename = "orlo-launcher-0.3.0.exe";
    release.size = 1024;
    release.sha256 = std::string(64, 'a');
    release.channel = "stable";
    release.target = "windows-x64";
    return release;
}

}  // namespace updater_test
