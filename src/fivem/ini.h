// The in-memory edit of FiveM's "CitizenFX.ini": the three launch keys of the [Game] section are set or
// removed while the encoding, byte-order mark, line endings, comments and every other line stay as they are.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace fivem {

inline constexpr std::size_t max_ini_size = 1'048'576;

// One of the three keys to set. A key without a value is removed from the Game section.
struct GameKeyUpdate {
    std::u16string key;
    std::optional<std::u16string> value;
    bool seen = false;
};

// Always three, in the order in which missing keys are appended.
using GameKeyUpdates = std::array<GameKeyUpdate, 3>;

// The values as they go into the file; `channel_value` is "production", "beta" or "canary".
GameKeyUpdates make_game_key_updates(std::optional<std::uint32_t> game_build, std::string_view channel_value,
                                     std::uint8_t pure_level);

enum class IniUnits { bytes, utf16_le, utf16_be };

struct IniEncoding {
    std::string mark;  // the byte-order mark exactly as found: empty, FF FE, FE FF or EF BB BF
    IniUnits units = IniUnits::bytes;
};

struct IniLine {
    std::u16string content;  // without line-break units
    std::u16string ending;   // empty, LF, CR or CR LF
};

struct IniDocument {
    IniEncoding encoding;
    std::vector<IniLine> lines;
    std::u16string default_ending;  // the first non-empty ending of the file as read, else CR LF
};

// `bytes` two at a time, low byte first unless `big_endian`; the count must be even.
std::u16string decode_utf16_units(std::string_view bytes, bool big_endian);

core::Result<IniDocument> parse_ini(std::string_view bytes);
std::string encode_ini(const IniDocument& document);

// Adds the keys that are set and were not seen, after giving an unended last line `default_ending`.
void append_missing_game_keys(std::vector<IniLine>& lines, GameKeyUpdates& updates,
                              const std::u16string& default_ending);

// The edit on a parsed document: a new line list with the Game section's keys set.
core::Result<std::vector<IniLine>> edit_game_section(const IniDocument& document, GameKeyUpdates updates);

// The whole edit from the file's bytes (empty for a file that does not exist) to the bytes to write.
core::Result<std::string> edit_citizenfx_ini(std::string_view bytes, const GameKeyUpdates& updates);

}  // namespace fivem
