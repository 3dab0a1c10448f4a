// Unicode helpers: White_Space trimming, UTF-8 validation and decoding, UTF-16 conversions.
#include "core/unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace core {

// UTF-8 is read here through one checker: valid_sequence_length decides how many bytes at a
// position form a character, and is_valid_utf8, from_utf8_lossy and decode_at build on it.
// Trimming, the offset conversions and to_utf16 then walk the text with decode_at, moving on by
// the length it returns. In the other direction from_utf16 joins surrogate pairs and hands each
// scalar value to append_utf8. The ASCII case helpers stand apart and work on single bytes. No
// state is kept between calls.
bool is_white_space(char32_t c) {
    switch (c) {
        case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
        case 0x0020: case 0x0085: case 0x00A0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// The length of the valid sequence starting at `at`, or 0 when the bytes there are not one.
// Follows the well-formed table of Unicode §3.9 (no overlongs, no surrogates, nothing past U+10FFFF).
std::size_t valid_sequence_length(std::string_view text, std::size_t at, std::size_t* maximal_invalid) {
    // char may be signed, so without the cast a byte such as 0xE2 would be negative and fail the
    // range tests below.
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t need = 0;
    // lo and hi bound the second byte only; later bytes may take the full 0x80 to 0xBF.
    std::uint8_t lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which have a
    // one-byte form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        // After 0xE0 a second byte below 0xA0 would encode a value under 0x800, an overlong form;
        // after 0xED one above 0x9F would land in the surrogates.
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        // The same narrowing for four bytes: 0xF0 needs 0x90 or more to reach U+10000, and 0xF4
        // stops at 0x8F, which ends at U+10FFFF.
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        if (maximal_invalid) *maximal_invalid = 1;
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        const std::size_t i = at + k;
        const bool ok = i < text.size() && (k == 1 ? (byte(i) >= lo && byte(i) <= hi)
                                                    : (byte(i) >= 0x80 && byte(i) <= 0xBF));
        if (!ok) {
            // k counts the lead plus the continuation bytes already accepted, so E2 82 41 reports
            // 2 and the 41 is read afresh. A sequence cut off by the end of the text is reported
            // the same way.
            if (maximal_invalid) *maximal_invalid = k;
            return 0;
        }
    }
    return need + 1;
}

}  // namespace

// Empty text is valid. A nonzero length lies wholly inside the text, so `at` ends exactly at the
// size.
bool is_valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = valid_sequence_length(text, at, nullptr);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

Decoded decode_at(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) -> char32_t { return static_cast<std::uint8_t>(text[i]); };
    const char32_t lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    // Text that breaks the valid-UTF-8 contract must still never be read past its end.
    if (valid_sequence_length(text, at, nullptr) == 0) return {0xFFFD, 1};
    if (lead < 0xE0) return {((lead & 0x1F) << 6) | (byte(at + 1) & 0x3F), 2};
    // The check above has confirmed that the following bytes exist. E2 82 AC gives 0x2000 | 0x80 |
    // 0x2C = U+20AC.
    if (lead < 0xF0) return {((lead & 0x0F) << 12) | ((byte(at + 1) & 0x3F) << 6) | (byte(at + 2) & 0x3F), 3};
    return {((lead & 0x07) << 18) | ((byte(at + 1) & 0x3F) << 12) | ((byte(at + 2) & 0x3F) << 6) |
                (byte(at + 3) & 0x3F),
            4};
}

std::size_t count_scalars(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Bytes of the form 10xxxxxx continue a character, so counting the others counts the
        // characters without decoding them.
        if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

// The result is a view into the caller's buffer, so it lasts only as long as that buffer. Text
// made up wholly of white space gives an empty view.
std::string_view trim(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const Decoded d = decode_at(text, start);
        if (!is_white_space(d.scalar)) break;
        start += d.length;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Walks back from the last byte to the lead byte of its character: for a trailing U+3000
        // (E3 80 80) it steps from the final 80 to E3. Stopping at `start` keeps it within what
        // the first loop left.
        std::size_t begin = end - 1;
        while (begin > start && (static_cast<std::uint8_t>(text[begin]) & 0xC0) == 0x80) --begin;
        if (!is_white_space(decode_at(text, begin).scalar)) break;
        end = begin;
    }
    return text.substr(start, end - start);
}

