// Temporary folders and exact-byte file helpers for the test suites.
#include "test_support.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/env.h"

namespace test_support {

// Gives the suites private folders, exact file access, environment changes that undo themselves
// and polling with a time limit. Setup that fails throws, while the destructors go on past errors
// so that cleaning up does not hide a test's own result. The throwing read is built on the
// optional one, and waiting for a file is the general wait with an existence check.
TempDir::TempDir(std::string_view prefix) {
    const auto base = std::filesystem::temp_directory_path();
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / (std::string(prefix) + "-" + std::to_string(entropy()));
        std::error_code error;
        // An existing folder of that name makes this return false, so a folder of another run is
        // never taken over; the loop then draws a new number.
        if (std::filesystem::create_directory(candidate, error)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            // Resolving needs the folder to exist, so it comes after the creation.
            path_ = std::filesystem::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Read-only folders inside would stop the removal.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Changing permissions follows links, so without this test a link could alter a file
        // outside the folder. A folder gets its rights before the iterator advances, which is when
        // its contents are opened.
        if (!it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed through the write, so one check covers both.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::optional<std::string> read_file_if_exists(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string read_file(const std::filesystem::path& path) {
    auto bytes = read_file_if_exists(path);
    if (!bytes) throw std::runtime_error("cannot read " + path.string());
    return std::move(*bytes);
}

// The old value is looked up through name_, not through the moved-from parameter; this relies on
// name_ being declared before old_ in the class.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(platform::env_var(name_)) {
    if (!platform::set_env_var(name_, value)) throw std::runtime_error("cannot set " + name_);
}

ScopedEnv::~ScopedEnv() { platform::set_env_var(name_, old_); }

std::optional<std::string> links_unavailable() {
    TempDir dir("orlo-links");
    std::error_code error;
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "link", error);
    // A reported success is not enough: the link must also be there afterwards, otherwise the
    // answer becomes "not supported".
    if (!error && !std::filesystem::is_symlink(dir.path() / "link", error)) error = std::make_error_code(std::errc::not_supported);
    if (!error) return std::nullopt;
    return "links cannot be made here: " + error.message();
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit, std::chrono::milliseconds step) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The condition is asked before the clock, so a limit of 0 still asks once, and work that
        // finishes during the last sleep still counts.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds limit) {
    return wait_until(
        [&] {
            std::error_code ignored;
            return std::filesystem::exists(path, ignored);
        },
        limit, std::chrono::milliseconds(5));
}

}  // namespace test_support
