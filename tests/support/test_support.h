// What every suite that touches the file system shares: a private temporary folder that cleans up
// after itself, and whole-file reads and writes with exact bytes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

// A fresh folder below the system's temporary folder, removed with everything in it (read-only
// entries included). Its path is canonical, so tests can compare it with resolved paths.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "orlo-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes `bytes` to `path` exactly, creating missing parent folders; throws when it cannot.
void write_file(const std::filesystem::path& path, std::string_view bytes);
// The file's bytes; throws when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// The file's bytes, or none when it cannot be read.
std::optional<std::string> read_file_if_exists(const std::filesystem::path& path);

// Sets an environment variable (or removes it, for none) for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Why links cannot be made here, or none when std::filesystem makes them. Windows builds cannot (the
// mingw standard library does not implement creating them; Wine's CreateSymbolicLinkW reports success
// and makes nothing), so the tests that plant links run on POSIX only.
std::optional<std::string> links_unavailable();

// Asks `done` until it holds, waiting `step` between two asks, for at most `limit` of real time; true
// when it held. For work on real threads and processes; timed rules run on a manual clock instead.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30),
                std::chrono::milliseconds step = std::chrono::milliseconds(2));

// Waits up to `limit` for `path` to appear, looking every few milliseconds.
bool wait_for_file(const std::filesystem::path& path,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace test_support
