// The "CitizenFX.ini" edit on byte fixtures: encodings, marks, line endings, the Game section rules.
#include "fivem/ini.h"

#include <gtest/gtest.h>

#include "support.h"

namespace {

using fivem::GameKeyUpdates;
using fivem::make_game_key_updates;
using fivem_test::read_fixture;

// The updates most cases share: build 3095, channel "production" and pure level 1. Cases that need
// another channel or no build make their own.
GameKeyUpdates standard() {
    return make_game_key_updates(3095, "production", 1);
}

struct EditCase {
    // Stem of the fixture files: "empty" reads "empty.in.ini" and compares with "empty.out.ini".
    const char* name;
    GameKeyUpdates updates;
    const char*
        expected_error;  // nullptr: the output is the ".out.ini" fixture (the input when there is none)
};

// Compares whole files byte by byte, so a changed mark, line ending or blank outside the edited
// values fails as well as a wrong value.
TEST(CitizenFxIniEdit, FixturesGiveTheirExpectedBytes) {
    const EditCase cases[] = {
        {"utf8_bom_crlf", standard(), nullptr},
        {"lf_comments", make_game_key_updates(3095, "canary", 1), nullptr},
        {"lone_cr_no_game", standard(), nullptr},
        {"utf16le", standard(), nullptr},
        {"utf16be", standard(), nullptr},
        {"duplicate_keys", standard(), nullptr},
        {"no_build", make_game_key_updates(std::nullopt, "production", 1), nullptr},
        {"unchanged", standard(), nullptr},
        {"header_variants", standard(), nullptr},
        {"unended_game_line", standard(), nullptr},
        {"blanks_kept", standard(), nullptr},
        {"empty", standard(), nullptr},
        {"second_game", standard(),
         "CitizenFX.ini contains multiple Game sections; resolve them before playing"},
        {"utf32_mark", standard(), "Unsupported CitizenFX.ini encoding"},
        {"utf16_odd", standard(), "Invalid CitizenFX.ini encoding"},
        {"nul_unit", standard(), "Unsupported CitizenFX.ini encoding"},
        {"utf16_no_mark", standard(), "Unsupported CitizenFX.ini encoding"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = read_fixture(std::string(c.name) + ".in.ini");
        const auto output = fivem::edit_citizenfx_ini(input, c.updates);
        // Refused inputs have no output fixture, so the pass ends here before one would be read.
        if (c.expected_error != nullptr) {
            ASSERT_FALSE(output.has_value());
            EXPECT_EQ(output.error().message(), c.expected_error);
            continue;
        }
        ASSERT_TRUE(output.has_value()) << output.error().full_text();
        // The "unchanged" input already holds the wanted values. The edit must give back the same
        // bytes, so the input serves as its own expectation.
        const std::string expected =
            std::string(c.name) == "unchanged" ? input : read_fixture(std::string(c.name) + ".out.ini");
        EXPECT_EQ(*output, expected);
    }
}

// The default is the ending of the first line that has one, not the most frequent: "a\nb\r\n"
// gives "\n". Text without an ending, empty text included, falls back to "\r\n".
TEST(CitizenFxIniEdit, DefaultEndingIsTheFirstNonEmptyEnding) {
    const struct {
        const char* name;
        std::string bytes;
        std::u16string ending;
    } cases[] = {
        {"lf first", "a\nb\r\n", u"\n"}, {"lone cr first", "a\rb\n", u"\r"},
        {"cr lf", "a\r\nb\n", u"\r\n"},  {"no ending", "a", u"\r\n"},
        {"empty", "", u"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = fivem::parse_ini(c.bytes);
        ASSERT_TRUE(document.has_value());
        EXPECT_EQ(document->default_ending, c.ending);
    }
}

// The text splits into "a" with CR LF, "b" with CR, "c" with LF, an empty line with CR LF, and "d"
// with no ending. Each line keeps its own ending, which is what lets encode_ini rebuild the exact
// bytes of a mixed file.
TEST(CitizenFxIniEdit, LinesKeepTheirOwnEndingsAndRoundTrip) {
    const std::string bytes = "a\r\nb\rc\n\r\nd";
    const auto document = fivem::parse_ini(bytes);
    ASSERT_TRUE(document.has_value());
    ASSERT_EQ(document->lines.size(), 5u);
    EXPECT_EQ(document->lines[1].ending, u"\r");
    EXPECT_EQ(document->lines[3].content, u"");
    EXPECT_EQ(document->lines[4].ending, u"");
    EXPECT_EQ(fivem::encode_ini(*document), bytes);
}

// The limit is inclusive for input and is checked again on the result. Without the second check an
// edit could write a file that the next parse refuses.
TEST(CitizenFxIniEdit, OutputOverTheLimitIsRefused) {
    // The input fits exactly; the added Game section pushes the output over.
    const std::string input(fivem::max_ini_size, 'x');
    EXPECT_TRUE(fivem::parse_ini(input).has_value());
    const auto output = fivem::edit_citizenfx_ini(input, standard());
    ASSERT_FALSE(output.has_value());
    EXPECT_EQ(output.error().message(), "CitizenFX.ini is too large to edit safely");
}

// The line with KELVIN SIGN stays as it is. "purelevel" gets the value 2 and keeps its own
// spelling, and the missing UpdateChannel is appended. No build was given, so no SavedBuildNumber
// line appears.
TEST(CitizenFxIniEdit, KeysMatchAsciiCaseInsensitivelyOnly) {
    // In UTF-16 "PureLeve" + KELVIN SIGN has the length of "PureLevel" but is no match; "purelevel" is.
    const auto utf16le = [](std::u16string_view text) {
        // FF FE is the little-endian byte order mark; without a mark UTF-16 input is refused, as
        // the "utf16_no_mark" fixture shows.
        std::string bytes = "\xFF\xFE";
        for (const char16_t unit : text) {
            // Low byte first, then high byte: U+212A becomes 2A 21.
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        return bytes;
    };
    const auto output = fivem::edit_citizenfx_ini(utf16le(u"[Game]\r\nPureLeve\u212A=0\r\npurelevel=0\r\n"),
                                                  make_game_key_updates(std::nullopt, "production", 2));
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, utf16le(u"[Game]\r\nPureLeve\u212A=0\r\npurelevel=2\r\nUpdateChannel=production\r\n"));
}

// The flag selects big-endian order: 3A 26 read low byte first and 26 3A read high byte first both
// give U+263A. The explicit length 4 is needed because the bytes contain a zero, at which a plain
// literal would be cut.
TEST(CitizenFxIniEdit, Utf16UnitsDecodeInBothByteOrders) {
    EXPECT_EQ(fivem::decode_utf16_units(std::string("\x41\x00\x3A\x26", 4), false), u"A\u263A");
    EXPECT_EQ(fivem::decode_utf16_units(std::string("\x00\x41\x26\x3A", 4), true), u"A\u263A");
}

}  // namespace
