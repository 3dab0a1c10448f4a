// Theme colour texts: what a colour field's text reads as, and the text a value is written as.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ui/color_text.h"

namespace ui::testing {
namespace {

// Checks both directions between a colour value and its text: which typed texts are read and which
// give the fallback, and how a value is written. The second test also parses each written text
// again, so the two functions must agree, even for values above six digits.
TEST(ParseHexColor, ReadsHexadecimalTextsAndFallsBackOnAnythingElse) {
    // Differs from every expected colour below, so a fallback cannot pass for a parsed value.
    constexpr std::uint32_t fallback = 0x123456;
    // Accepted are leading hashes, then at most one plus, then digits. The limit is the value, not
    // the length: fourteen digits with leading zeros fit, while 100000000 needs 33 bits and falls
    // back. F58 stays 0xF58 and is not widened as a short form.
    struct Case {
        const char* text;
        std::uint32_t expected;
    } cases[] = {
        {"#F58BC3", 0xF58BC3},
        {"F58BC3", 0xF58BC3},
        {"##F58BC3", 0xF58BC3},
        {"+F58BC3", 0xF58BC3},
        {"#+f58bc3", 0xF58BC3},
        {"f58BC3", 0xF58BC3},
        {"00000000F58BC3", 0xF58BC3},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"F58", 0xF58},
        {"FFF58BC3", 0xFFF58BC3},
        {"", fallback},
        {"###", fallback},
        {"+", fallback},
        {"-", fallback},
        {"##+", fallback},
        {"#-", fallback},
        {"-F58BC3", fallback},
        {"#-1", fallback},
        {"++F58BC3", fallback},
        {"+#F58BC3", fallback},
        {" F58BC3", fallback},
        {"F58BC3 ", fallback},
        {"GG0000", fallback},
        {"F58BC3!", fallback},
        {"100000000", fallback},
        {"F58BÇ3", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui::parse_hex_color(c.text, fallback), c.expected);
    }
}

TEST(HexColorText, SixUpperCaseDigitsOrMoreWithoutTheHash) {
    struct Case {
        std::uint32_t value;
        const char* text;
    } cases[] = {
        {0xF58BC3, "F58BC3"}, {0x000005, "000005"}, {0x0A0B0C, "0A0B0C"}, {0, "000000"},
        {0x1F58BC3, "1F58BC3"}, {0xFFFFFFFF, "FFFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui::hex_color_text(c.value), c.text);
        EXPECT_EQ(ui::parse_hex_color(ui::hex_color_text(c.value), 0x123456), c.value);
    }
    EXPECT_EQ(ui::color_digits("##F58BC3"), "F58BC3");
    // Only hashes at the very start are stripped, so the leading space protects the one behind it.
    EXPECT_EQ(ui::color_digits(" #F58BC3"), " #F58BC3");
}

}  // namespace
}  // namespace ui::testing
