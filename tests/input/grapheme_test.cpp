// Grapheme cluster boundaries: Unicode's own test cases, the Indic conjunct rule, and the caret steps
// previous_boundary / next_boundary take over them.
#include "input/grapheme.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "core/unicode.h"

namespace {

struct Segmented {
    std::string text;
    std::vector<std::size_t> breaks;  // byte offsets of the interior breaks
};

// Reads one line of Unicode's test notation: "÷ 0915 × 094D × 0924 ÷".
Segmented parse_case(const std::string& line) {
    Segmented out;
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word;
    bool pending_break = false;
    while (words >> word) {
        if (word == "÷") {
            pending_break = true;
        } else if (word == "×") {
            pending_break = false;
        } else {
            if (pending_break && !out.text.empty()) out.breaks.push_back(out.text.size());
            pending_break = false;
            core::append_utf8(out.text, static_cast<char32_t>(std::stoul(word, nullptr, 16)));
        }
    }
    return out;
}

std::vector<std::size_t> interior_breaks(const std::string& text) {
    std::vector<std::size_t> breaks;
    for (std::size_t at = 0; at < text.size();) {
        at = input::cluster_end(text, at);
        if (at < text.size()) breaks.push_back(at);
    }
    return breaks;
}

TEST(Grapheme, MatchesUnicodeGraphemeBreakTest) {
    // None of these cases holds a conjunct consonant, so rule GB9c, added after this file's version,
    // changes none of them; the conjunct cases follow below.
    std::ifstream file(ORLO_GRAPHEME_BREAK_TEST);
    ASSERT_TRUE(file) << "missing " << ORLO_GRAPHEME_BREAK_TEST << " (Debian package unicode-data)";
    std::string line;
    int cases = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        const Segmented expected = parse_case(line);
        SCOPED_TRACE(line);
        EXPECT_EQ(interior_breaks(expected.text), expected.breaks);
        ++cases;
    }
    EXPECT_GT(cases, 500);
}

TEST(Grapheme, IndicConjunctsJoinAcrossTheLinker) {
    const char* cases[] = {
        "÷ 0915 ÷ 0924 ÷",
        "÷ 0915 × 094D × 0924 ÷",
        "÷ 0915 × 094D × 0937 ÷",                // क्ष
        "÷ 0915 × 094D × 094D × 0924 ÷",
        "÷ 0915 × 094D × 200D × 0924 ÷",
        "÷ 0915 × 093C × 200D × 094D × 0924 ÷",  // nukta and ZWJ before the virama
        "÷ 0915 × 093C × 094D × 200D × 0924 ÷",
        "÷ 0915 × 094D × 0924 × 094D × 092F ÷",  // two conjuncts in a row
        "÷ 0915 × 094D ÷ 0061 ÷",
        "÷ 0061 × 094D ÷ 0924 ÷",
        "÷ 003F × 094D ÷ 0924 ÷",
        "÷ 0915 × 094D × 200C ÷ 0924 ÷",         // ZWNJ asks for no conjunct
        "÷ 0915 × 0941 × 094D ÷ 0924 ÷",         // a vowel sign ends the consonant cluster
        "÷ 0995 × 09CD × 09B7 ÷",                // Bengali
        "÷ 0D15 × 0D4D × 0D37 ÷",                // Malayalam
        "÷ 0B95 × 0BCD ÷ 0BB7 ÷",                // Tamil forms no such clusters
    };
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        const Segmented expected = parse_case(line);
        EXPECT_EQ(interior_breaks(expected.text), expected.breaks);
    }
}

TEST(Grapheme, CaretStepsCoverWholeClusters) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t offset;
        std::size_t previous;
        std::size_t next;
    };
    const Case cases[] = {
        {"combining acute, from the start", "e\u0301", 0, 0, 3},
        {"combining acute, from the end", "e\u0301", 3, 0, 3},
        {"inside the combining mark", "e\u0301x", 2, 0, 3},
        {"flag of two regional indicators", "a\U0001F1EF\U0001F1F5b", 1, 0, 9},
        {"three regional indicators pair from the left", "\U0001F1EF\U0001F1F5\U0001F1FA", 8, 0, 12},
        {"ZWJ family", "\U0001F468\u200D\U0001F469\u200D\U0001F467!", 0, 0, 18},
        {"ZWJ family, previous", "\U0001F468\u200D\U0001F469\u200D\U0001F467!", 18, 0, 19},
        {"CR LF", "a\r\nb", 1, 0, 3},
        {"CR LF from its end", "a\r\nb", 3, 1, 4},
        {"Devanagari conjunct", "\u0915\u094D\u0937x", 0, 0, 9},
        {"Hangul syllable of jamo", "\u1100\u1161\u11A8.", 9, 0, 10},
        {"spacing mark stays", "\u0915\u093F.", 0, 0, 6},
        {"prepend joins forward", "\u0600a.", 0, 0, 3},
        {"end of text", "abc", 3, 2, 3},
        {"past the end", "abc", 10, 2, 3},
        {"start of text", "abc", 0, 0, 1},
        {"empty text", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(input::previous_boundary(c.text, c.offset), c.previous);
        EXPECT_EQ(input::next_boundary(c.text, c.offset), c.next);
    }
}

