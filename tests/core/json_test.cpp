// The strict reader and the value tree: kinds, widths, both forms, repeated keys, depth, positions.
#include "core/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::json::Presence;
using core::json::Value;

enum class Colour { Red, Green };

struct Inner {
    std::string name;
    std::uint8_t level = 0;
    friend bool operator==(const Inner&, const Inner&) = default;
};

// Members left out of a document keep the initialisers given here. An optional accepts null while
// a plain field refuses it: build may be null, revision may not.
struct Sample {
    std::string id;
    std::optional<std::string> note;
    std::optional<std::uint32_t> build;
    std::uint64_t revision = 0;
    Colour colour = Colour::Red;
    Inner inner;
    std::vector<std::string> tags;
    std::set<std::string> ids;
    std::vector<Inner> items;
    friend bool operator==(const Sample&, const Sample&) = default;
};

// A record that nests itself through a list, to build any depth of arrays.
struct Nest {
    std::vector<Nest> inner;
};

}  // namespace

// The specialisations stand outside the unnamed namespace because they must be declared in a
// namespace that encloses the template. They also have to come before the first read that would
// instantiate them.
template <>
struct core::json::EnumNames<Colour> {
    static constexpr std::string_view expected = "enum Colour";
    // Order ties names to enumerators: red is index 0, Colour::Red, and green is index 1,
    // Colour::Green. Matching is exact, so "Green" is refused.
    static constexpr std::array<std::string_view, 2> names{"red", "green"};
};

template <>
struct core::json::Record<Inner> {
    static constexpr std::string_view expected = "struct Inner";
    // The order of entries is also the order of the array form, so ["n",2] sets name and then
    // level; reordering them changes what such documents mean. The entries must share one type for
    // std::array to deduce its element type, whatever the types of the members.
    static constexpr std::array fields{
        field<&Inner::name>("name", Presence::required),
        field<&Inner::level>("level"),
    };
};

template <>
struct core::json::Record<Sample> {
    static constexpr std::string_view expected = "struct Sample";
    // Only id is required, so the array form may stop after one element: ["a"] is complete and []
    // is too short. In ["a",null,7] the third position is build.
    static constexpr std::array fields{
        field<&Sample::id>("id", Presence::required),
        field<&Sample::note>("note"),
        field<&Sample::build>("build"),
        field<&Sample::revision>("revision"),
        field<&Sample::colour>("colour"),
        field<&Sample::inner>("inner"),
        field<&Sample::tags>("tags"),
        field<&Sample::ids>("ids"),
        field<&Sample::items>("items"),
    };
};

template <>
struct core::json::Record<Nest> {
    static constexpr std::string_view expected = "struct Nest";
    // With no required field, [] is a valid Nest. Deeper brackets alternate between the record in
    // array form and its list: [[[]]] is a Nest whose list holds one empty Nest.
    static constexpr std::array fields{field<&Nest::inner>("inner")};
};

