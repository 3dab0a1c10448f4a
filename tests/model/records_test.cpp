// The records' JSON forms: defaults, both forms, kinds and widths, repeated keys, writers, round trips.
#include "model/records.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::json::Value;
using model::Server;

// Reads and writes the model's records as JSON and checks which forms are accepted, which defaults
// fill the gaps and which error texts come back. Records can be read straight from bytes or from
// an already parsed tree, and the two ways must agree except on repeated keys. Most server cases
// start from the text below, with extra members added by a helper. The later tests write records
// out, read them again and compare, which holds only for what the JSON carries: cached file paths
// are left out.
const std::string required_server =
    R"({"id":"city","name":"City","category":"Roleplay","description":"d","address":"127.0.0.1:30120","accent":"F58BC3")";

// Closes the object that `required_server` leaves open. The comma is added only when there are
// members, so an empty argument gives exactly the six required keys. A member that repeats one of
// those keys comes after it, which the repeated id test relies on.
std::string server_with(std::string_view members) {
    return required_server + (members.empty() ? "" : ",") + std::string(members) + "}";
}

// Reads by way of a parsed tree. Text that is not JSON fails in the first step and its error is
// passed on, so callers see one result for both steps.
core::Result<Server> from_tree(std::string_view text) {
    auto tree = core::json::parse_value(text);
    if (!tree) return std::unexpected(tree.error());
    return Server::from_json_value(*tree);
}

// A server with something set in each part of the JSON form. The two cached paths stay unset,
// because the writer leaves them out and a server holding them would not equal its own copy read
// back.
Server full_server() {
    Server server;
    server.id = "city-1";
    server.name = "ชื่อเมือง";
    server.category = "Roleplay";
    server.description = "line\none \"quoted\"";
    server.address = "play.example.org:30120";
    server.accent = "f58bc3";
    server.launch = {.game_build = 3095, .channel = model::UpdateChannel::Latest, .pure_level = 2};
    server.discord_url = "https://discord.gg/abc";
    server.theme.subtitle = "";
    server.categories = {"Rules", "News"};
    server.rules = {{"No RDM", "Body", "Rules"}, {"Be kind", "", ""}};
    server.updates = {{"Patch", "Notes", "News"}};
    server.logo_url = "/api/servers/city-1/logo";
    server.backgrounds = {{"b1", "/api/servers/city-1/backgrounds/b1", std::nullopt}};
    // The largest unsigned 64-bit number, 2^64 - 1, which a detour through a double would round.
    server.revision = 18446744073709551615u;
    return server;
}

TEST(ServerRecord, RequiredKeysAloneTakeEveryDefault) {
    const auto server = Server::from_json_bytes(server_with(""));
    ASSERT_TRUE(server) << server.error().message();
    // Compared with a default-made record first; the literal values below then pin the defaults
    // themselves, so changing one in the type fails here.
    EXPECT_EQ(server->launch, model::LaunchSettings{});
    EXPECT_EQ(server->launch.game_build, std::nullopt);
    EXPECT_EQ(server->launch.channel, model::UpdateChannel::Release);
    EXPECT_EQ(server->launch.pure_level, 0);
    EXPECT_EQ(server->discord_url, std::nullopt);
    EXPECT_EQ(server->theme, model::Theme{});
    EXPECT_EQ(server->theme.background, "271D35");
    EXPECT_EQ(server->theme.background_end, "1B1426");
    EXPECT_EQ(server->theme.text, "F7F0FC");
    EXPECT_EQ(server->theme.subtitle, "A place for your next story");
    EXPECT_EQ(server->theme.play_label, "Play");
    EXPECT_TRUE(server->categories.empty() && server->rules.empty() && server->updates.empty());
    EXPECT_TRUE(server->backgrounds.empty());
    EXPECT_EQ(server->logo_url, std::nullopt);
    EXPECT_EQ(server->logo_path, std::nullopt);
    EXPECT_EQ(server->revision, 0u);
}

