// The CitizenFX.ini editor. The first bytes choose the launch settings, the rest is the file. Parsing
// then encoding gives the bytes back; an edit keeps the byte-order mark and the encoding, editing
// the result again changes nothing, and the result holds exactly one Game section in which each
// key is set to its value (or gone when it has none), read by a plain reading of the file's rules.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/unicode.h"
#include "fivem/ini.h"
#include "support.h"

namespace {

bool is_blank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// ASCII letters match in either case: "GAME" equals "game" because 'A' (65) plus 32 is 'a' (97). A
// unit above 127 makes the names differ, even when both sides hold the same one.
bool same_ascii_name(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] > 127 || b[i] > 127) return false;
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The section name of a header line, or none.
std::optional<std::u16string_view> header_name(std::u16string_view line) {
    const auto content = trimmed(line);
    if (content.empty() || content.front() != u'[') return std::nullopt;
    const std::size_t close = content.find(u']');
    if (close == std::u16string_view::npos) return std::nullopt;
    // The bracket at the front puts `close` at 1 or more, so the length cannot wrap. "[ Game ] x"
    // gives "Game", and "[]" gives an empty name, which still counts as a header.
    return trimmed(content.substr(1, close - 1));
}

// Both views point into the line that was read, so the document must outlive them.
struct KeyLine {
    std::u16string_view key;
    std::u16string_view value;
};

std::optional<KeyLine> key_line(std::u16string_view line) {
    const auto content = trimmed(line);
    if (content.empty() || content.front() == u'#' || content.front() == u';') return std::nullopt;
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) return std::nullopt;
    // The value starts after the blanks and ends before a ";" or "#", less the blanks in front of
    // it. In "A = beta ;x" the "=" is at 2, `start` becomes 4, and `end` goes from 9 back to 8,
    // which leaves "beta".
    std::size_t start = equals + 1;
    while (start < line.size() && is_blank(line[start])) ++start;
    std::size_t end = line.find_first_of(u";#", start);
    if (end == std::u16string_view::npos) end = line.size();
    while (end > start && is_blank(line[end - 1])) --end;
    return KeyLine{trimmed(line.substr(0, equals)), line.substr(start, end - start)};
}

void check_game_section(const fivem::IniDocument& document, const fivem::GameKeyUpdates& updates) {
    int game_sections = 0;
    bool in_game = false;
    // One counter for each update, indexed alike, so `updates` may hold at most three entries.
    std::array<int, 3> found{};
    for (const auto& line : document.lines) {
        // This tests that there is a header, not that its name has text: "[]" also ends the Game
        // section.
        if (const auto name = header_name(line.content)) {
            in_game = same_ascii_name(*name, u"game");
            game_sections += in_game ? 1 : 0;
            continue;
        }
        if (!in_game) continue;
        const auto key = key_line(line.content);
        if (!key) continue;
        for (std::size_t i = 0; i < updates.size(); ++i) {
            if (!same_ascii_name(key->key, updates[i].key)) continue;
            ++found[i];
            // A repeated key passes only if each of its lines holds the wanted value; a key
            // without a value fails at its first line.
            FUZZ_CHECK(updates[i].value && key->value == *updates[i].value, core::from_utf16(line.content));
        }
    }
    FUZZ_CHECK(game_sections == 1, std::to_string(game_sections));
    for (std::size_t i = 0; i < updates.size(); ++i) {
        FUZZ_CHECK(updates[i].value ? found[i] >= 1 : found[i] == 0, core::from_utf16(updates[i].key));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(fuzz::bytes_of(data, size));
    const std::uint8_t choice = input.byte();
    // The four bytes are taken only when bit 0 is set, so the file's text starts at byte 5 or at
    // byte 1. The remainder plus 1 keeps the build within 1 to 99999.
    const std::optional<std::uint32_t> build =
        (choice & 1) != 0 ? std::optional<std::uint32_t>(1 + input.u32() % 99999) : std::nullopt;
    constexpr std::string_view channels[] = {"production", "beta", "canary"};
    // A first byte of 11 sets a build, picks "canary" (5 % 3 = 2) and passes 1 as the last
    // argument.
    const auto updates = fivem::make_game_key_updates(build, channels[(choice >> 1) % 3], (choice >> 3) % 3);
    const std::string_view bytes = input.rest();

    const auto document = fivem::parse_ini(bytes);
    // Refusing the input is a valid outcome; the checks below apply only to files that parse.
    if (!document) return 0;
    FUZZ_CHECK(fivem::encode_ini(*document) == bytes, "parse and encode changed the bytes");

    const auto edited = fivem::edit_citizenfx_ini(bytes, updates);
    if (!edited) return 0;
    const auto reread = fivem::parse_ini(*edited);
    // The macro evaluates its detail only on failure, so `error()` is reached only when there is
    // no value.
    FUZZ_CHECK(reread.has_value(), reread.error().message());
    FUZZ_CHECK(reread->encoding.mark == document->encoding.mark && reread->encoding.units == document->encoding.units,
               "the encoding changed");
    check_game_section(*reread, updates);

    const auto twice = fivem::edit_citizenfx_ini(*edited, updates);
    FUZZ_CHECK(twice.has_value(), twice.error().message());
    FUZZ_CHECK(*twice == *edited, "a second edit changed the file again");
    return 0;
}