// Picks the shortest form by range: U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
// Surrogates are not screened here, so the caller must replace them first, as from_utf16 does.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string from_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t invalid = 0;
        const std::size_t length = valid_sequence_length(bytes, at, &invalid);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // On failure `invalid` is at least 1, so the loop moves forward on any input.
            at += invalid;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

namespace {

// How many of the bytes from `at` up to `limit` are ASCII in a row, read eight at a time: in ASCII a
// byte is one character and one UTF-16 unit, so the offset conversions step over such a run at once.
std::size_t ascii_run(std::string_view text, std::size_t at, std::size_t limit) {
    // The result is a multiple of eight. Zero means only that no full ASCII block starts here, so
    // callers must then decode one character themselves. `limit` must not exceed the text's size.
    std::size_t n = at;
    while (n + 8 <= limit) {
        std::uint64_t word;
        // memcpy allows the read at any alignment. The mask tests the top bit of all eight bytes,
        // so byte order does not matter.
        std::memcpy(&word, text.data() + n, sizeof word);
        if (word & 0x8080808080808080ull) break;
        n += 8;
    }
    return n - at;
}

}  // namespace

std::size_t utf16_offset_from_utf8(std::string_view text, std::size_t byte_offset) {
    // Clamping keeps the eight-byte reads inside the text and stops a run from passing the
    // requested offset.
    const std::size_t limit = std::min(byte_offset, text.size());
    std::size_t bytes = 0, units = 0;
    while (bytes < text.size() && bytes < byte_offset) {
        const std::size_t run = ascii_run(text, bytes, limit);
        bytes += run;
        units += run;
        // Goes back to the loop condition first, because the run may have ended at the end of the
        // text, where decode_at must not be called.
        if (run > 0) continue;
        const Decoded d = decode_at(text, bytes);
        bytes += d.length;
        units += d.scalar > 0xFFFF ? 2 : 1;
    }
    return units;
}

std::size_t utf8_offset_from_utf16(std::string_view text, std::size_t utf16_offset) {
    std::size_t bytes = 0, units = 0;
    while (bytes < text.size() && units < utf16_offset) {
        // In ASCII one unit is one byte, so a run may cover no more bytes than there are units
        // still to go.
        const std::size_t room = std::min(utf16_offset - units, text.size() - bytes);
        const std::size_t run = ascii_run(text, bytes, bytes + room);
        bytes += run;
        units += run;
        if (run > 0) continue;
        const Decoded d = decode_at(text, bytes);
        bytes += d.length;
        // For "a" followed by U+1F600, offset 2 falls inside the pair: units go from 1 to 3, bytes
        // from 1 to 5, and the result is 5.
        units += d.scalar > 0xFFFF ? 2 : 1;
    }
    return bytes;
}

std::u16string to_utf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no character takes more UTF-16 units than UTF-8 bytes.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decode_at(text, at);
        at += d.length;
        if (d.scalar > 0xFFFF) {
            // U+1F600 leaves v = 0xF600; its upper ten bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            const char32_t v = d.scalar - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(d.scalar);
        }
    }
    return out;
}

std::string from_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // A high surrogate counts as a pair only when a low one follows directly; the length test
        // comes first so that text[i + 1] exists.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // Skips the low half, which would otherwise be seen again as unpaired.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8(out, 0xFFFD);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

// Bytes outside A to Z come back unchanged, whatever the locale, so multi-byte UTF-8 characters
// survive lowercasing.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    // Equal sizes keep b[i] in range below. Non-ASCII bytes must match exactly.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

bool ascii_istarts_with(std::string_view text, std::string_view prefix) {
    // An empty prefix matches any text.
    return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}

}  // namespace core