namespace {

// Reads straight from the text, so it still sees repeated keys and source positions.
core::Result<Sample> from_bytes(std::string_view text) { return core::json::read_bytes<Sample>(text); }

// Builds the whole tree first and reads the record from that. Repeated keys have been merged by
// then, which is why the two paths can differ.
core::Result<Sample> from_tree(std::string_view text) {
    auto tree = core::json::parse_value(text);
    if (!tree) return std::unexpected(tree.error());
    return core::json::read_value<Sample>(*tree);
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct Case {
    const char* name;
    std::string text;
    bool accepted;
    std::string error = {};  // the message on the bytes path, when given
};

// A number too large for a double is accepted under an undeclared key, but refused where a
// declared field, a list element or the document itself has to read it. Integers are judged by how
// they are written, so 3.0, 1e2 and -0 do not fit a u64. For a u8, 256 is an invalid value, while
// an integer beyond the u64 range is reported as an invalid type.
TEST(JsonReader, AcceptsAndRejectsByKindOnBothPaths) {
    // Columns count from 1, and for a refused value they give its last character: 38 characters
    // precede the 256 of the u8 row, so its last digit is column 41. The rows with a NUL pass an
    // explicit length, since a std::string made from the literal alone would stop there: 10 bytes,
    // the NUL and 10 more make 21.
    const Case cases[] = {
        {"only the required key", R"({"id":"a"})", true},
        {"missing required key", R"({"note":"x"})", false, "missing field `id` at line 1 column 12"},
        {"id of wrong kind", R"({"id":3})", false, "invalid type: integer `3`, expected a string at line 1 column 7"},
        {"id null", R"({"id":null})", false},
        {"optional text null", R"({"id":"a","note":null})", true},
        {"optional text number", R"({"id":"a","note":1})", false},
        {"u8 at its limit", R"({"id":"a","inner":{"name":"n","level":255}})", true},
        {"u8 beyond", R"({"id":"a","inner":{"name":"n","level":256}})", false,
         "invalid value: integer `256`, expected u8 at line 1 column 41"},
        {"u32 at its limit", R"({"id":"a","build":4294967295})", true},
        {"u32 beyond", R"({"id":"a","build":4294967296})", false},
        {"u64 at its limit", R"({"id":"a","revision":18446744073709551615})", true},
        {"u64 beyond", R"({"id":"a","revision":18446744073709551616})", false,
         "invalid type: integer `18446744073709551616`, expected u64 at line 1 column 41"},
        {"integer as fraction", R"({"id":"a","revision":3.0})", false,
         "invalid type: floating point `3.0`, expected u64 at line 1 column 24"},
        {"integer with exponent", R"({"id":"a","revision":1e2})", false},
        {"negative integer", R"({"id":"a","revision":-1})", false},
        {"negative zero", R"({"id":"a","revision":-0})", false},
        {"digits in a string", R"({"id":"a","revision":"3"})", false},
        {"integer null", R"({"id":"a","revision":null})", false},
        {"optional integer null", R"({"id":"a","build":null})", true},
        {"nested record null", R"({"id":"a","inner":null})", false},
        {"nested record in array form", R"({"id":"a","inner":["n",2]})", true},
        {"nested record array too long", R"({"id":"a","inner":["n",2,3]})", false,
         "invalid length 3, expected struct Inner with at most 2 elements at line 1 column 27"},
        {"list element of wrong kind", R"({"id":"a","tags":["x",1]})", false},
        {"list of wrong kind", R"({"id":"a","tags":"x"})", false},
        {"list of records, one bad", R"({"id":"a","items":[{"name":"x"},{"level":1}]})", false},
        {"enum name", R"({"id":"a","colour":"green"})", true},
        {"enum name in another case", R"({"id":"a","colour":"Green"})", false,
         "unknown variant `Green`, expected one of `red`, `green` at line 1 column 26"},
        {"enum object with null", R"({"id":"a","colour":{"green":null}})", true},
        {"enum object with a value", R"({"id":"a","colour":{"green":1}})", false},
        {"enum empty object", R"({"id":"a","colour":{}})", false},
        {"enum object with two keys", R"({"id":"a","colour":{"red":null,"green":null}})", false},
        {"enum number", R"({"id":"a","colour":0})", false},
        {"escaped key matches after decoding", R"({"\u0069d":"a"})", true},
        {"key differing in case is unknown", R"({"ID":"a"})", false},
        {"unknown key with any value", R"({"x":{"deep":[1,{"y":[null,true,"s",2.5]}]},"id":"a","z":-4})", true},
        {"unknown key holding a number beyond double range", R"({"id":"a","x":1e400})", true},
        {"unknown key holding a negative number beyond double range", R"({"x":-1.5E+400,"id":"a"})", true},
        {"unknown key holding an integer of 400 digits", "{\"x\":" + std::string(400, '9') + ",\"id\":\"a\"}", true},
        {"number beyond double range deep in an unknown value", R"({"x":[{"y":[0,1e400,"1e400"]}],"id":"a"})", true},
        {"number below double range under an unknown key", R"({"x":1e-400,"id":"a"})", true},
        {"largest double under an unknown key", R"({"x":1.7976931348623157e308,"id":"a"})", true},
        {"malformed number under an unknown key", R"({"x":1e,"id":"a"})", false},
        {"declared field holding a number beyond double range", R"({"id":"a","revision":1e400})", false,
         "number overflow parsing '1e400' at line 1 column 26"},
        {"optional field holding a number beyond double range", R"({"id":"a","build":-1e400})", false},
        {"list element beyond double range", R"({"id":"a","tags":[1e400]})", false},
        {"array form with a number beyond double range", R"(["a",null,1e400])", false},
        {"number beyond double range as the document", "1e400", false},
        {"array form", R"(["a",null,7])", true},
        {"array form too short", R"([])", false, "invalid length 0, expected struct Sample with at least 1 element at line 1 column 2"},
        {"string document", R"("a")", false},
        {"null document", "null", false},
        {"empty document", "", false},
        {"trailing white space", "{\"id\":\"a\"} \n\t\r ", true},
        {"trailing text", R"({"id":"a"} x)", false, "trailing characters at line 1 column 12"},
        {"second document", R"({"id":"a"}{"id":"b"})", false},
        // The parser underneath stops at a NUL byte as if the input ended there.
        {"NUL and a second document after it", std::string("{\"id\":\"a\"}\0{\"id\":\"b\"}", 21), false,
         "trailing characters at line 1 column 11"},
        {"NUL as the last byte", std::string("{\"id\":\"a\"} \0", 12), false, "trailing characters at line 1 column 12"},
        {"NUL inside the document", std::string("{\"id\":\0\"a\"}", 11), false},
        {"byte-order mark", "\xEF\xBB\xBF{\"id\":\"a\"}", false, "expected value, found a byte-order mark at line 1 column 1"},
        {"vertical tab before the document", "\v{\"id\":\"a\"}", false},
        {"malformed", R"({"id":"a",})", false},
        {"position on a later line", "{\n  \"id\": \"a\",\n  \"revision\": true\n}", false,
         "invalid type: boolean `true`, expected u64 at line 3 column 18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = from_bytes(c.text);
        // error() may be called only when no value is held, hence the test before streaming the
        // message.
        EXPECT_EQ(bytes.has_value(), c.accepted) << (bytes ? "" : bytes.error().message());
        // Messages are compared on this path alone, because a record read from a tree has no line
        // or column to report.
        if (!c.error.empty() && !bytes) {
            EXPECT_EQ(bytes.error().message(), c.error);
        }
        const auto tree = from_tree(c.text);
        EXPECT_EQ(tree.has_value(), c.accepted) << (tree ? "" : tree.error().message());
        // A row that repeats a declared key would not fit this table: the bytes path refuses it
        // and the tree path accepts it.
        if (bytes && tree) {
            EXPECT_EQ(*bytes, *tree);
        }
    }
}

TEST(JsonReader, ReadsEveryFieldAndKeepsDefaults) {
    // The keys of inner come in reverse order, ids repeats b, and the first item uses the array
    // form without a level, which then stays 0.
    const auto full = from_bytes(R"({"id":"a","note":"","build":7,"revision":9,"colour":"green",
        "inner":{"level":3,"name":"n"},"tags":["x","y"],"ids":["b","a","b"],"items":[["p"],{"name":"q","level":1}]})");
    ASSERT_TRUE(full) << full.error().message();
    // An empty string is a present value, distinct from nullopt.
    EXPECT_EQ(full->note, std::optional<std::string>(""));
    EXPECT_EQ(full->build, 7u);
    EXPECT_EQ(full->revision, 9u);
    EXPECT_EQ(full->colour, Colour::Green);
    EXPECT_EQ(full->inner, (Inner{"n", 3}));
    EXPECT_EQ(full->tags, (std::vector<std::string>{"x", "y"}));
    // The repeated b collapses in the set without an error.
    EXPECT_EQ(full->ids, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(full->items, (std::vector<Inner>{{"p", 0}, {"q", 1}}));

    const auto bare = from_bytes(R"(["a"])");
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, Sample{.id = "a"});
}

TEST(JsonReader, RepeatedKeyRejectsFromBytesButTakesTheLaterValueFromATree) {
    const std::string text = R"({"id":"first","revision":1,"id":"second"})";
    const auto bytes = from_bytes(text);
    ASSERT_FALSE(bytes);
    // Column 31 is the closing quote of the second id key, so the repeat is reported at the key
    // and not at its value.
    EXPECT_EQ(bytes.error().message(), "duplicate field `id` at line 1 column 31");

    const auto tree = core::json::parse_value(text);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 2u);
    EXPECT_EQ(tree->begin().key(), "id");
    // The merged member stays in the first one's place and holds the later value.
    EXPECT_EQ(tree->begin().value(), "second");
    const auto sample = core::json::read_value<Sample>(*tree);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->id, "second");

