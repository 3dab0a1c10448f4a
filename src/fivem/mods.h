// The time-boxed look through FiveM's "mods" folder for a damaged "rpf" archive, and the display rule
// for the archive's name.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fivem {

inline constexpr std::size_t max_mod_entries = 512;
inline constexpr std::size_t max_mod_name_length = 100;

enum class RpfCheck { not_an_archive, fine, damaged };

// Reads at most the 16 header bytes of the file; any failure before the magic was seen is
// `not_an_archive`.
RpfCheck check_rpf_archive(const std::filesystem::path& path);

// Control and bidirectional-override characters become U+FFFD.
char32_t sanitize_display_text(char32_t c);
// The first `max_count` Unicode scalar values of UTF-8 `text`, each through `sanitize_display_text`.
std::string sanitize_and_truncate(std::string_view text, std::size_t max_count);

// Whether the path text names a network location ("\\server\share" or "\\?\UNC\server\share").
bool is_network_path(std::string_view path);

// The display name of the first damaged archive among the first 512 entries of `app_dir`/mods,
// looking no longer than `time_limit`. Never fails: every problem means "nothing found".
std::optional<std::string> scan_mods(
    const std::filesystem::path& app_dir,
    std::chrono::steady_clock::duration time_limit = std::chrono::seconds(1));

}  // namespace fivem
