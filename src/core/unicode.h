// Unicode helpers over UTF-8 text. Positions are byte offsets everywhere, except where the platform
// speaks UTF-16 code units (the IME and Win32), which is what the offset conversions are for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The White_Space property: 25 code points, not what isspace says.
bool is_white_space(char32_t c);

// `text` without White_Space characters at either end. The text must be valid UTF-8.
std::string_view trim(std::string_view text);

bool is_valid_utf8(std::string_view text);

// The number of Unicode scalar values in valid UTF-8 `text`.
std::size_t count_scalars(std::string_view text);

struct Decoded {
    char32_t scalar;
    std::size_t length;  // 1 to 4 bytes
};
// The scalar value that starts at byte `at` of valid UTF-8 `text`; `at` must be below the size.
// Bytes that do not start a valid sequence decode as U+FFFD of length 1.
Decoded decode_at(std::string_view text, std::size_t at);

void append_utf8(std::string& out, char32_t scalar);

// Decodes `bytes` as UTF-8, replacing every maximal invalid subsequence with U+FFFD.
std::string from_utf8_lossy(std::string_view bytes);

// Byte offset to UTF-16 offset: an offset inside a character counts that whole character, and an
// offset past the end gives the UTF-16 length of the text.
std::size_t utf16_offset_from_utf8(std::string_view text, std::size_t byte_offset);
// UTF-16 offset to byte offset: an offset between the two units of a surrogate pair gives the byte
// after that character, and an offset past the end gives the text's byte length.
std::size_t utf8_offset_from_utf16(std::string_view text, std::size_t utf16_offset);

std::u16string to_utf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string from_utf16(std::u16string_view text);

// Case folding of A–Z only, for the rules that compare ASCII-only.
char ascii_lower(char c);
std::string ascii_lowercase(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_istarts_with(std::string_view text, std::string_view prefix);

}  // namespace core
