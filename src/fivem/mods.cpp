// The mod archive scan: a bounded listing of "mods" with a 16-byte header check per "rpf" archive.
#include "fivem/mods.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "core/paths.h"
#include "core/unicode.h"
#include "fivem/install.h"
#include "fivem/little_endian.h"
#include "platform/fs.h"

namespace fivem {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

RpfCheck check_rpf_archive(const std::filesystem::path& path) {
    auto file = open_without_links(path, platform::OpenAs::file);
    if (!file) return RpfCheck::not_an_archive;
    const auto info = file->info();
    if (!info) return RpfCheck::not_an_archive;
    std::array<char, 4> magic{};
    const auto magic_read = file->read_full(magic.data(), magic.size());
    if (!magic_read || *magic_read != magic.size() || std::memcmp(magic.data(), "\x37\x46\x50\x52", 4) != 0) {
        return RpfCheck::not_an_archive;
    }
    std::array<char, 12> header{};
    const auto header_read = file->read_full(header.data(), header.size());
    if (!header_read) return RpfCheck::not_an_archive;
    if (*header_read != header.size()) return RpfCheck::damaged;
    const std::uint64_t entries = read_u32_le(header.data(), 0);
    const std::uint64_t names_length = read_u32_le(header.data(), 4);
    if (entries == 0) return RpfCheck::damaged;
    // Both counts are 32-bit, so the sum fits in 64 bits.
    if (info->size < 16 + 16 * entries + names_length) return RpfCheck::damaged;
    return RpfCheck::fine;
}

char32_t sanitize_display_text(char32_t c) {
    const bool hidden =
        c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    return hidden ? U'\uFFFD' : c;
}

std::string sanitize_and_truncate(std::string_view text, std::size_t max_count) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t count = 0; count < max_count && at < text.size(); ++count) {
        const core::Decoded decoded = core::decode_at(text, at);
        core::append_utf8(out, sanitize_display_text(decoded.scalar));
        at += decoded.length;
    }
    return out;
}

bool is_network_path(std::string_view path) {
    if (path.size() >= 8 && path.substr(0, 4) == "\\\\?\\" && core::ascii_iequals(path.substr(4, 3), "UNC") &&
        path[7] == '\\') {
        return true;
    }
    if (path.size() < 3 || !is_separator(path[0]) || !is_separator(path[1])) return false;
    // "\\?\C:\..." and "\\.\device" are local verbatim and device paths.
    const bool verbatim_or_device =
        (path[2] == '?' || path[2] == '.') && (path.size() == 3 || is_separator(path[3]));
    return !verbatim_or_device && !is_separator(path[2]);
}

std::optional<std::string> scan_mods(const std::filesystem::path& app_dir,
                                     std::chrono::steady_clock::duration time_limit) {
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    const std::filesystem::path folder = app_dir / "mods";
    if (is_network_path(core::path_to_utf8(folder))) return std::nullopt;
    // Held open during the scan, so the folder cannot be swapped for a link halfway where the system
    // prevents that.
    const auto held = open_without_links(folder, platform::OpenAs::directory);
    if (!held) return std::nullopt;
    auto listing = platform::DirectoryListing::open(folder);
    if (!listing) return std::nullopt;

    for (std::size_t taken = 0; taken < max_mod_entries; ++taken) {
        auto entry = listing->next();
        if (!entry) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        if (!*entry) continue;
        const std::filesystem::path& name = (*entry)->name;
        // The text after the last "." of the whole name, so ".rpf" counts too (extension() would call
        // it a name without extension).
        const std::string text = core::path_to_utf8(name);
        const auto dot = text.rfind('.');
        if (dot == std::string::npos || !core::ascii_iequals(std::string_view(text).substr(dot + 1), "rpf"))
            continue;
        if (check_rpf_archive(folder / name) == RpfCheck::damaged) {
            return sanitize_and_truncate(core::from_utf8_lossy(core::path_to_utf8(name)),
                                         max_mod_name_length);
        }
    }
    return std::nullopt;
}

}  // namespace fivem