struct Case {
    const char* name;
    std::string text;
    bool accepted;
    // Empty when the text is not checked. It applies to the reading from bytes only.
    std::string error = {};
};

TEST(ServerRecord, FieldRulesOnBothPaths) {
    // Columns count from 1 and point at the bracket that ends the value: the object without
    // `accent` is 70 characters long, and dropping `"name":"n",` takes off 11, giving 59. With
    // both keys missing the first in field order is named. The numbers sit at the edges of their
    // widths: 255 and 256 for 8 bits, 4294967296 = 2^32 for 32 bits. In array form the first six
    // elements are required and the other nine may be left out.
    const Case cases[] = {
        {"no accent", R"({"id":"a","name":"n","category":"c","description":"d","address":"h:1"})", false,
         "missing field `accent` at line 1 column 70"},
        {"no name and no accent", R"({"id":"a","category":"c","description":"d","address":"h:1"})", false,
         "missing field `name` at line 1 column 59"},
        {"theme empty object", server_with(R"("theme":{})"), true},
        {"theme null", server_with(R"("theme":null)"), false},
        {"discord_url null", server_with(R"("discord_url":null)"), true},
        {"revision as digits", server_with(R"("revision":"3")"), false},
        {"revision as 3.0", server_with(R"("revision":3.0)"), false},
        {"revision -1", server_with(R"("revision":-1)"), false},
        {"revision null", server_with(R"("revision":null)"), false},
        {"revision at its limit", server_with(R"("revision":18446744073709551615)"), true},
        {"pure_level 255", server_with(R"("launch":{"pure_level":255})"), true},
        {"pure_level 256", server_with(R"("launch":{"pure_level":256})"), false},
        {"game_build beyond 32 bits", server_with(R"("launch":{"game_build":4294967296})"), false},
        {"game_build null", server_with(R"("launch":{"game_build":null})"), true},
        {"channel Beta", server_with(R"("launch":{"channel":"Beta"})"), false},
        {"channel object with 1", server_with(R"("launch":{"channel":{"beta":1}})"), false},
        {"channel empty object", server_with(R"("launch":{"channel":{}})"), false},
        {"channel object with two members", server_with(R"("launch":{"channel":{"beta":null,"latest":null}})"), false},
        {"unknown keys", server_with(R"("owner_id":{"nested":[1,2,{"x":null}]},"members":[])"), true},
        {"unknown key with a number beyond double range", server_with(R"("extra":1e400)"), true},
        {"revision beyond double range", server_with(R"("revision":1e400)"), false},
        {"categories with a number", server_with(R"("categories":["a",1])"), false},
        {"entry without body", server_with(R"("rules":[{"title":"t"}])"), false},
        {"background without url", server_with(R"("backgrounds":[{"id":"b"}])"), false},
        {"logo_path is not a key", server_with(R"("logo_path":5)"), true},
        {"six strings", R"(["a","n","c","d","h:1","F58BC3"])", true},
        {"five strings", R"(["a","n","c","d","h:1"])", false, "invalid length 5, expected struct Server with at least 6 elements at line 1 column 23"},
        {"sixteen elements",
         R"(["a","n","c","d","h:1","F58BC3",{},null,{},[],[],[],null,[],0,0])", false,
         "invalid length 16, expected struct Server with at most 15 elements at line 1 column 64"},
        {"trailing line feed and spaces", server_with("") + "\n   ", true},
        {"trailing character", server_with("") + "\n x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Server::from_json_bytes(c.text);
        EXPECT_EQ(bytes.has_value(), c.accepted) << (bytes ? "" : bytes.error().message());
        if (!c.error.empty() && !bytes) {
            // Only looked at when the reading failed; a wrong acceptance has already been reported
            // above.
            EXPECT_EQ(bytes.error().message(), c.error);
        }
        // The same text through a tree. Only acceptance is compared, not the error text.
        const auto tree = from_tree(c.text);
        EXPECT_EQ(tree.has_value(), c.accepted) << (tree ? "" : tree.error().message());
        if (bytes && tree) {
            // Where both accept, they must build equal records.
            EXPECT_EQ(*bytes, *tree);
        }
    }
}

TEST(ServerRecord, ThemeKeepsTheDefaultsOfMissingKeys) {
    // A theme with a single key: the other four are filled in one by one, not taken as missing.
    const auto server = Server::from_json_bytes(server_with(R"("theme":{"text":"000000"})"));
    ASSERT_TRUE(server);
    model::Theme expected;
    expected.text = "000000";
    EXPECT_EQ(server->theme, expected);
}

TEST(ServerRecord, OptionalTextsTellAbsentFromEmpty) {
    const auto empty = Server::from_json_bytes(server_with(R"("discord_url":"","logo_url":null)"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->discord_url, std::optional<std::string>(""));
    // An explicit null reads like a missing key.
    EXPECT_EQ(empty->logo_url, std::nullopt);
}

TEST(ServerRecord, ChannelReadsFromNameOrUnitObject) {
    // Three spellings of one value: the bare name, an object whose only member has a null value,
    // and a launch in array form, where the channel is second after the game build.
    for (const char* launch : {R"({"channel":"beta"})", R"({"channel":{"beta":null}})", R"([null,"beta"])"}) {
        SCOPED_TRACE(launch);
        const auto server = Server::from_json_bytes(server_with(std::string(R"("launch":)") + launch));
        ASSERT_TRUE(server) << server.error().message();
        EXPECT_EQ(server->launch.channel, model::UpdateChannel::Beta);
    }
}

TEST(ServerRecord, EntryInArrayFormHasEmptyCategory) {
    // Array entries go by position: title, body, category. The third may be left out, while in
    // object form a missing body is an error.
    const auto server = Server::from_json_bytes(server_with(R"("rules":[["Title","Body"]])"));
    ASSERT_TRUE(server);
    ASSERT_EQ(server->rules.size(), 1u);
    EXPECT_EQ(server->rules[0], (model::Entry{"Title", "Body", ""}));
}

// A tree keeps one value for each key, so by the time the record is read the first id is gone. The
// reader of bytes meets both and refuses the second.
TEST(ServerRecord, RepeatedIdRejectsFromBytesAndTakesTheLaterFromATree) {
    const std::string text = server_with(R"("id":"later")");
    const auto bytes = Server::from_json_bytes(text);
    ASSERT_FALSE(bytes);
    // The column is left open, as it depends on the length of `required_server`.
    EXPECT_TRUE(bytes.error().message().starts_with("duplicate field `id` at line 1 column "));
    const auto tree = from_tree(text);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->id, "later");
}

TEST(ServerRecord, WriterListsTheFifteenKeysInOrderWithNulls) {
    Server server = *Server::from_json_bytes(server_with(""));
    // Both cached paths are filled in to show that the writer passes over them: the key list below
    // has no `logo_path`, and the background is written with `id` and `url` alone.
    server.logo_path = "/cache/logo.webp";
    server.backgrounds = {{"b", "u", std::filesystem::path("/cache/b.webp")}};
    const Value value = server.to_json_value();
    std::vector<std::string> keys;
    // Iteration follows the order in which keys were written, so this pins the order of the output
    // as well as its names.
    for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "category", "description", "address", "accent", "launch",
                                              "discord_url", "theme", "categories", "rules", "updates", "logo_url",
                                              "backgrounds", "revision"}));
    // An optional without a value is written as null; its key is not dropped.
    EXPECT_TRUE(value["discord_url"].is_null());
    EXPECT_TRUE(value["logo_url"].is_null());
    EXPECT_EQ(*core::json::to_text(value["launch"]), R"({"game_build":null,"channel":"release","pure_level":0})");
    EXPECT_EQ(*core::json::to_text(value["theme"]),
              R"({"background":"271D35","background_end":"1B1426","text":"F7F0FC","subtitle":"A place for your next story","play_label":"Play"})");
    EXPECT_EQ(*core::json::to_text(value["backgrounds"]), R"([{"id":"b","url":"u"}])");
}

