// The strict JSON reader and every record read from outside: the bytes reader and the value-tree
// reader agree, a record's own JSON reads back equal, errors point inside the input, and the value
// tree's text reads back to the same text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/unicode.h"
#include "model/records.h"
#include "support.h"

namespace {

// "... at line L column C" names a place inside the bytes (column 0 is before a line's first byte).
void check_position(std::string_view bytes, const std::string& message) {
    const std::size_t at = message.rfind(" at line ");
    FUZZ_CHECK(at != std::string::npos, message);
    unsigned long line = 0;
    unsigned long column = 0;
    FUZZ_CHECK(std::sscanf(message.c_str() + at, " at line %lu column %lu", &line, &column) == 2, message);
    std::size_t line_start = 0;
    for (unsigned long l = 1; l < line; ++l) {
        const std::size_t feed = bytes.find('\n', line_start);
        FUZZ_CHECK(feed != std::string_view::npos, message);
        line_start = feed + 1;
    }
    FUZZ_CHECK(line >= 1 && line_start + column <= bytes.size(), message);
    FUZZ_CHECK(core::is_valid_utf8(message), message);
}

core::Result<core::json::Value> tree_of(std::string_view bytes) { return core::json::parse_value(bytes); }

// A record read from bytes (or text) and from a value tree: both readers agree and the record's own
// JSON reads back equal. `read` is the record's reader of bytes or of text.
template <typename R, core::Result<R> (*read)(std::string_view)>
void check_record(std::string_view bytes, const core::Result<core::json::Value>& tree) {
    const auto from_bytes = read(bytes);
    if (!from_bytes) check_position(bytes, from_bytes.error().message());
    if (!tree) {
        FUZZ_CHECK(!from_bytes, "the bytes reader took a document the value parser refused");
        return;
    }
    const auto from_tree = R::from_json_value(*tree);
    if (from_bytes) {
        FUZZ_CHECK(from_tree.has_value(), from_tree.error().message());
        FUZZ_CHECK(*from_bytes == *from_tree, "the two readers read different records");
    }
    if (!from_tree) return;
    const auto text = core::json::to_text(from_tree->to_json_value());
    FUZZ_CHECK(text.has_value(), text.error().message());
    const auto again = read(*text);
    FUZZ_CHECK(again.has_value(), again.error().message() + " in " + *text);
    FUZZ_CHECK(*again == *from_tree, "a record's own JSON read back different: " + *text);
}

void check_tree(std::string_view bytes, const core::Result<core::json::Value>& tree) {
    if (!tree) {
        check_position(bytes, tree.error().message());
        return;
    }
    // Infinities (numbers beyond double range) are written as null, so the text is compared after
    // one round: writing and reading again must then be stable.
    const auto text = core::json::to_text(*tree);
    if (!text) return;  // a string of the tree is not UTF-8: impossible from parsed bytes
    const auto reparsed = core::json::parse_value(*text);
    FUZZ_CHECK(reparsed.has_value(), reparsed.error().message() + " in " + *text);
    const auto again = core::json::to_text(*reparsed);
    FUZZ_CHECK(again.has_value() && *again == *text, *text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytes_of(data, size);
    const auto tree = tree_of(bytes);
    check_tree(bytes, tree);
    if (tree) {
        const auto text = core::json::to_text(*tree);
        FUZZ_CHECK(text.has_value(), "a parsed tree holds a string that is not UTF-8");
    }
    check_record<model::Catalog, &model::Catalog::from_json_bytes>(bytes, tree);
    check_record<model::Server, &model::Server::from_json_bytes>(bytes, tree);
    check_record<model::User, &model::User::from_json_bytes>(bytes, tree);
    check_record<model::Session, &model::Session::from_json_bytes>(bytes, tree);
    check_record<model::Start, &model::Start::from_json_bytes>(bytes, tree);
    check_record<model::Envelope, &model::Envelope::from_json_bytes>(bytes, tree);
    check_record<model::Release, &model::Release::from_json_bytes>(bytes, tree);
    check_record<model::Preferences, &model::Preferences::from_json_text>(bytes, tree);
    check_record<model::Documents, &model::Documents::from_json_text>(bytes, tree);
    return 0;
}
