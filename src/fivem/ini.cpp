// The in-memory edit of "CitizenFX.ini": decoding to 16-bit units, the line pass over the Game section,
// and encoding back in the form the file was found in.
#include "fivem/ini.h"

#include <algorithm>

namespace fivem {

namespace {

// Edits the launch keys of an INI file wholly in memory: edit_citizenfx_ini has parse_ini split
// the bytes into lines, edit_game_section build a new list of lines, and encode_ini turn that list
// back into bytes. Both byte files and UTF-16 files are held as 16-bit units, so the line logic
// exists once. Each line keeps its own ending and the document keeps its byte-order mark, which
// lets untouched lines come back byte for byte. The `seen` flags record which keys were met, and
// the missing ones are appended where the Game section ends.
constexpr char16_t lf = u'\n';
constexpr char16_t cr = u'\r';

// Widens each char as it is, so the text must be ASCII. The callers pass the channel name and
// decimal digits.
std::u16string ascii_units(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

bool is_blank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

std::u16string_view trim_blanks(std::u16string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

char16_t ascii_lower_unit(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
}

// ASCII case-insensitive; a unit above 127 never matches, not even itself.
bool units_iequal(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] > 127 || b[i] > 127) return false;
        if (ascii_lower_unit(a[i]) != ascii_lower_unit(b[i])) return false;
    }
    return true;
}

// The section name of a header line, or none when the line is no header.
std::optional<std::u16string_view> section_name(std::u16string_view content) {
    const std::u16string_view trimmed = trim_blanks(content);
    if (trimmed.empty() || trimmed.front() != u'[') return std::nullopt;
    // Text after the bracket is ignored, so "[ Game ] ; note" still gives "Game". A "[" with no
    // closing bracket is not a header.
    const auto close = trimmed.find(u']', 1);
    if (close == std::u16string_view::npos) return std::nullopt;
    return trim_blanks(trimmed.substr(1, close - 1));
}

// The offsets count from the start of the untrimmed line, and `key` is a view into that line, so
// neither may be used once the line's content changes.
struct KeyLine {
    std::u16string_view key;
    std::size_t value_start;
    std::size_t value_end;
    std::optional<std::size_t> comment_start;
};

std::optional<KeyLine> parse_key_line(std::u16string_view content) {
    const std::u16string_view trimmed = trim_blanks(content);
    if (trimmed.empty() || trimmed.front() == u'#' || trimmed.front() == u';') return std::nullopt;
    const auto equals = content.find(u'=');
    if (equals == std::u16string_view::npos) return std::nullopt;
    KeyLine line{trim_blanks(content.substr(0, equals)), equals + 1, content.size(), std::nullopt};
    while (line.value_start < content.size() && is_blank(content[line.value_start]))
        ++line.value_start;
    // The search starts at the value, so a ";" or "#" inside the key does not count. In "PureLevel
    // = 1 ; x" the value runs from 12 to 13 and the comment starts at 14.
    const auto comment = content.find_first_of(u";#", line.value_start);
    if (comment != std::u16string_view::npos) line.comment_start = comment;
    line.value_end = line.comment_start.value_or(content.size());
    // The lower bound keeps an empty value at zero length instead of running back over the "=".
    while (line.value_end > line.value_start && is_blank(content[line.value_end - 1]))
        --line.value_end;
    return line;
}

// Appends zero, one or two lines for one key line: none when the key is removed and had no
// comment, two when a new value displaces a comment.
void rewrite_key_line(std::vector<IniLine>& out, const IniLine& line, const KeyLine& key_line,
                      const std::optional<std::u16string>& value, const std::u16string& default_ending) {
    const std::u16string_view content = line.content;
    if (!value) {
        // Removing the key keeps a comment that stood behind it, as a line of its own.
        if (key_line.comment_start) {
            out.push_back({std::u16string(content.substr(*key_line.comment_start)), line.ending});
        }
        return;
    }
    if (!key_line.comment_start) {
        // Copies everything around the old value, so the key's spelling, the blanks after "=" and
        // trailing blanks stay as they were.
        std::u16string replaced(content.substr(0, key_line.value_start));
        replaced += *value;
        replaced += content.substr(key_line.value_end);
        out.push_back({std::move(replaced), line.ending});
        return;
    }
    // The value ends where its comment starts, so the comment moves to a line of its own before the key.
    std::u16string comment(content.substr(*key_line.comment_start));
    // A "#" comment gains a leading "; ": "PureLevel=1 # x" set to 2 becomes "; # x" followed by
    // "PureLevel=2". A ";" comment moves unchanged. The text is not empty, since it starts with
    // its marker.
    if (comment.front() == u'#') comment.insert(0, u"; ");
    // On an unended last line the comment still needs a line break, or the key would run into it.
    // The key line itself keeps the original ending, even an empty one.
    out.push_back({std::move(comment), line.ending.empty() ? default_ending : line.ending});
    std::u16string replaced(content.substr(0, key_line.value_start));
    replaced += *value;
    out.push_back({std::move(replaced), line.ending});
}

bool starts_with_bytes(std::string_view bytes, std::string_view prefix) {
    return bytes.starts_with(prefix);
}

}  // namespace

