/*
 * Tests text helpers for UTF-8 and UTF-16 on damaged input as well as valid text. Validation says
 * whether bytes are well formed, while decoding puts U+FFFD in place of what is not and moves on,
 * so offset conversions still give an answer there. The long offset test uses decode_at as a plain
 * walk over characters and compares both conversions with the tables that walk builds.
 */
#include "core/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Unicode, TrimRemovesExactlyTheWhiteSpaceProperty) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"ascii spaces and tabs", " \t\n\v\f\rab c\r\n ", "ab c"},
        {"next line and no-break space", "\u0085\u00A0x\u00A0", "x"},
        {"ogham, en quad to hair space", "\u1680\u2000\u200Ax\u2005", "x"},
        {"line and paragraph separators", "\u2028x\u2029", "x"},
        {"narrow nbsp, math space, ideographic space", "\u202F\u205Fx\u3000", "x"},
        {"zero width space is not white space", "\u200Bx\u200B", "\u200Bx\u200B"},
        {"byte order mark is not white space", "\uFEFFx", "\uFEFFx"},
        {"mongolian vowel separator is not white space", "\u180Ex", "\u180Ex"},
        {"only white space", " \u3000 ", ""},
        {"empty", "", ""},
        {"inner white space stays", "a \u3000 b", "a \u3000 b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::trim(c.text), c.expected);
    }
}

TEST(Unicode, WhiteSpaceHasTwentyFiveCodePoints) {
    int count = 0;
    // Walks every value up to the last code point, so one extra or missing entry changes the sum.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) count += core::is_white_space(c) ? 1 : 0;
    EXPECT_EQ(count, 25);
}

TEST(Unicode, Utf8Validation) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    // ED A0 80 would decode to the surrogate D800, and F4 90 80 80 to 110000, one past the largest
    // scalar, which is accepted.
    const Case cases[] = {
        {"ascii", "hello", true},
        {"two three four byte forms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"largest scalar", "\xF4\x8F\xBF\xBF", true},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three byte", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lone continuation", "\x80", false},
        {"truncated at end", "a\xE2\x82", false},
        {"invalid lead", "\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::is_valid_utf8(c.bytes), c.valid);
    }
}

TEST(Unicode, LossyDecodingReplacesMaximalInvalidSubparts) {
    EXPECT_EQ(core::from_utf8_lossy("ok"), "ok");
    // "\xF0\x9F\x98" is one truncated sequence: one replacement, then the 'x'.
    EXPECT_EQ(core::from_utf8_lossy("\xF0\x9F\x98x"), "\uFFFDx");
    // C0 can start no valid sequence, so AF is not part of it and gets its own replacement.
    EXPECT_EQ(core::from_utf8_lossy("\xC0\xAF"), "\uFFFD\uFFFD");
    EXPECT_EQ(core::from_utf8_lossy("a\xFF" "b"), "a\uFFFDb");
}

TEST(Unicode, DecodingInvalidBytesNeverReadsPastTheEnd) {
    const std::string truncated = "a\xF0\x9F";  // a four-byte lead with only one continuation
    const core::Decoded d = core::decode_at(truncated, 1);
    EXPECT_EQ(d.scalar, U'\uFFFD');
    // A failed decode advances by one byte, unlike the lossy conversion, which replaces a
    // truncated sequence as one piece.
    EXPECT_EQ(d.length, 1u);
    // E2 80 begins the encoding of several white space characters, yet without a third byte it is
    // not trimmed.
    EXPECT_EQ(core::trim("\xE2\x80"), "\xE2\x80");
    // Offset 99 is clamped to the end; a, F0 and 9F count one unit each, giving 3.
    EXPECT_EQ(core::utf16_offset_from_utf8(truncated, 99), 3u);
}

TEST(Unicode, CountsScalarValuesNotBytes) {
    EXPECT_EQ(core::count_scalars(""), 0u);
    EXPECT_EQ(core::count_scalars("abc"), 3u);
    EXPECT_EQ(core::count_scalars("a\U0001F600b"), 3u);
    EXPECT_EQ(core::count_scalars("\u00E9\u4E2D"), 2u);
}

TEST(Unicode, OffsetConversionsFollowTheCharacterWalk) {
    const std::string text = "a\U0001F600b";  // bytes 1 + 4 + 1, UTF-16 units 1 + 2 + 1
    struct Case {
        std::size_t from;
        std::size_t expected;
    };
    // Byte 2 lies inside the emoji, which then counts whole: 1 + 2 = 3 units. Offsets past the end
    // give the total, 4.
    const Case to_utf16[] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {5, 3}, {6, 4}, {99, 4}};
    for (const auto& c : to_utf16) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(core::utf16_offset_from_utf8(text, c.from), c.expected);
    }
    // Unit 2 falls between the two surrogates and is moved to the emoji's end, byte 5.
    const Case to_utf8[] = {{0, 0}, {1, 1}, {2, 5}, {3, 5}, {4, 6}, {10, 6}};
    for (const auto& c : to_utf8) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(core::utf8_offset_from_utf16(text, c.from), c.expected);
    }
    EXPECT_EQ(core::utf16_offset_from_utf8("", 3), 0u);
    EXPECT_EQ(core::utf8_offset_from_utf16("", 3), 0u);
}

