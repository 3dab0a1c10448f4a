// The server page rules at their limits, their messages and their order; invite tidying; colours.
#include "model/validate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using model::Server;

// Both rule tables and the length test use this one constant, so an edit here changes what they
// expect together. The two adjacent literals join into one string, and the view stays valid for
// the whole run because literals have static storage.
constexpr std::string_view invite_message =
    "Use a Discord invite URL (https://discord.gg/code or https://discord.com/invite/code)";

// Baseline that every case starts from and then breaks in place. The id mixes letters, a digit, an
// underscore and a hyphen, so all of these must pass together. The invite, launch, theme, category
// list and entry fields keep their defaults, which means the unchanged case also proves that those
// defaults are valid. An unset invite passes here while an empty string is refused, so the two
// states must stay distinct.
Server valid_server() {
    Server server;
    server.id = "city_1-A";
    server.name = "City";
    server.category = "Roleplay";
    server.description = "A city";
    server.address = "127.0.0.1:30120";
    server.accent = "F58BC3";
    return server;
}

// The count is in copies of the text, not bytes: repeat("ก", 60) gives 60 characters but 180 bytes
// in UTF-8, which is what lets the name cases tell character counting from byte counting. A count
// of zero gives an empty string.
std::string repeat(std::string_view text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += text;
    return out;
}

// Makes a section of identical copies. An empty third member means the entry names no category, so
// the default entry is valid without any declared categories. Since 100 equal copies pass
// validation, entries need not be unique, unlike category names.
std::vector<model::Entry> entries(std::size_t count, const model::Entry& entry = {"Title", "Body", ""}) {
    return std::vector<model::Entry>(count, entry);
}

// One row of a rule table: change edits a fresh valid server in place, and message is the exact
// refusal expected. The message is only a view, so it must point at a literal or another string
// that outlives the table, never at a temporary.
struct Case {
    const char* name;
    std::function<void(Server&)> change;
    std::string_view message;  // empty: the server stays valid
};

