// Isolating outside text and telling whether it draws anything.
#include "gui/text_isolation.h"

#include <unicode/uchar.h>

#include "core/unicode.h"

namespace gui {

namespace {

constexpr std::string_view first_strong_isolate = "\xE2\x81\xA8";     // U+2068
constexpr std::string_view pop_directional_isolate = "\xE2\x81\xA9";  // U+2069

bool is_direction_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// These are tested before is_control, which also matches most of them: in the other order a tab or
// LF would vanish and join the words beside it.
bool is_line_break(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029 || c == '\t';
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string isolate(std::string_view outside) {
    // `repaired` stays empty for valid input, which is then read in place; otherwise it owns the
    // bytes `text` views.
    const std::string repaired = core::is_valid_utf8(outside) ? std::string() : core::from_utf8_lossy(outside);
    const std::string_view text = repaired.empty() ? outside : std::string_view(repaired);
    if (text.empty()) return {};
    std::string out(first_strong_isolate);
    // Six bytes hold the two three-byte marks; no replacement is longer than its source.
    out.reserve(text.size() + 6);
    for (std::size_t at = 0; at < text.size();) {
        const core::Decoded d = core::decode_at(text, at);
        // CR LF is one break.
        const bool crlf = d.scalar == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
        if (is_line_break(d.scalar)) out.push_back(' ');
        else if (!is_control(d.scalar) && !is_direction_control(d.scalar)) out.append(text.substr(at, d.length));
        // For "a\r\nb" the CR has written the space, so stepping two bytes skips the LF and gives
        // "a b".
        at += d.length + (crlf ? 1 : 0);
    }
    // Any U+2069 in the text was dropped, so only this one closes the isolate. Text whose
    // characters were all dropped still returns both marks.
    out.append(pop_directional_isolate);
    return out;
}

bool has_visible_character(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const core::Decoded d = core::decode_at(text, at);
        at += d.length;
        const auto c = UChar32(d.scalar);
        // The general category alone would pass these: U+2800 is a symbol and the Hangul fillers
        // are letters.
        if (c == 0x2800 || u_isUWhiteSpace(c) || u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) continue;
        switch (u_charType(c)) {
            case U_CONTROL_CHAR:
            case U_FORMAT_CHAR:
            case U_SURROGATE:
            case U_PRIVATE_USE_CHAR:
            case U_UNASSIGNED:
            case U_LINE_SEPARATOR:
            case U_PARAGRAPH_SEPARATOR:
            case U_SPACE_SEPARATOR: continue;
            default: return true;
        }
    }
    return false;
}

}  // namespace gui