    // Keys compare after their escapes are decoded.
    const auto escaped = from_bytes(R"({"id":"a","\u0069d":"b"})");
    ASSERT_FALSE(escaped);
    EXPECT_EQ(escaped.error().message(), "duplicate field `id` at line 1 column 19");
    EXPECT_EQ(from_tree(R"({"id":"a","\u0069d":"b"})")->id, "b");

    // A repeated key that the record does not declare is skipped on both paths.
    EXPECT_TRUE(from_bytes(R"({"x":1,"id":"a","x":2})"));
}

TEST(JsonReader, NestingIsCappedForRecordsButNotForSkippedValues) {
    // 127 open arrays are allowed and the 128th is refused at its own bracket, which is column
    // 128.
    EXPECT_TRUE(core::json::read_bytes<Nest>(nested(127)));
    const auto deep = core::json::read_bytes<Nest>(nested(128));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message(), "recursion limit exceeded at line 1 column 128");

    EXPECT_TRUE(core::json::parse_value(nested(127)));
    // The tree parser has the same cap, so a very deep unknown value can be read only on the bytes
    // path.
    EXPECT_FALSE(core::json::parse_value(nested(128)));

    // Far deeper than any stack would survive if skipping recursed.
    const std::string skipped = R"({"id":"a","unknown":)" + nested(200000) + "}";
    EXPECT_TRUE(from_bytes(skipped));
}