// Limits come in pairs where possible, the last accepted value next to the first refused one, such
// as 60 and 61 characters for the name. A failing case breaks a single rule, so the message can be
// traced to that rule alone.
TEST(ValidateServer, EachRuleAtItsLimit) {
    // Several rows separate similar implementations. Port 4294967376 is 2^32 + 80, so 32-bit
    // arithmetic that wrapped would see a valid port 80, whereas twenty zeros before 80 must still
    // pass, so counting digits is no substitute for the range check. A space plus 60 letters is
    // refused because the length is taken untrimmed, yet two spaces are refused too because a
    // blank name counts as empty. Category names are compared exactly: "News", "news" and " News"
    // are three different names.
    const Case cases[] = {
        {"a valid server", [](Server&) {}, ""},
        {"game build absent", [](Server& s) { s.launch.game_build.reset(); }, ""},
        {"game build 0", [](Server& s) { s.launch.game_build = 0; }, "Game build must be between 1 and 99999"},
        {"game build 1", [](Server& s) { s.launch.game_build = 1; }, ""},
        {"game build 99999", [](Server& s) { s.launch.game_build = 99999; }, ""},
        {"game build 100000", [](Server& s) { s.launch.game_build = 100000; }, "Game build must be between 1 and 99999"},
        {"pure level 2", [](Server& s) { s.launch.pure_level = 2; }, ""},
        {"pure level 3", [](Server& s) { s.launch.pure_level = 3; }, "Pure level must be 0, 1 or 2"},
        {"invite empty", [](Server& s) { s.discord_url = ""; }, invite_message},
        {"invite short form", [](Server& s) { s.discord_url = "https://discord.gg/AbC-_9"; }, ""},
        {"invite long form", [](Server& s) { s.discord_url = "https://discord.com/invite/abc"; }, ""},
        {"invite host in capitals", [](Server& s) { s.discord_url = "https://Discord.gg/abc"; }, invite_message},
        {"invite code of 100", [](Server& s) { s.discord_url = "https://discord.gg/" + repeat("a", 100); }, ""},
        {"invite code of 101", [](Server& s) { s.discord_url = "https://discord.gg/" + repeat("a", 101); }, invite_message},
        {"invite code with a dot", [](Server& s) { s.discord_url = "https://discord.gg/a.b"; }, invite_message},
        {"invite with a trailing slash", [](Server& s) { s.discord_url = "https://discord.gg/abc/"; }, invite_message},
        {"invite prefix only", [](Server& s) { s.discord_url = "https://discord.gg/"; }, invite_message},
        {"invite with spaces around", [](Server& s) { s.discord_url = " https://discord.gg/abc"; }, invite_message},
        {"id of 64", [](Server& s) { s.id = repeat("a", 64); }, ""},
        {"id of 65", [](Server& s) { s.id = repeat("a", 65); }, "Invalid server id"},
        {"id empty", [](Server& s) { s.id = ""; }, "Invalid server id"},
        {"id with a dot", [](Server& s) { s.id = "a.b"; }, "Invalid server id"},
        {"name of two spaces", [](Server& s) { s.name = "  "; }, "Name must be 1–60 characters"},
        {"name of 60 letters", [](Server& s) { s.name = repeat("a", 60); }, ""},
        {"name of 60 letters after a space", [](Server& s) { s.name = " " + repeat("a", 60); }, "Name must be 1–60 characters"},
        {"name of 60 Thai characters", [](Server& s) { s.name = repeat("ก", 60); }, ""},
        {"name of 61 Thai characters", [](Server& s) { s.name = repeat("ก", 61); }, "Name must be 1–60 characters"},
        {"name of no-break spaces", [](Server& s) { s.name = "\u00a0\u3000"; }, "Name must be 1–60 characters"},
        {"description of 2000", [](Server& s) { s.description = repeat("a", 2000); }, ""},
        {"description of 2001", [](Server& s) { s.description = repeat("a", 2001); }, "Description/category too long"},
        {"category empty", [](Server& s) { s.category = ""; }, ""},
        {"category of 61", [](Server& s) { s.category = repeat("a", 61); }, "Description/category too long"},
        {"address with a host name", [](Server& s) { s.address = "play-1.example.org:30120"; }, ""},
        {"address port 0080", [](Server& s) { s.address = "host:0080"; }, ""},
        {"address port 65535", [](Server& s) { s.address = "host:65535"; }, ""},
        {"address port 65536", [](Server& s) { s.address = "host:65536"; }, "Expected hostname:port or IPv4:port"},
        {"address port 0", [](Server& s) { s.address = "host:0"; }, "Expected hostname:port or IPv4:port"},
        {"address port of many zeros and digits", [](Server& s) { s.address = "host:0000000000000000000080"; }, ""},
        {"address port overflowing 32 bits", [](Server& s) { s.address = "host:4294967376"; }, "Expected hostname:port or IPv4:port"},
        {"address without port", [](Server& s) { s.address = "host:"; }, "Expected hostname:port or IPv4:port"},
        {"address without host", [](Server& s) { s.address = ":30120"; }, "Expected hostname:port or IPv4:port"},
        {"address without colon", [](Server& s) { s.address = "host"; }, "Expected hostname:port or IPv4:port"},
        {"address port with plus", [](Server& s) { s.address = "host:+80"; }, "Expected hostname:port or IPv4:port"},
        {"address port with space", [](Server& s) { s.address = "host: 80"; }, "Expected hostname:port or IPv4:port"},
        {"address with two colons", [](Server& s) { s.address = "a:b:80"; }, "Expected hostname:port or IPv4:port"},
        {"address IPv6", [](Server& s) { s.address = "[::1]:80"; }, "Expected hostname:port or IPv4:port"},
        {"address with underscore", [](Server& s) { s.address = "a_b:80"; }, "Expected hostname:port or IPv4:port"},
        {"address host of 253", [](Server& s) { s.address = repeat("a", 253) + ":1"; }, ""},
        {"address host of 254", [](Server& s) { s.address = repeat("a", 254) + ":1"; }, "Expected hostname:port or IPv4:port"},
        {"accent lower case", [](Server& s) { s.accent = "f58bc3"; }, ""},
        {"accent with number sign", [](Server& s) { s.accent = "#F58BC3"; }, "Colors must be six hexadecimal digits"},
        {"background of five", [](Server& s) { s.theme.background = "12345"; }, "Colors must be six hexadecimal digits"},
        {"gradient end of G", [](Server& s) { s.theme.background_end = "GGGGGG"; }, "Colors must be six hexadecimal digits"},
        {"text colour empty", [](Server& s) { s.theme.text = ""; }, "Colors must be six hexadecimal digits"},
        {"subtitle empty", [](Server& s) { s.theme.subtitle = ""; }, ""},
        {"subtitle of 121", [](Server& s) { s.theme.subtitle = repeat("a", 121); }, "Invalid theme text"},
        {"play label of spaces", [](Server& s) { s.theme.play_label = "   "; }, "Invalid theme text"},
        {"play label of 40", [](Server& s) { s.theme.play_label = repeat("a", 40); }, ""},
        {"play label of 41", [](Server& s) { s.theme.play_label = repeat("a", 41); }, "Invalid theme text"},
        {"30 categories", [](Server& s) { for (int i = 0; i < 30; ++i) s.categories.push_back("c" + std::to_string(i)); }, ""},
        {"31 categories", [](Server& s) { for (int i = 0; i < 31; ++i) s.categories.push_back("c" + std::to_string(i)); }, "Invalid categories"},
        {"category with spaces around", [](Server& s) { s.categories = {" a "}; }, ""},
        {"category blank", [](Server& s) { s.categories = {"a", " "}; }, "Invalid categories"},
        {"category of 61", [](Server& s) { s.categories = {repeat("a", 61)}; }, "Invalid categories"},
        {"same category twice", [](Server& s) { s.categories = {"News", "News"}; }, "Duplicate categories"},
        {"categories differing in case", [](Server& s) { s.categories = {"News", "news"}; }, ""},
        {"categories differing by a space", [](Server& s) { s.categories = {"News", " News"}; }, ""},
        {"100 rules", [](Server& s) { s.rules = entries(100); }, ""},
        {"101 rules", [](Server& s) { s.rules = entries(101); }, "Maximum 100 entries per section"},
        {"101 updates", [](Server& s) { s.updates = entries(101); }, "Maximum 100 entries per section"},
        {"rule with empty body", [](Server& s) { s.rules = entries(1, {"T", "", ""}); }, ""},
        {"rule with blank title", [](Server& s) { s.rules = entries(1, {" ", "B", ""}); }, "Invalid entry or unknown category"},
        {"rule title of 121", [](Server& s) { s.rules = entries(1, {repeat("a", 121), "B", ""}); }, "Invalid entry or unknown category"},
        {"rule body of 10000", [](Server& s) { s.rules = entries(1, {"T", repeat("a", 10000), ""}); }, ""},
        {"rule body of 10001", [](Server& s) { s.rules = entries(1, {"T", repeat("a", 10001), ""}); }, "Invalid entry or unknown category"},
        {"rule with a known category", [](Server& s) { s.categories = {"News"}; s.rules = entries(1, {"T", "B", "News"}); }, ""},
        {"rule category in another case", [](Server& s) { s.categories = {"News"}; s.rules = entries(1, {"T", "B", "news"}); }, "Invalid entry or unknown category"},
        {"update with a category and none declared", [](Server& s) { s.updates = entries(1, {"T", "B", "News"}); }, "Invalid entry or unknown category"},
    };
    for (const Case& c : cases) {
        // Adds the row's name to each failure reported in this iteration, since the assertions
        // below are shared by all rows.
        SCOPED_TRACE(c.name);
        // Built anew for each row, so one row's change can't leak into the next and trip an
        // earlier rule there.
        Server server = valid_server();
        c.change(server);
        const core::Status status = model::validate_server(server);
        // The empty message doubles as the marker for success, so a refusal with no text can't be
        // expressed in this table.
        if (c.message.empty()) {
            // The streamed part is evaluated only when the expectation fails, so error() is not
            // called on a successful status.
            EXPECT_TRUE(status) << status.error().message();
        } else {
            // Must be an ASSERT, because the next lines read error(), which needs a failed status.
            // It returns from the whole test, so the rows after a wrongly accepted one don't run.
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().message(), c.message);
            // A broken rule is the root error itself, with no underlying error wrapped inside it.
            EXPECT_EQ(status.error().cause(), nullptr);
        }
    }
}