GameKeyUpdates make_game_key_updates(std::optional<std::uint32_t> game_build, std::string_view channel_value,
                                     std::uint8_t pure_level) {
    // The order matters: the build number is filled in below by index 0. It starts without a
    // value, so when no build is given the key is removed from the section. to_string prints
    // pure_level as a number although its type is a character type.
    GameKeyUpdates updates{
        GameKeyUpdate{u"SavedBuildNumber", std::nullopt, false},
        GameKeyUpdate{u"UpdateChannel", ascii_units(channel_value), false},
        GameKeyUpdate{u"PureLevel", ascii_units(std::to_string(pure_level)), false},
    };
    if (game_build) updates[0].value = ascii_units(std::to_string(*game_build));
    return updates;
}

std::u16string decode_utf16_units(std::string_view bytes, bool big_endian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // An odd last byte would be dropped here; parse_ini rejects such input before calling.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Without the unsigned cast, bytes from 0x80 up could be sign-extended and spoil the other
        // half of the unit.
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // 5B 00 gives 0x005B, "[", when read low byte first. Surrogates are kept as plain units,
        // paired or not.
        units.push_back(static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first));
    }
    return units;
}

core::Result<IniDocument> parse_ini(std::string_view bytes) {
    using namespace std::string_view_literals;
    IniDocument document;
    // The UTF-32 marks must be tested first, because FF FE 00 00 also begins with the UTF-16 mark
    // FF FE. The sv suffix keeps the zero bytes: without it the second prefix would be empty and
    // match any input.
    if (bytes.size() >= 4 &&
        (starts_with_bytes(bytes, "\xFF\xFE\x00\x00"sv) || starts_with_bytes(bytes, "\x00\x00\xFE\xFF"sv))) {
        return core::fail("Unsupported CitizenFX.ini encoding");
    }
    std::u16string units;
    if (starts_with_bytes(bytes, "\xFF\xFE"sv) || starts_with_bytes(bytes, "\xFE\xFF"sv)) {
        const bool big_endian = bytes[0] == '\xFE';
        document.encoding = {std::string(bytes.substr(0, 2)),
                             big_endian ? IniUnits::utf16_be : IniUnits::utf16_le};
        const std::string_view body = bytes.substr(2);
        // A trailing half unit could not be written back, so it is an error and is not silently
        // lost.
        if (body.size() % 2 != 0) return core::fail("Invalid CitizenFX.ini encoding");
        units = decode_utf16_units(body, big_endian);
    } else {
        const std::size_t mark = starts_with_bytes(bytes, "\xEF\xBB\xBF"sv) ? 3 : 0;
        document.encoding = {std::string(bytes.substr(0, mark)), IniUnits::bytes};
        // Byte form: no decoding, so UTF-8 (or anything else) passes through untouched.
        for (const char byte : bytes.substr(mark))
            units.push_back(static_cast<unsigned char>(byte));
    }
    // Also turns away UTF-16 text without a mark: read as bytes, its ASCII characters each bring a
    // zero.
    if (units.find(u'\0') != std::u16string::npos) return core::fail("Unsupported CitizenFX.ini encoding");

    std::size_t start = 0;
    // Empty input gives no lines, and a break at the very end does not add an empty line after it.
    // Only the last line can therefore lack an ending.
    while (start < units.size()) {
        const auto brk = units.find_first_of(u"\r\n", start);
        if (brk == std::u16string::npos) {
            document.lines.push_back({units.substr(start), {}});
            break;
        }
        // CR LF is taken as one ending. Counting it as two would add an empty line between each
        // pair of lines.
        const std::size_t length = units[brk] == cr && brk + 1 < units.size() && units[brk + 1] == lf ? 2 : 1;
        document.lines.push_back({units.substr(start, brk - start), units.substr(brk, length)});
        start = brk + length;
    }
    const auto ended = std::find_if(document.lines.begin(), document.lines.end(),
                                    [](const IniLine& line) { return !line.ending.empty(); });
    document.default_ending = ended != document.lines.end() ? ended->ending : std::u16string{cr, lf};
    return document;
}