TEST(JsonReader, InvalidUtf8IsRejectedOnBothPaths) {
    // The byte FF never occurs in UTF-8. In the next case C3 announces a second byte, but the
    // closing quote follows.
    EXPECT_FALSE(from_bytes("{\"id\":\"\xFF\"}"));
    EXPECT_FALSE(core::json::parse_value("{\"id\":\"\xC3\"}"));

    Value tree = Value::object();
    // A tree built in code has not passed the parser, so read_value has to refuse the bad string
    // itself.
    tree["id"] = std::string("\xFF");
    EXPECT_FALSE(core::json::read_value<Sample>(tree));
}

TEST(JsonReader, NumbersBuiltByCodeAreReadByTheirValue) {
    Value tree = Value::object();
    tree["id"] = "a";
    tree["revision"] = 5;  // a signed integer in the tree
    tree["build"] = 7u;
    const auto sample = core::json::read_value<Sample>(tree);
    ASSERT_TRUE(sample) << sample.error().message();
    EXPECT_EQ(sample->revision, 5u);
    // The signedness of the stored integer does not matter but its value does: 5 fits a u64 and -5
    // does not.
    tree["revision"] = -5;
    EXPECT_FALSE(core::json::read_value<Sample>(tree));
    // A stored floating point number is refused even when it is whole, like 3.0 in text.
    tree["revision"] = 5.0;
    EXPECT_FALSE(core::json::read_value<Sample>(tree));
}