TEST(Unicode, OffsetConversionsAgreeWithTheCharacterWalkOverLongText) {
    // Runs of ASCII of every length up to 20 between wider characters and a byte that is not UTF-8,
    // so that the conversions' steps over whole runs of ASCII start and stop everywhere.
    std::string text;
    const char* wide[] = {"\u00E9", "\u4E2D", "\U0001F600", "\xFF"};
    for (int i = 0; i < 60; ++i) text += std::string(std::size_t(i % 21), 'a') + wide[i % 4];
    // Both tables have a slot for the end of the text. For the short text of the previous test
    // they would be 0 1 5 5 6 and 0 1 1 1 1 3 4.
    std::vector<std::size_t> byte_at_unit{0}, unit_at_byte(text.size() + 1);
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const core::Decoded d = core::decode_at(text, at);
        for (std::size_t k = 0; k < d.length; ++k) unit_at_byte[at + k] = units;
        units += d.scalar > 0xFFFF ? 2 : 1;
        at += d.length;
        unit_at_byte[at] = units;
        // The position between two surrogates maps to the character's end as well, hence a second
        // entry.
        if (d.scalar > 0xFFFF) byte_at_unit.push_back(at);
        byte_at_unit.push_back(at);
    }
    // The offsets beyond the size check that the result is clamped to the total.
    for (std::size_t b = 0; b <= text.size() + 3; ++b) {
        // A byte inside a character counts the whole character.
        std::size_t expected = b >= text.size() ? units : unit_at_byte[b];
        // The text starts with a lead byte, so the test for a continuation byte fails at b = 0 and
        // b - 1 is not evaluated there.
        if (b < text.size() && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80 && unit_at_byte[b] == unit_at_byte[b - 1]) {
            std::size_t end = b;
            while (end < text.size() && unit_at_byte[end] == unit_at_byte[b]) ++end;
            // The first byte after the character holds the count that includes it.
            expected = unit_at_byte[end];
        }
        ASSERT_EQ(core::utf16_offset_from_utf8(text, b), expected) << b;
    }
    for (std::size_t u = 0; u <= units + 3; ++u)
        ASSERT_EQ(core::utf8_offset_from_utf16(text, u), u < byte_at_unit.size() ? byte_at_unit[u] : text.size()) << u;
}

TEST(Unicode, Utf16RoundTripAndUnpairedSurrogates) {
    const std::string text = "a\u00E9\u4E2D\U0001F600";
    const std::u16string wide = core::to_utf16(text);
    EXPECT_EQ(wide, u"a\u00E9\u4E2D\U0001F600");
    EXPECT_EQ(core::from_utf16(wide), text);
    // D800 is followed by y instead of a low surrogate, and DC00 has no high one before it. The
    // array has no terminator, so its length is passed below.
    const char16_t unpaired[] = {u'x', 0xD800, u'y', 0xDC00};
    EXPECT_EQ(core::from_utf16(std::u16string_view(unpaired, 4)), "x\uFFFDy\uFFFD");
}

TEST(Unicode, AsciiOnlyCaseFolding) {
    // É keeps its case, since only A to Z are mapped.
    EXPECT_EQ(core::ascii_lowercase("HTTPS://Discord.GG/\u00C9"), "https://discord.gg/\u00C9");
    EXPECT_TRUE(core::ascii_iequals("Discord.COM", "discord.com"));
    EXPECT_FALSE(core::ascii_iequals("\u00C9", "\u00E9"));  // no Unicode folding
    EXPECT_TRUE(core::ascii_istarts_with("HTTPS://x", "https://"));
    // A text shorter than the prefix does not match.
    EXPECT_FALSE(core::ascii_istarts_with("http", "https://"));
}

}  // namespace