TEST(ServerRecord, WriteThenReadGivesAnEqualServerWithoutCachedPaths) {
    Server server = full_server();
    // Written with an indent of 2, so the reader also gets line breaks and spaces between members.
    const auto text = core::json::to_text(server.to_json_value(), 2);
    ASSERT_TRUE(text);
    const auto read = Server::from_json_bytes(*text);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, server);
    // The same check without text in between, from tree to record.
    EXPECT_EQ(*Server::from_json_value(server.to_json_value()), server);

    server.logo_path = "/cache/logo.webp";
    server.backgrounds[0].image_path = "/cache/b1.webp";
    const Server copy = server;  // copies keep the cached paths
    EXPECT_EQ(copy.logo_path, server.logo_path);
    // The paths set above exist only in memory, so a server read back from JSON comes without
    // them.
    const auto again = Server::from_json_value(copy.to_json_value());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->logo_path, std::nullopt);
    EXPECT_EQ(again->backgrounds[0].image_path, std::nullopt);
}

TEST(CatalogRecord, OneBadServerRejectsTheWholeCatalog) {
    // The two servers are identical, id included: the catalog does not refuse repeated ids.
    const auto good = model::Catalog::from_json_bytes("{\"servers\":[" + server_with("") + "," + server_with("") + "]}");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->servers.size(), 2u);
    // The second server has only an id. The good one before it is not returned on its own.
    EXPECT_FALSE(model::Catalog::from_json_bytes(R"({"servers":[)" + server_with("") + R"(,{"id":"x"}]})"));
    // `servers` is required, so an empty object is not an empty catalog.
    EXPECT_FALSE(model::Catalog::from_json_bytes("{}"));
    model::Catalog catalog{{full_server()}};
    EXPECT_EQ(*model::Catalog::from_json_value(catalog.to_json_value()), catalog);
}