TEST(JsonValue, ParsesAnyValueAndWritesText) {
    const auto tree = core::json::parse_value(R"( {"b":[1,-2,3.5,"x",true,null],"a":{}} )");
    ASSERT_TRUE(tree);
    const auto compact = core::json::to_text(*tree);
    ASSERT_TRUE(compact);
    // Members keep their written order, b before a; only the outer white space is gone.
    EXPECT_EQ(*compact, R"({"b":[1,-2,3.5,"x",true,null],"a":{}})");
    // The 2 is the indent per level. An empty array stays on one line, and é is written as itself,
    // not as an escape.
    const auto pretty = core::json::to_text(Value::parse(R"({"a":[],"b":["é"]})"), 2);
    ASSERT_TRUE(pretty);
    EXPECT_EQ(*pretty, "{\n  \"a\": [],\n  \"b\": [\n    \"é\"\n  ]\n}");

    // JSON text must be UTF-8, so a string that is not makes the write fail instead of giving bad
    // output.
    EXPECT_FALSE(core::json::to_text(Value(std::string("\xFF"))));
    for (const char* bad : {"", "\xEF\xBB\xBF{}", "{} x", "[1,]", "{\"a\" 1}"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(core::json::parse_value(bad));
    }
}

TEST(JsonValue, NumbersBeyondDoubleRangeStandAsInfinitiesAndTextsStayAsWritten) {
    // The texts hold what a number beyond double range looks like, after an escaped quote too.
    const auto tree = core::json::parse_value(R"({"a":1e400,"b":[-2E+999],"s":"x, 1e400","t":"\", 1e400","c":1e308})");
    ASSERT_TRUE(tree) << tree.error().message();
    const double infinity = std::numeric_limits<double>::infinity();
    // A number too large for a double becomes an infinity that keeps its sign, while 1e308 still
    // fits and stays finite.
    EXPECT_EQ((*tree)["a"].get<double>(), infinity);
    EXPECT_EQ((*tree)["b"][0].get<double>(), -infinity);
    EXPECT_EQ((*tree)["s"], "x, 1e400");
    EXPECT_EQ((*tree)["t"], "\", 1e400");
    EXPECT_EQ((*tree)["c"].get<double>(), 1e308);

    Value sample = Value::object();
    sample["id"] = "a";
    // An infinity in a declared field is refused as an overflow, which is how 1e400 fails on the
    // tree path too. No position follows the message, since a tree has none.
    sample["revision"] = infinity;
    const auto read = core::json::read_value<Sample>(sample);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(), "number overflow");
}

TEST(JsonValue, SyntaxErrorsQuoteNoControlCharacters) {
    // Here text is malformed input, and quoted is what the message has to show in place of the raw
    // bytes: a code point marker such as U+007F in angle brackets for a control character, or
    // U+FFFD for a byte that is not UTF-8.
    const struct {
        const char* name;
        std::string text;
        std::string quoted;
    } cases[] = {
        {"delete", "\x7F\"clients\":1}", "<U+007F>"},
        {"C1 next line in a string", "[\"\xC2\x85\x01\"]", "<U+0085><U+0001>"},
        {"escape", "[\x1B[2J]", "<U+001B>"},
        {"bytes that are not UTF-8", "[\xFF]", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& message : {core::json::parse_value(c.text).error().message(),
                                    core::json::read_bytes<Sample>(c.text).error().message()}) {
            EXPECT_NE(message.find(c.quoted), std::string::npos) << message;
            // The cast matters where char is signed: bytes above 7F would be negative and fail the
            // comparison.
            for (const char byte : message) EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F) << message;
            // U+0085 is encoded as C2 85, two bytes that each pass the loop above, so the pair is
            // searched for separately.
            EXPECT_EQ(message.find("\xC2\x85"), std::string::npos) << message;
        }
    }
}

TEST(JsonValue, ManyRepeatedKeysKeepTheirFirstPlaces) {
    std::string text = "{";
    // Each of the 1000 keys appears 20 times: k7 gets 7, then 1007 and so on up to 19007, which
    // must win.
    for (int i = 0; i < 20000; ++i) text += "\"k" + std::to_string(i % 1000) + "\":" + std::to_string(i) + ",";
    // Completes the object after the last comma, and repeats k0 in an object inside an array to
    // show that merging also happens at depth.
    text += "\"end\":[{\"k0\":1,\"k0\":[2]}]}";
    const auto tree = core::json::parse_value(text);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 1001u);
    auto it = tree->begin();
    for (int i = 0; i < 1000; ++i, ++it) {
        ASSERT_EQ(it.key(), "k" + std::to_string(i));
        ASSERT_EQ(it.value(), 19000 + i);
    }
    EXPECT_EQ(*core::json::to_text((*tree)["end"]), R"([{"k0":[2]}])");
}

}  // namespace