// A server can break several rules at once but gets one message, so the order of the checks is
// part of the behaviour. Moving a check in the validator changes which message is returned, even
// if each rule still works alone.
TEST(ValidateServer, TheFirstFailingRuleInOrderAnswers) {
    // The rows break two rules and name the message of the earlier one. With {"a", "a", ""} the
    // duplicate comes first in the list, yet the blank name answers, so the whole list is checked
    // for bad names before duplicates are reported. One bad rule wins over 101 updates, so the
    // rules section is finished, contents included, before updates are counted. Within a section
    // the count comes first: 101 bad rules give the maximum message.
    const Case cases[] = {
        {"game build before id", [](Server& s) { s.launch.game_build = 0; s.id = ""; }, "Game build must be between 1 and 99999"},
        {"pure level before invite", [](Server& s) { s.launch.pure_level = 9; s.discord_url = "x"; }, "Pure level must be 0, 1 or 2"},
        {"invite before id", [](Server& s) { s.discord_url = "x"; s.id = ""; }, invite_message},
        {"id before name", [](Server& s) { s.id = "."; s.name = ""; }, "Invalid server id"},
        {"name before description", [](Server& s) { s.name = ""; s.description = repeat("a", 2001); }, "Name must be 1–60 characters"},
        {"category before address", [](Server& s) { s.category = repeat("a", 61); s.address = ""; }, "Description/category too long"},
        {"address before colours", [](Server& s) { s.address = ""; s.accent = ""; }, "Expected hostname:port or IPv4:port"},
        {"colours before theme texts", [](Server& s) { s.theme.text = ""; s.theme.play_label = ""; }, "Colors must be six hexadecimal digits"},
        {"theme texts before categories", [](Server& s) { s.theme.subtitle = repeat("a", 121); s.categories = {""}; }, "Invalid theme text"},
        {"bad category before duplicates", [](Server& s) { s.categories = {"a", "a", ""}; }, "Invalid categories"},
        {"duplicates before entries", [](Server& s) { s.categories = {"a", "a"}; s.rules = entries(101); }, "Duplicate categories"},
        {"a bad rule before too many updates", [](Server& s) { s.rules = entries(1, {"", "", ""}); s.updates = entries(101); }, "Invalid entry or unknown category"},
        {"too many rules before a bad rule", [](Server& s) { s.rules = entries(101, {"", "", ""}); }, "Maximum 100 entries per section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server server = valid_server();
        c.change(server);
        const core::Status status = model::validate_server(server);
        // These rows all expect a refusal, so there is no success branch, and the assertion guards
        // the error() call below.
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().message(), c.message);
    }
}