// The caret steps by their definition: the text segmented from its start.
std::vector<std::size_t> cluster_starts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); at = input::cluster_end(text, at)) starts.push_back(at);
    return starts;
}

TEST(Grapheme, CaretStepsAgreeWithSegmentingFromTheStart) {
    // A step segments only from a boundary near the caret; the clusters it finds must be those of
    // the whole text: every test line of Unicode's file, behind prefixes whose context the rules that
    // look back (regional indicator pairs, emoji ZWJ sequences, conjuncts) could carry across.
    std::vector<std::string> texts;
    std::ifstream file(ORLO_GRAPHEME_BREAK_TEST);
    ASSERT_TRUE(file);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line[0] != '#') texts.push_back(parse_case(line).text);
    }
    const std::vector<std::string> prefixes = {"", "a", "\U0001F1EF", "\U0001F1EF\U0001F1F5\U0001F1FA",
                                               "\U0001F468\u200D", "\u0915\u094D", "\r", "\u0600"};
    int checked = 0;
    for (const std::string& prefix : prefixes) {
        for (const std::string& body : texts) {
            const std::string text = prefix + body;
            const std::vector<std::size_t> starts = cluster_starts(text);
            for (std::size_t offset = 0; offset <= text.size() + 1; ++offset) {
                std::size_t previous = 0, next = text.size();
                for (std::size_t s : starts) {
                    if (s < offset) previous = s;
                    if (s > offset && next == text.size()) next = s;
                }
                ASSERT_EQ(input::previous_boundary(text, offset), previous) << text << " at " << offset;
                ASSERT_EQ(input::next_boundary(text, offset), next) << text << " at " << offset;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

TEST(Grapheme, GeneratedPropertiesAgreeWithIcu) {
    // ICU reads the same Unicode version, so its Grapheme_Cluster_Break and Extended_Pictographic must
    // match the generated table for every code point; its Indic_Syllabic_Category and script data
    // cross-check the derived Indic_Conjunct_Break.
    using input::detail::Gcb;
    using input::detail::InCB;
    auto icu_gcb = [](char32_t c) {
        switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
            case U_GCB_CR: return Gcb::CR;
            case U_GCB_LF: return Gcb::LF;
            case U_GCB_CONTROL: return Gcb::Control;
            case U_GCB_EXTEND: return Gcb::Extend;
            case U_GCB_ZWJ: return Gcb::ZWJ;
            case U_GCB_REGIONAL_INDICATOR: return Gcb::Regional_Indicator;
            case U_GCB_PREPEND: return Gcb::Prepend;
            case U_GCB_SPACING_MARK: return Gcb::SpacingMark;
            case U_GCB_L: return Gcb::L;
            case U_GCB_V: return Gcb::V;
            case U_GCB_T: return Gcb::T;
            case U_GCB_LV: return Gcb::LV;
            case U_GCB_LVT: return Gcb::LVT;
            default: return Gcb::Other;
        }
    };
    int mismatches = 0;
    std::vector<char32_t> linkers;
    for (char32_t c = 0; c < 0x110000; ++c) {
        const input::detail::GraphemeProps p = input::detail::grapheme_props(c);
        const bool pictographic = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC);
        if (p.gcb != icu_gcb(c) || p.pictographic != pictographic) {
            if (++mismatches < 10) ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c);
        }
        const int isc = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_INDIC_SYLLABIC_CATEGORY);
        if (p.incb == InCB::Linker) {
            linkers.push_back(c);
            EXPECT_EQ(isc, U_INSC_VIRAMA) << std::hex << static_cast<unsigned>(c);
        }
        if (p.incb == InCB::Consonant) {
            EXPECT_EQ(isc, U_INSC_CONSONANT) << std::hex << static_cast<unsigned>(c);
        }
        if (p.incb == InCB::Extend) {
            EXPECT_TRUE(p.gcb == Gcb::Extend || p.gcb == Gcb::ZWJ) << std::hex << static_cast<unsigned>(c);
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The viramas of Devanagari, Bengali, Gujarati, Oriya, Telugu and Malayalam.
    EXPECT_EQ(linkers, (std::vector<char32_t>{0x094D, 0x09CD, 0x0ACD, 0x0B4D, 0x0C4D, 0x0D4D}));
}

}  // namespace
