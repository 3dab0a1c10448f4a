// The pure rules behind the main window's views: server search and initials, theme colours with the
// older palettes, the Play text colour, the Discord button's condition, cached backgrounds, and the
// status summary.
#include <gtest/gtest.h>

#include <string>

#include "i18n/i18n.h"
#include "main/views/search.h"
#include "main/views/status_summary.h"
#include "main/views/theme.h"
#include "ui/view_fixture.h"

namespace launcher::testing {
namespace {

using ui::testing::LanguageScope;

// The query is split at white space and each piece must occur in the lower-cased name, category
// and id joined by spaces. "ROLE play" becomes "role" and "play", both found inside "roleplay", so
// order and overlap don't matter. A query without words keeps the server.
TEST(ServerSearch, KeepsAServerWhenEveryWordOccursLowerCased) {
    struct Case {
        const char* name;
        const char* server_name;
        const char* category;
        const char* id;
        const char* query;
        bool matches;
    } cases[] = {
        {"empty query", "Los Santos", "Roleplay", "ls", "", true},
        {"white space only", "Los Santos", "Roleplay", "ls", " \t\u3000 ", true},
        {"words in any order and overlapping", "Los Santos", "Roleplay", "ls", "ROLE play", true},
        {"every word must occur", "Los Santos", "Roleplay", "ls", "roleplay xyz", false},
        {"no match across the joining space", "Los Santos", "Roleplay", "ls", "santosrole", false},
        {"the same letters with a space match", "Los Santos", "Roleplay", "ls", "santos role", true},
        {"the id alone", "Vice", "Racing", "city-42", "city-42", true},
        {"Greek capitals", "αθήνα", "Roleplay", "gr", "ΑΘΉΝΑ", true},
        {"capital sigma ending a word", "οδός", "x", "gr", "ΟΔΌΣ", true},
        {"dotted capital I", "i̇stanbul", "x", "tr", "İSTANBUL", true},
        {"no normalisation", "Cafe\u0301", "x", "c", "caf\u00e9", false},
        {"query split at ideographic space", "東京 City", "Roleplay", "tk", "東京\u3000city", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments are name, category, id and query, four plain strings, so a swapped pair
        // would still compile; "city-42" is found through the third alone.
        EXPECT_EQ(ui::server_matches_search(c.server_name, c.category, c.id, c.query), c.matches);
    }
}

// White space separates the words and runs of it count once, so "  north   shore  " gives "ns",
// with the case kept. Words after the second add nothing: "Los Santos Roleplay" gives "LS".
TEST(NameInitials, TakesTheFirstGraphemeClusterOfTheFirstTwoWords) {
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Los Santos Roleplay", "LS"},
        {"Vice", "V"},
        {"", ""},
        {" \t\u3000", ""},
        {"  north   shore  ", "ns"},
        {"ß ü", "ßü"},
        {"ไทย เมือง", "ไเ"},
        // What a reader sees as one character stays whole: a flag's two regional indicators, a
        // letter with its combining accent, an emoji with its modifier or its joined sequence, a
        // Devanagari conjunct (rule GB9c) and a vowel sign, a Hangul syllable of jamo.
        {"\U0001F1F9\U0001F1ED\U0001F1EF\U0001F1F5 Bangkok", "\U0001F1F9\U0001F1EDB"},
        {"e\u0301cole \u00e9te\u0301", "e\u0301\u00e9"},
        {"\U0001F600\U0001F3FD city", "\U0001F600\U0001F3FDc"},
        {"\U0001F469\u200D\U0001F469\u200D\U0001F467 Home", "\U0001F469\u200D\U0001F469\u200D\U0001F467H"},
        {"\u0915\u094D\u0937\u0924\u094D\u0930 \u0930\u093E\u091C", "\u0915\u094D\u0937\u0930\u093E"},
        {"\u1100\u1161\u11A8 x", "\u1100\u1161\u11A8x"},
        // What never draws is passed over: a word's leading direction control or zero-width space,
        // and a word of nothing else.
        {"\u202Enimda \u200Bx", "nx"},
        {"\u200B\u200D city", "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is compared exactly, without normalising: an e followed by a combining accent
        // must come back as those two code points, while a precomposed é in the second word stays
        // one.
        EXPECT_EQ(ui::name_initials(c.name), c.expected);
    }
}

// Builds a server in which just the three theme texts and the accent are set. All four are
// strings, so their order matters: background, background end, text, accent, the same order as the
// expected colours in the test below.
model::Server themed(std::string background, std::string background_end, std::string text, std::string accent) {
    model::Server server;
    server.theme.background = std::move(background);
    server.theme.background_end = std::move(background_end);
    server.theme.text = std::move(text);
    server.accent = std::move(accent);
    return server;
}

// The three theme texts are compared with the older palettes first, ignoring case, and all three
// must match before the default colours replace them. The accent is judged after that: "EF6098"
// becomes 0xF58BC3 beside an older palette but stays 0xEF6098 when one of the three texts is
// "ffffff". The comparison works on the texts, not on parsed colours: "#191b20" reads as 0x191B20
// yet belongs to no older palette. Each unreadable text falls back on its own, without touching
// the other slots.
TEST(ThemeColors, ResolveTheTextsAndMapTheOlderPalettes) {
    struct Case {
        const char* name;
        model::Server server;
        ui::ThemeColors expected;
    } cases[] = {
        {"defaults", themed("271D35", "1B1426", "F7F0FC", "F58BC3"), {0x271D35, 0x1B1426, 0xF7F0FC, 0xF58BC3}},
        {"own colours", themed("102030", "#405060", "ABCDEF", "#00FF00"), {0x102030, 0x405060, 0xABCDEF, 0x00FF00}},
        {"first older palette in upper case, its accent", themed("191B20", "101114", "F3F4F6", "EF6098"),
         {0x271D35, 0x1B1426, 0xF7F0FC, 0xF58BC3}},
        {"older accent compared exactly", themed("191b20", "101114", "f3f4f6", "ef6098"),
         {0x271D35, 0x1B1426, 0xF7F0FC, 0xEF6098}},
        {"second older palette, its accent", themed("fbd0e1", "fff6fa", "402532", "B8F65D"),
         {0x271D35, 0x1B1426, 0xF7F0FC, 0xF58BC3}},
        {"older palette, another accent", themed("fbd0e1", "fff6fa", "402532", "123456"),
         {0x271D35, 0x1B1426, 0xF7F0FC, 0x123456}},
        {"older accent without an older palette", themed("271D35", "1B1426", "F7F0FC", "EF6098"),
         {0x271D35, 0x1B1426, 0xF7F0FC, 0xEF6098}},
        {"two of three older colours", themed("191b20", "101114", "ffffff", "EF6098"),
         {0x191B20, 0x101114, 0xFFFFFF, 0xEF6098}},
        {"a seven character text is no older palette", themed("#191b20", "101114", "f3f4f6", "EF6098"),
         {0x191B20, 0x101114, 0xF3F4F6, 0xEF6098}},
        {"unreadable texts take their slot's default", themed("zz", "", "not hex", "#"),
         {0x271D35, 0x1B1426, 0xF7F0FC, 0xF58BC3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::resolve_theme_colors(c.server), c.expected);
    }
}

// Luminance weighs red by 0.299, green by 0.587 and blue by 0.114. Pure green gives 255 x 0.587 =
// 149.685 and keeps white text, while 0xF58BC3 gives 73.255 + 81.593 + 22.23, about 177, and takes
// the dark one. Grey 150 sits on the limit, so a sum rounded upwards would turn the first row
// dark.
TEST(PlayTextColor, IsDarkOnlyWhenTheAccentsLuminanceIsAbove150) {
    struct Case {
        std::uint32_t accent;
        std::uint32_t text;
    } cases[] = {
        {0x969696, 0xFFFFFF},  // exactly 150
        {0x979797, 0x1B1426},
        {0xFFFFFF, 0x1B1426},
        {0x000000, 0xFFFFFF},
        {0xF58BC3, 0x1B1426},
        {0x5865F2, 0xFFFFFF},
        {0x00FF00, 0xFFFFFF},  // 149.685
        {0xFFFF00, 0x1B1426},
    };
    for (const auto& c : cases) {
        // The trace prints the accent in decimal: 0x969696 appears as 9868950.
        SCOPED_TRACE(c.accent);
        EXPECT_EQ(ui::play_text_color(c.accent), c.text);
    }
}

// The whole link has to match: one of the two lower-case https prefixes, then a code of 1 to 100
// characters. Letters, digits, hyphen and underscore pass in "orlo-city_1"; the question mark in
// "orlo?x=1" rejects the link instead of ending the code.
TEST(DiscordButton, ShowsOnlyForAnAcceptedInviteLink) {
    // The count comes first. Swapped arguments would still compile and give 97 times the letter d,
    // which would leave both length rows testing the wrong length.
    const std::string code_100(100, 'a');
    struct Case {
        const char* name;
        std::optional<std::string> url;
        bool shown;
    } cases[] = {
        {"none", std::nullopt, false},
        {"short form", "https://discord.gg/orlo-city_1", true},
        {"web form", "https://discord.com/invite/orlo", true},
        {"100 characters", "https://discord.gg/" + code_100, true},
        {"101 characters", "https://discord.gg/" + code_100 + "a", false},
        {"empty code", "https://discord.gg/", false},
        {"character outside the set", "https://discord.gg/orlo?x=1", false},
        {"scheme in upper case", "HTTPS://discord.gg/orlo", false},
        {"plain http", "http://discord.gg/orlo", false},
        {"another host", "https://discord.com/orlo", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each row, so the link is the one thing that differs between them.
        model::Server server;
        server.discord_url = c.url;
        EXPECT_EQ(ui::has_discord_invite(server), c.shown);
    }
}

TEST(CachedBackgrounds, KeepTheCachedPathsInOrder) {
    // Entries 0 and 2 keep no path, which puts a gap before and between the cached ones. The
    // result has two entries, so a position in it is not a position in the image list.
    std::vector<model::BackgroundImage> images(4);
    images[1].image_path = "/cache/b.webp";
    images[3].image_path = "/cache/d.webp";
    EXPECT_EQ(ui::collect_optional_field(images), (std::vector<std::filesystem::path>{"/cache/b.webp", "/cache/d.webp"}));
    EXPECT_TRUE(ui::collect_optional_field({}).empty());
}

// The rows compare English texts and so need English to be the current language when the test
// starts. Numbers are written without grouping: 1234 players stay "1234". The error carried by an
// unavailable status must not reach the detail text.
TEST(StatusSummary, GivesLabelDetailAndDotPerStatus) {
    using service::ServerStatus;
    struct Case {
        const char* name;
        ServerStatus status;
        ui::StatusSummary expected;
    } cases[] = {
        {"online", {ServerStatus::Online{0, 48, 35}}, {"Online", "0 / 48 players · HTTP 35 ms", 0xF58BC3}},
        {"online in plain decimal", {ServerStatus::Online{1234, 2048, 1005}},
         {"Online", "1234 / 2048 players · HTTP 1005 ms", 0xF58BC3}},
        {"unavailable hides the error", {ServerStatus::Unavailable{"connection refused"}},
         {"Unavailable", "Status unavailable. You can still try joining.", 0xF0B35D}},
        {"checking", {ServerStatus::Checking{}}, {"Checking", "Loading server status…", 0xBEAECF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::status_summary(c.status), c.expected);
    }
    // This comes after the loop because the rows above expect English. The scope object needs its
    // name: an unnamed temporary would be gone before the next line.
    LanguageScope japanese("ja");
    EXPECT_EQ(ui::status_summary({ServerStatus::Checking{}}).label, "確認中");
}

}  // namespace
}  // namespace launcher::testing