// The tables compare the validator with the shared constant, so they would still pass if both
// texts were changed alike. This fixed length catches such a change when it alters the size.
TEST(ValidateServer, InviteMessageIsEightyFiveCharacters) {
    EXPECT_EQ(invite_message.size(), 85u);
}

TEST(NormalizeDiscordInvite, TidiesPrefixesAndKeepsTheCode) {
    struct InviteCase {
        const char* name;
        std::string_view text;
        // No value and an empty string are different results here. Blank input has to give no
        // value, because validation accepts an absent invite but refuses an empty one.
        std::optional<std::string> expected;
    };
    const InviteCase cases[] = {
        {"spaces", "   ", std::nullopt},
        {"empty", "", std::nullopt},
        {"short form in capitals", "  HTTPS://DISCORD.GG/AbCd \u3000", "https://discord.gg/AbCd"},
        {"long form with path in capitals", "https://discord.com/INVITE/XyZ", "https://discord.com/invite/XyZ"},
        {"no scheme", " discord.gg/abc ", "discord.gg/abc"},
        {"other text", "Hello", "Hello"},
    };
    for (const InviteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares two optionals: they are equal when both are empty, or when both hold the same
        // text.
        EXPECT_EQ(model::normalize_discord_invite(c.text), c.expected);
    }
    // Runs tidying and validation in sequence. The validator itself refuses capitals in the host
    // and spaces around the URL, so this input passes only because it was tidied first.
    Server server = valid_server();
    server.discord_url = model::normalize_discord_invite(" HTTPS://Discord.gg/AbCd ");
    EXPECT_TRUE(model::validate_server(server));
    // Tidying doesn't add a missing scheme, so the text stays "discord.gg/abc" and validation
    // refuses it. Reusing the server is fine because the invite is overwritten and was the only
    // field changed.
    server.discord_url = model::normalize_discord_invite("discord.gg/abc");
    EXPECT_FALSE(model::validate_server(server));
}

// Both letter cases count as hex digits and may be mixed in one colour.
TEST(IsHexColor, SixHexDigitsOnly) {
    for (const std::string_view good : {"000000", "abcdef", "ABCDEF", "aB3dE9"}) {
        EXPECT_TRUE(model::is_hex_color(good)) << good;
    }
    for (const std::string_view bad : {"#ABCDEF", "ABCDE", "ABCDEFA", "GGGGGG", "", "ABCDE ", "\u00e9ABCD"}) {
        EXPECT_FALSE(model::is_hex_color(bad)) << bad;
    }
}

}  // namespace
