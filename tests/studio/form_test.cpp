// The server form and the text rules of the Studio's fields and dialogs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/testing.h"
#include "model/validate.h"
#include "service/api.h"
#include "studio/color.h"
#include "studio/form.h"
#include "studio/jobs.h"
#include "studio/studio.h"
#include "ui/color_text.h"

namespace studio::testing {
namespace {

// Runs the text and form rules, for the most part as tables of cases, with SCOPED_TRACE naming the
// case that fails. The form tests build a ServerForm from a server, replace single inputs through
// create_form_inputs and read the outcome back with to_server; they need a headless gui::TestApp,
// since that is what the inputs are created in and read through. The other suites call plain
// functions and need no app. sample_server hands out a fresh value on each call, so no test can
// disturb the next one's data.
model::Server sample_server() {
    model::Server server;
    server.id = "neon";
    server.name = "  Neon Harbour ";
    server.category = "Roleplay";
    server.description = "Rain.";
    server.address = "127.0.0.1:30120";
    server.accent = "F58BC3";
    server.launch.game_build = 2944;
    server.launch.channel = model::UpdateChannel::Beta;
    server.launch.pure_level = 2;
    server.discord_url = "https://discord.gg/orlo";
    server.theme.subtitle = "Welcome";
    server.categories = {"Jobs", "Events"};
    server.rules = {{"Be kind", "Always.", "Jobs"}, {"No cheats", "", ""}};
    server.updates = {{"Open", "We are open.", "Events"}};
    server.logo_url = "http://127.0.0.1/api/servers/neon/logo";
    server.logo_path = "/cache/logo.webp";
    server.backgrounds = {{"bg-1", "http://127.0.0.1/bg-1", std::filesystem::path("/cache/bg-1.webp")}};
    server.revision = 7;
    return server;
}

// An untouched form must give back an equal server, so neither loading the inputs nor reading them
// may normalise a value. The outer spaces in the name are there to show it.
TEST(ServerForm, RoundTripKeepsEveryValueAndTheInitialTexts) {
    gui::TestApp app;
    const model::Server server = sample_server();
    // The false marks a server that is already saved, and the id after it fills the "owner" input,
    // which is not part of model::Server.
    const ServerForm form = ServerForm::from_server(server, false, "100000000000000001", app);
    // Each key in form_keys needs its own input; a key added to the list without one breaks this
    // count.
    EXPECT_EQ(form.inputs.size(), studio::form_keys.size());
    EXPECT_EQ(form.to_server(app), server);

    // Lists are shown joined with a comma and a space, and the build as plain decimal digits.
    // sample_server sets no theme background, so 271D35 comes from a default.
    struct Case {
        studio::FormKey key;
        std::string text;
    } cases[] = {
        {"id", "neon"},           {"owner", "100000000000000001"}, {"name", "  Neon Harbour "},
        {"categories", "Jobs, Events"}, {"game_build", "2944"},      {"discord_url", "https://discord.gg/orlo"},
        {"background", "271D35"}, {"subtitle", "Welcome"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.name());
        EXPECT_EQ(studio::form_text(form, c.key, app), c.text);
    }
    // Rules, channel and pure level are held as fields of the form itself and not under a FormKey,
    // so the table above cannot reach them.
    EXPECT_EQ(form.rules.size(), 2u);
    EXPECT_EQ(form.channel, model::UpdateChannel::Beta);
    EXPECT_EQ(form.pure_level, 2);
}

TEST(ServerForm, TypedTextsBecomeTheServerAsTheRulesSay) {
    gui::TestApp app;
    // Each predicate gets the whole server, which lets one table check fields of different types.
    struct Case {
        const char* name;
        studio::FormKey key;
        std::string typed;
        std::function<bool(const model::Server&)> holds;
    } cases[] = {
        {"name keeps its spaces", "name", "  Ada ", [](auto& s) { return s.name == "  Ada "; }},
        {"address is trimmed", "address", " host:1 ", [](auto& s) { return s.address == "host:1"; }},
        {"accent loses spaces and every leading #", "accent", " ##f58bc3 ", [](auto& s) { return s.accent == "f58bc3"; }},
        {"a # inside stays", "text", "#AB#CDE", [](auto& s) { return s.theme.text == "AB#CDE"; }},
        {"categories split and trimmed", "categories", "Jobs, , Events,", [](auto& s) {
             // The typed text splits into "Jobs", " ", " Events" and "". Trimming and then
             // dropping the empty pieces leaves two names.
             return s.categories == std::vector<std::string>{"Jobs", "Events"};
         }},
        {"blank invite is none", "discord_url", "  ", [](auto& s) { return !s.discord_url; }},
        {"id of a saved server cannot change", "id", "other", [](auto& s) { return s.id == "neon"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The form is rebuilt for each case, so a text typed in one case cannot leak into the
        // next.
        ServerForm form = ServerForm::from_server(sample_server(), false, "", app);
        const studio::FormText typed[] = {{c.key, c.typed}};
        studio::create_form_inputs(typed, form.inputs, app);
        EXPECT_TRUE(c.holds(form.to_server(app)));
    }
}

TEST(ServerForm, NewFormTakesItsTrimmedIdFromTheInput) {
    gui::TestApp app;
    // With true the form is for a new server and the id input counts. On a saved server the same
    // input is ignored, as the "other" case above shows.
    ServerForm form = ServerForm::from_server(model::Server{}, true, "", app);
    const studio::FormText typed[] = {{"id", "  fresh-city "}};
    studio::create_form_inputs(typed, form.inputs, app);
    EXPECT_EQ(form.to_server(app).id, "fresh-city");
}

// Blank text means that no build is chosen, while text that cannot be read becomes 0. The two must
// stay apart, or a typing mistake would pass as "no build".
TEST(ServerForm, GameBuildTextReadsOrBecomesZeroThatTheValidatorRefuses) {
    // The limit is that of a 32-bit unsigned number: 4294967295 is still read, and 4294967296
    // becomes 0 instead of wrapping round. A leading plus and leading zeros are accepted, a minus
    // is not.
    struct Case {
        std::string text;
        std::optional<std::uint32_t> build;
    } cases[] = {
        {"3095", 3095},     {" 3095 ", 3095}, {"+3095", 3095}, {"", std::nullopt}, {"   ", std::nullopt},
        {"-1", 0},          {"1.0", 0},       {"+", 0},        {"abc", 0},         {"4294967296", 0},
        {"4294967295", 4294967295u}, {"00012", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(studio::game_build_from_text(c.text), c.build);
    }
    gui::TestApp app;
    ServerForm form = ServerForm::from_server(sample_server(), false, "", app);
    const studio::FormText typed[] = {{"game_build", "1.0"}};
    studio::create_form_inputs(typed, form.inputs, app);
    // "1.0" reaches the server as build 0, which lies below the allowed 1 to 99999, so the user
    // gets an error and the text is not silently dropped.
    auto valid = model::validate_server(form.to_server(app));
    // This must be an ASSERT, because the next line reads an error that exists only when
    // validation failed.
    ASSERT_FALSE(valid);
    EXPECT_EQ(valid.error().message(), "Game build must be between 1 and 99999");
}

// Spaces and leading # signs are dropped before the hex digits are read; text that still does not
// parse gives F58BC3.
TEST(ColorDialog, InitialColourReadsTheFieldOrFallsBack) {
    // What counts is whether the value fits 32 bits, not how many digits there are. "000000ABC"
    // has nine digits and gives 0xABC, while "123456789" needs more than 32 bits and falls back.
    struct Case {
        std::string text;
        std::uint32_t initial;
    } cases[] = {
        {"#f58bc3", 0xF58BC3}, {"##F58BC3", 0xF58BC3}, {" f58bc3 ", 0xF58BC3}, {"0A0B0C", 0x0A0B0C},
        {"", 0xF58BC3},        {"zz1122", 0xF58BC3},   {"-112233", 0xF58BC3},   {"123456789", 0xF58BC3},
        {"1234567", 0x1234567}, {"000000ABC", 0xABC},  {"+ABC", 0xABC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(studio::initial_color(c.text), c.initial);
    }
}

// Small values are padded with zeros, so 5 becomes "000005". The last row chains both functions:
// "#f58bc3" is read and written back as "F58BC3", without the sign and in upper case.
TEST(ColorDialog, ChosenColourTextIsSixUpperCaseDigits) {
    struct Case {
        std::uint32_t color;
        std::string text;
    } cases[] = {{0xFF0000, "FF0000"}, {0x000005, "000005"}, {0x00FF00, "00FF00"}, {0x0A0B0C, "0A0B0C"},
                 {studio::initial_color("#f58bc3"), "F58BC3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui::hex_color_text(c.color), c.text);
    }
}

// The rows sit on both sides of each limit: 17 and 20 digits pass, 16 and 21 do not.
TEST(MemberIds, SeventeenToTwentyAsciiDigits) {
    // The id is not trimmed or cleaned up: a space between 17 good digits refuses it. The
    // full-width row also has 17 digits, but they are outside ASCII.
    struct Case {
        std::string id;
        bool valid;
    } cases[] = {
        {"12345678901234567", true},  {"12345678901234567890", true}, {"1234567890123456", false},
        {"123456789012345678901", false}, {"1234567890 1234567", false}, {"", false},
        {"１２３４５６７８９０１２３４５６７", false},  // full-width digits
        {"1234567890123456a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(studio::is_member_id(c.id), c.valid);
    }
}

// The enum value of a tab is not its place in the bar: Members is 3 and Backgrounds is 4, yet
// Backgrounds is shown first. Code that takes a tab number, such as select_tab, means the enum
// value.
TEST(StudioTabs, BarOrderIsDetailsContentLogoBackgroundsMembers) {
    std::vector<int> numbers;
    for (auto tab : studio::tab_order) numbers.push_back(static_cast<int>(tab));
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 4, 3}));
}

// The mark can be longer than one letter, because full upper-casing may expand it: "ß" gives "SS"
// and the "ﬁ" ligature gives "FI". A leading space is kept when something visible follows, so " x"
// has a space as its mark, while a name of blanks alone gets "O".
TEST(ServerMark, FirstCharacterInFullUnicodeUpperCase) {
    struct Case {
        std::string name;
        std::string mark;
    } cases[] = {{"neon", "N"}, {"ßtraße", "SS"}, {"ǆungla", "Ǆ"}, {"ﬁre", "FI"}, {"", "O"},
                 {"東京", "東"}, {"éclair", "É"}, {" x", " "},
                 // A whole grapheme cluster: the accent stays on its letter, a flag stays whole.
                 {"e\u0301cole", "E\u0301"}, {"\U0001F1F9\U0001F1EDai", "\U0001F1F9\U0001F1ED"},
                 // What never draws is passed over; a name of nothing else has the mark of no name.
                 {"\u202Eevil", "E"}, {"\u200B\u200D", "O"}, {" \t", "O"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(studio::name_initial(c.name), c.mark);
    }
}

// The first rule that fails gives the message, in the order title, body, category; the last row
// breaks all three and reports the title. No message means that the entry is accepted.
TEST(DialogRules, EntryChecksInOrder) {
    const std::vector<std::string> names = {"Jobs", "Crime"};
    // The title is measured without its outer spaces, so three spaces count as empty. Length is
    // counted in characters and not bytes: 120 times "é" is 240 bytes in UTF-8 and still passes.
    struct Case {
        const char* name;
        model::Entry entry;
        std::optional<std::string_view> message;
    } cases[] = {
        {"spaces only", {"   ", "", ""}, "Title must contain 1–120 characters"},
        {"120 characters", {std::string(120, 'a'), "", ""}, std::nullopt},
        {"121 characters", {std::string(121, 'a'), "", ""}, "Title must contain 1–120 characters"},
        {"120 non-ASCII characters", {[] { std::string t; for (int i = 0; i < 120; ++i) t += "é"; return t; }(), "", ""}, std::nullopt},
        {"body of 10000", {"t", std::string(10000, 'b'), ""}, std::nullopt},
        {"body of 10001", {"t", std::string(10001, 'b'), ""}, "Body must contain at most 10,000 characters"},
        {"known category", {"t", "", "Jobs"}, std::nullopt},
        {"category in other case", {"t", "", "jobs"}, "Choose an existing category or leave it empty"},
        {"title before body", {"", std::string(10001, 'b'), "x"}, "Title must contain 1–120 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(studio::validate_entry(c.entry, names), c.message);
    }
}

TEST(DialogRules, CategoryChecksInOrder) {
    // Thirty names fill the list exactly, so any further new name is the 31st.
    std::vector<std::string> thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back("C" + std::to_string(i));
    struct Case {
        const char* name;
        std::string category;
        std::vector<std::string> names;
        std::optional<std::string_view> message;
    } cases[] = {
        {"empty", "", {}, "Category must contain 1–60 characters and no commas"},
        {"61 characters", std::string(61, 'c'), {}, "Category must contain 1–60 characters and no commas"},
        {"comma", "a,b", {}, "Category must contain 1–60 characters and no commas"},
        {"duplicate", "A", {"A", "B"}, "Duplicate categories"},
        {"31st", "New", thirty, "Maximum 30 categories"},
        {"60 characters", std::string(60, 'c'), {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(studio::validate_category(c.category, c.names), c.message);
    }
    // The categories text may hold a name twice, so removal has to take each copy; one left behind
    // would keep the category alive.
    EXPECT_EQ(studio::without_category({"A", "B", "A"}, "A"), std::vector<std::string>{"B"});
    // Splitting drops empty pieces but keeps duplicates and their order. Refusing a duplicate is
    // the job of validate_category.
    EXPECT_EQ(studio::split_categories("A, B ,,A"), (std::vector<std::string>{"A", "B", "A"}));
}

// b is a with its keys reordered, down to the objects inside the array. c differs from a in one
// number at the deepest level.
TEST(MediaMerge, JsonComparisonIgnoresKeyOrderAtEveryLevel) {
    using core::json::Value;
    const Value a = Value::parse(R"({"a":1,"t":{"x":"1","y":[{"p":1,"q":2}]}})");
    const Value b = Value::parse(R"({"t":{"y":[{"q":2,"p":1}],"x":"1"},"a":1})");
    const Value c = Value::parse(R"({"t":{"y":[{"q":2,"p":3}],"x":"1"},"a":1})");
    const Value d = Value::parse(R"({"a":1,"t":{"x":"1","y":[{"p":1,"q":2}]},"z":null})");
    EXPECT_NE(a, b);  // the tree itself keeps order
    EXPECT_TRUE(studio::json_equal_unordered(a, b));
    EXPECT_FALSE(studio::json_equal_unordered(a, c));
    // A key that holds null is not the same as an absent key, so the extra "z" makes d unequal.
    EXPECT_FALSE(studio::json_equal_unordered(a, d));
}

}  // namespace

namespace {

// A slash would start a new segment and a question mark the query, so both are percent-encoded.
// The percent sign is encoded too: "%2E%2E" becomes "%252E%252E", and decoding it once gives the
// id back and not "..". Encoding cannot help with "." and "..", which URL handling resolves as
// steps in the path, so these are refused like the empty id.
TEST(JobPaths, ServerIdIsOnePathSegmentAndDotIdsAreRefused) {
    struct Case {
        std::string id;
        std::optional<std::string> path;
    } cases[] = {
        {"alpha", "/api/servers/alpha/members"},
        {"a/b?c", "/api/servers/a%2Fb%3Fc/members"},
        {"%2E%2E", "/api/servers/%252E%252E/members"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto path = service::server_path(c.id, "/members");
        if (c.path) {
            // The result is dereferenced on the next line, so a failure has to stop the test here.
            ASSERT_TRUE(path);
            EXPECT_EQ(*path, *c.path);
        } else {
            ASSERT_FALSE(path);
            EXPECT_EQ(path.error().message(), "Invalid server id");
        }
    }
}

}  // namespace
}  // namespace studio::testing
