// The data folder and "preferences.json": read once at start-up, rewritten whole after every change.
#include "model/preferences.h"

#include <optional>
#include <random>
#include <system_error>

#include "core/paths.h"
#include "core/unicode.h"
#include "platform/env.h"
#include "platform/fs.h"

namespace model {

namespace {

constexpr std::string_view preferences_file = "preferences.json";
// Far above what the launcher writes: a favourite is one short id per line.
constexpr std::size_t max_preferences_size = 1024 * 1024;

core::Error io_error(const std::error_code& code) {
    return core::Error(code.message() + " (os error " + std::to_string(code.value()) + ")");
}

// A name beside the target that no other save picks, so two launchers cannot write one temporary.
std::filesystem::path temporary_name() {
    std::random_device random;
    const std::uint64_t token = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    constexpr char digits[] = "0123456789abcdef";
    std::string name = std::string(preferences_file) + ".";
    for (int shift = 60; shift >= 0; shift -= 4) name += digits[(token >> shift) & 0xF];
    return core::path_from_utf8(name + ".tmp");
}

// Removes the temporary on every way out but the successful rename.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!kept_) (void)platform::remove_file(path_);
    }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

// The text of the file, read only when it is a plain file (a link to one is followed), and only up to
// `max_preferences_size`: a pipe there would block the start for ever, a device read without end.
core::Result<std::optional<std::string>> read_preferences_file(const std::filesystem::path& path) {
    auto text = platform::read_plain_file(path, max_preferences_size + 1, platform::Links::follow);
    if (!text) {
        if (text.error().kind == platform::ErrorKind::not_found) return std::optional<std::string>{};
        if (text.error().kind == platform::ErrorKind::invalid_input) {
            return core::fail("preferences.json is not a regular file");
        }
        return std::unexpected(text.error().error);
    }
    if (text->size() > max_preferences_size) return core::fail("preferences.json is too large");
    return std::optional<std::string>(std::move(*text));
}

}  // namespace

std::filesystem::path data_dir() {
    const std::optional<std::filesystem::path> base = platform::data_dir_base();
    return (base ? *base : std::filesystem::path("data")) / "OrloLauncher";
}

core::Result<Preferences> load_preferences() {
    const std::filesystem::path folder = data_dir();
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) return std::unexpected(io_error(code));

    auto text = read_preferences_file(folder / preferences_file);
    if (!text) return std::unexpected(text.error());
    if (!*text) return Preferences{};
    if (!core::is_valid_utf8(**text)) return core::fail("stream did not contain valid UTF-8");

    auto preferences = Preferences::from_json_text(**text);
    if (!preferences) return core::fail("Invalid preferences.json", preferences.error());
    return preferences;
}

core::Result<std::string> preferences_document(const Preferences& preferences) {
    return core::json::to_text(preferences.to_json_value(), 2);
}

core::Status save_preferences(const Preferences& preferences) {
    auto document = preferences_document(preferences);
    if (!document) return std::unexpected(document.error());

    // The bytes go to a temporary beside the file and replace it only once they are on disk, so a
    // crash or a full disk mid-write cannot cost the user their favourites and selection.
    const std::filesystem::path folder = data_dir();
    const std::filesystem::path temporary = folder / temporary_name();
    auto file = platform::create_new_file(temporary);
    if (!file) return std::unexpected(file.error().error);
    TemporaryFile guard(temporary);
    if (auto written = file->write_all(*document); !written) return std::unexpected(written.error().error);
    if (auto synced = file->sync(); !synced) return std::unexpected(synced.error().error);
    file->close();
    if (auto replaced = platform::replace_file(temporary, folder / preferences_file); !replaced) {
        return std::unexpected(replaced.error().error);
    }
    guard.keep();
    return {};
}

}  // namespace model