TEST(AccountRecords, SessionStartEnvelopeRelease) {
    const auto session =
        core::json::parse_value(R"({"token":"t","user":{"id":"1","username":"Ann","avatar":"x"},"expires":5})");
    ASSERT_TRUE(session);
    const auto read = model::Session::from_json_value(*session);
    ASSERT_TRUE(read) << read.error().message();
    // `avatar` and `expires` are not part of the records and are ignored, at both levels.
    EXPECT_EQ(*read, (model::Session{"t", {"1", "Ann"}}));
    EXPECT_FALSE(model::Session::from_json_value(Value::parse(R"({"token":"t","user":{"id":"1"}})")));
    // The array form also works for the nested user.
    EXPECT_TRUE(model::Session::from_json_value(Value::parse(R"(["t",["1","Ann"]])")));

    EXPECT_TRUE(model::Start::from_json_bytes(R"({"url":"u","secret":"s"})"));
    // Column 5 is the closing bracket of the five characters. `Start` needs both its elements,
    // hence "with 2 elements"; `Preferences` may leave out its third, hence "at least 2" below.
    EXPECT_EQ(model::Start::from_json_bytes(R"(["u"])").error().message(),
              "invalid length 1, expected struct Start with 2 elements at line 1 column 5");
    EXPECT_EQ(model::Preferences::from_json_text(R"(["u"])").error().message(),
              "invalid length 1, expected struct Preferences with at least 2 elements at line 1 column 5");

    EXPECT_TRUE(model::Envelope::from_json_bytes(R"({"payload":"p","signature":"s"})"));
    // A complete second value after the first is refused, not ignored.
    EXPECT_FALSE(model::Envelope::from_json_bytes(R"({"payload":"p","signature":"s"} {"payload":"p","signature":"s"})"));

    const std::string release = R"({"version":"0.3.0","filename":"setup.exe","size":1024,"sha256":"ab","channel":"nightly","target":"windows-x64"})";
    const auto ok = model::Release::from_json_bytes(release);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->size, 1024u);
    EXPECT_EQ(ok->channel, "nightly");
    std::string digits = release;
    // The first "1024" in the text is the size. Putting it in quotes turns the number into a
    // string, which is not converted back.
    digits.replace(digits.find("1024"), 4, "\"1024\"");
    EXPECT_FALSE(model::Release::from_json_bytes(digits));
    EXPECT_FALSE(model::Release::from_json_bytes(R"({"version":"0.3.0"})"));
}

