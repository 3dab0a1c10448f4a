// What the service suites share: a temporary folder and a stand-in for the desktop's URL opener.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace service_test {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orlo-service-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Points ORLO_BROWSER_OPENER at a script that writes the URL it was given to a file and exits with
// `exit_code`, and puts the variable back afterwards.
class BrowserStandIn {
public:
    explicit BrowserStandIn(int exit_code = 0) {
        const auto script = dir_.path() / "opener";
        {
            std::ofstream out(script);
            out << "#!/bin/sh\nprintf '%s' \"$1\" > '" << log().string() << "'\nprintf '%s' \"$#\" > '"
                << (dir_.path() / "count").string() << "'\nexit " << exit_code << "\n";
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        if (const char* old = getenv("ORLO_BROWSER_OPENER")) previous_ = old;
        setenv("ORLO_BROWSER_OPENER", script.c_str(), 1);
    }
    ~BrowserStandIn() {
        if (previous_) {
            setenv("ORLO_BROWSER_OPENER", previous_->c_str(), 1);
        } else {
            unsetenv("ORLO_BROWSER_OPENER");
        }
    }
    BrowserStandIn(const BrowserStandIn&) = delete;
    BrowserStandIn& operator=(const BrowserStandIn&) = delete;

    // The URL the opener received, or none when it never ran.
    std::optional<std::string> opened() const { return read(log()); }
    // How many arguments the opener received after its own name.
    std::optional<std::string> argument_count() const { return read(dir_.path() / "count"); }

private:
    std::filesystem::path log() const { return dir_.path() / "opened"; }
    static std::optional<std::string> read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempDir dir_;
    std::optional<std::string> previous_;
};

}  // namespace service_test