// The inverse of parse_ini: a document left unchanged gives back the bytes it was read from, mark
// included.
std::string encode_ini(const IniDocument& document) {
    std::string out = document.encoding.mark;
    const auto put = [&](char16_t unit) {
        switch (document.encoding.units) {
            case IniUnits::bytes:
                // The mask loses nothing here: in byte form the parsed units are at most 255 and
                // the inserted text is ASCII.
                out.push_back(static_cast<char>(unit & 0xFF));
                break;
            case IniUnits::utf16_le:
                out.push_back(static_cast<char>(unit & 0xFF));
                out.push_back(static_cast<char>(unit >> 8));
                break;
            case IniUnits::utf16_be:
                out.push_back(static_cast<char>(unit >> 8));
                out.push_back(static_cast<char>(unit & 0xFF));
                break;
        }
    };
    for (const IniLine& line : document.lines) {
        for (const char16_t unit : line.content)
            put(unit);
        for (const char16_t unit : line.ending)
            put(unit);
    }
    return out;
}

void append_missing_game_keys(std::vector<IniLine>& lines, GameKeyUpdates& updates,
                              const std::u16string& default_ending) {
    for (GameKeyUpdate& update : updates) {
        if (!update.value || update.seen) continue;
        // Without this the new key would be joined to the text of the last line.
        if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = default_ending;
        lines.push_back({update.key + u"=" + *update.value, default_ending});
    }
}

// `updates` is taken by value, so marking keys as seen does not touch the caller's copy.
core::Result<std::vector<IniLine>> edit_game_section(const IniDocument& document, GameKeyUpdates updates) {
    std::vector<IniLine> out;
    // The extra four make room for a new header and three keys.
    out.reserve(document.lines.size() + 4);
    bool in_game = false;
    bool game_seen = false;
    for (const IniLine& line : document.lines) {
        if (const auto name = section_name(line.content)) {
            // Another header ends the Game section, so the missing keys go in before that header
            // is copied. A second Game header is an error, so they are appended at most once in a
            // finished result.
            if (in_game) append_missing_game_keys(out, updates, document.default_ending);
            if (units_iequal(*name, u"game")) {
                if (game_seen) {
                    return core::fail(
                        "CitizenFX.ini contains multiple Game sections; resolve them before playing");
                }
                game_seen = true;
                in_game = true;
            } else {
                in_game = false;
            }
            out.push_back(line);
            continue;
        }
        // Outside the Game section no line is parsed as a key, so keys of the same name elsewhere
        // stay untouched.
        const auto key_line = in_game ? parse_key_line(line.content) : std::nullopt;
        const auto update = !key_line
                                ? updates.end()
                                : std::find_if(updates.begin(), updates.end(), [&](const GameKeyUpdate& u) {
                                      return units_iequal(key_line->key, u.key);
                                  });
        if (update == updates.end()) {
            out.push_back(line);
            continue;
        }
        // The flag does not stop later matches: if a key stands twice in the section, both lines
        // are rewritten or removed.
        update->seen = true;
        rewrite_key_line(out, line, *key_line, update->value, document.default_ending);
    }
    // With no Game section, one is added at the end of the file. Empty input thus becomes "[Game]"
    // plus the keys that have a value, with CR LF endings.
    if (!game_seen) {
        if (!out.empty() && out.back().ending.empty()) out.back().ending = document.default_ending;
        out.push_back({u"[Game]", document.default_ending});
        append_missing_game_keys(out, updates, document.default_ending);
    } else if (in_game) {
        // The Game section was the last one, so no later header triggered the append.
        append_missing_game_keys(out, updates, document.default_ending);
    }
    return out;
}

core::Result<std::string> edit_citizenfx_ini(std::string_view bytes, const GameKeyUpdates& updates) {
    auto document = parse_ini(bytes);
    if (!document) return std::unexpected(document.error());
    auto lines = edit_game_section(*document, updates);
    if (!lines) return std::unexpected(lines.error());
    // Only the lines are replaced; the encoding read from the input stays in the document for
    // encode_ini.
    document->lines = std::move(*lines);
    std::string output = encode_ini(*document);
    // The limit counts encoded bytes, so UTF-16 text reaches it with half as many units. Exactly
    // max_ini_size still passes.
    if (output.size() > max_ini_size) return core::fail("CitizenFX.ini is too large to edit safely");
    return output;
}

}  // namespace fivem