TEST(PreferencesRecord, ReadsByTheFieldRules) {
    struct PrefCase {
        const char* name;
        std::string text;
        // No value means that both ways of reading must refuse the text.
        std::optional<model::Preferences> expected;
    };
    // A language is trimmed and matched to a known one: "  th-TH  " becomes "th", and an unknown
    // "fr" falls back to "en". Blank text and null count as no choice. A value of the wrong kind
    // is still an error, as is a missing `favorites`, while `selected` and `language` may be
    // absent.
    const PrefCase cases[] = {
        {"nulls and empty", R"({"selected":null,"favorites":[],"language":null})", model::Preferences{}},
        {"language trimmed and normalised", R"({"favorites":[],"language":"  th-TH  "})",
         model::Preferences{std::nullopt, {}, "th"}},
        {"unknown language", R"({"favorites":[],"language":"fr"})", model::Preferences{std::nullopt, {}, "en"}},
        {"blank language", R"({"favorites":[],"language":"   "})", model::Preferences{}},
        {"empty language", R"({"favorites":[],"language":""})", model::Preferences{}},
        {"language a number", R"({"favorites":[],"language":1})", std::nullopt},
        {"repeated favourite", R"({"favorites":["a","b","a"]})", model::Preferences{std::nullopt, {"a", "b"}, ""}},
        {"no favorites", R"({"selected":"a","language":"en"})", std::nullopt},
        {"empty selected", R"({"selected":"","favorites":[]})", model::Preferences{"", {}, ""}},
        {"selected a number", R"({"selected":1,"favorites":[]})", std::nullopt},
        {"array of selection and favourites", R"(["a",["b","c"]])", model::Preferences{"a", {"b", "c"}, ""}},
        {"array of one element", R"(["a"])", std::nullopt},
        {"empty array", "[]", std::nullopt},
        {"empty object", "{}", std::nullopt},
    };
    for (const PrefCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = model::Preferences::from_json_text(c.text);
        // Stops the test on a mismatch, so `c.expected` certainly holds a value where it is
        // dereferenced below.
        ASSERT_EQ(read.has_value(), c.expected.has_value()) << (read ? "" : read.error().message());
        if (read) {
            EXPECT_EQ(*read, *c.expected);
        }
        const auto tree = core::json::parse_value(c.text);
        // Each text is well-formed JSON, so a refusal after this point comes from the field rules.
        ASSERT_TRUE(tree);
        const auto from_tree = model::Preferences::from_json_value(*tree);
        ASSERT_EQ(from_tree.has_value(), c.expected.has_value());
        if (from_tree) {
            EXPECT_EQ(*from_tree, *c.expected);
        }
    }
}

TEST(DocumentRecords, ReadRequiredSections) {
    const std::string text =
        R"({"terms":{"sections":[{"heading":"H","body":"B"},["H2","B2"]]},"privacy":[[]]})";
    const auto documents = model::Documents::from_json_text(text);
    ASSERT_TRUE(documents) << documents.error().message();
    // One section is written as an object and the other as an array; a list may mix the two.
    EXPECT_EQ(documents->terms.sections.size(), 2u);
    EXPECT_EQ(documents->terms.sections[1], (model::Section{"H2", "B2"}));
    // `[[]]` is a document in array form: the outer array is the document, the inner one its empty
    // list of sections.
    EXPECT_TRUE(documents->privacy.sections.empty());
    EXPECT_FALSE(model::Documents::from_json_text(R"({"terms":{"sections":[]}})"));
    EXPECT_FALSE(model::Documents::from_json_text(R"({"terms":{"sections":[{"heading":1,"body":"B"}]},"privacy":{"sections":[]}})"));
    // Here `terms` is an array without that one element, so its sections are missing.
    EXPECT_FALSE(model::Documents::from_json_text(R"({"terms":[],"privacy":[[]]})"));
}

TEST(Records, WriteThenReadGivesAnEqualRecordForEveryType) {
    const model::User user{"42", "Ann \u00e9"};
    const model::Session session{"token", user};
    const model::Start start{"https://api/auth/discord?x=1", "secret"};
    const model::Envelope envelope{"cGF5bG9hZA", "c2ln"};
    // The size is 2^64 - 1, to show that the largest value survives the text.
    const model::Release release{"1.2.3", "setup.exe", 18446744073709551615u, "ab12", "stable", "windows-x64"};
    const model::Preferences preferences{"city", {"a", "\u0e01"}, "zh-TW"};
    // The terms hold one section, which is also tested by itself below; the privacy document has
    // none.
    const model::Documents documents{{{{"H", "B"}}}, {{}}};
    const model::LaunchSettings launch{std::nullopt, model::UpdateChannel::Beta, 1};
    const model::Theme theme{"000000", "111111", "222222", "", "Go"};
    const model::Entry entry{"t", "b", ""};
    // The path must stay empty, since it is not written and the copy read back would differ.
    const model::BackgroundImage background{"b", "u", std::nullopt};

    // Goes from record to tree to text and back again, so the text form is tested too. `record` is
    // a const reference, so its plain type has to be recovered before the static reader can be
    // called on it.
    auto round_trip = [](const auto& record) {
        using T = std::remove_cvref_t<decltype(record)>;
        const auto text = core::json::to_text(record.to_json_value());
        EXPECT_TRUE(text);
        const auto tree = core::json::parse_value(*text);
        EXPECT_TRUE(tree);
        const auto read = T::from_json_value(*tree);
        EXPECT_TRUE(read) << (read ? "" : read.error().message());
        // Guards the dereference, as the expectation above reports a failure but carries on.
        if (read) {
            EXPECT_EQ(*read, record);
        }
    };
    round_trip(user);
    round_trip(session);
    round_trip(start);
    round_trip(envelope);
    round_trip(release);
    round_trip(preferences);
    round_trip(documents);
    // The nested records are also checked alone, each with its own writer and reader.
    round_trip(documents.terms);
    round_trip(documents.terms.sections[0]);
    round_trip(launch);
    round_trip(theme);
    round_trip(entry);
    round_trip(background);
    round_trip(full_server());
    round_trip(model::Catalog{{full_server(), full_server()}});

    // The lambda reads by way of a tree only, so the direct readers of bytes get their own check
    // for these two types.
    EXPECT_EQ(*model::Session::from_json_bytes(*core::json::to_text(session.to_json_value())), session);
    EXPECT_EQ(*model::Release::from_json_bytes(*core::json::to_text(release.to_json_value())), release);
}

TEST(UpdateChannel, NamesInOrder) {
    EXPECT_EQ(model::channel_name(model::UpdateChannel::Release), "release");
    EXPECT_EQ(model::channel_name(model::UpdateChannel::Beta), "beta");
    EXPECT_EQ(model::channel_name(model::UpdateChannel::Latest), "latest");
    EXPECT_EQ(model::to_json_value(model::UpdateChannel::Latest), Value("latest"));
    // Pins the number behind the name, so a channel added or moved ahead of it fails here.
    EXPECT_EQ(static_cast<int>(model::UpdateChannel::Latest), 2);
}

}  // namespace
