// The strict reader's event loop (over nlohmann's SAX parser and over value trees), the value tree
// parser, and the wording of JSON errors.
#include "core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_map>

#include "core/unicode.h"

namespace core::json {

// ---- Errors -------------------------------------------------------------------------------------

Error invalid_type(std::string_view unexpected, std::string_view expected) {
    return Error("invalid type: " + std::string(unexpected) + ", expected " + std::string(expected));
}

Error invalid_value(std::string_view unexpected, std::string_view expected) {
    return Error("invalid value: " + std::string(unexpected) + ", expected " + std::string(expected));
}

Error missing_field(std::string_view key) { return Error("missing field `" + std::string(key) + "`"); }

Error duplicate_field(std::string_view key) { return Error("duplicate field `" + std::string(key) + "`"); }

std::string describe_string(std::string_view value) {
    // Escaped as JSON, so control characters cannot reach a status line raw.
    return "string " + Value(std::string(value)).dump(-1, ' ', false, Value::error_handler_t::replace);
}

std::string describe_unsigned(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string describe_negative(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string describe_number(std::string_view text) {
    // The parser hands integers beyond 64 bits over as floating point; name them as what was written.
    const bool integer_literal = text.find_first_of(".eE") == std::string_view::npos;
    return (integer_literal ? "integer `" : "floating point `") + std::string(text) + "`";
}

Result<std::optional<Slot>> Frame::key(std::string_view) {
    return std::unexpected(Error("unexpected object key"));
}

Result<std::optional<Slot>> Frame::element() { return std::unexpected(Error("unexpected array element")); }

namespace detail {

Error unknown_variant(std::string_view name, const std::string_view* names, std::size_t count) {
    std::string text = "unknown variant `" + std::string(name) + "`, expected one of ";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ", ";
        text += "`" + std::string(names[i]) + "`";
    }
    return Error(std::move(text));
}

Error enum_object_size(std::string_view expected) {
    return invalid_type("map that does not hold exactly one key", expected);
}

Error invalid_length(std::size_t found, std::string_view expected, std::size_t fewest, std::size_t most) {
    const std::size_t count = found < fewest ? fewest : most;
    const char* bound = fewest == most ? "" : found < fewest ? "at least " : "at most ";
    return Error("invalid length " + std::to_string(found) + ", expected " + std::string(expected) + " with " + bound +
                 std::to_string(count) + (count == 1 ? " element" : " elements"));
}

}  // namespace detail

namespace {

constexpr std::string_view too_deep = "recursion limit exceeded";

// A JSON number token starting at `at`: its end, or none when the longest run of number characters
// there is not one well-formed number (the parser then reports the fault itself).
std::optional<std::size_t> number_end(std::string_view bytes, std::size_t at) {
    const auto digit = [&](std::size_t i) { return i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; };
    const auto digits = [&](std::size_t i) {
        while (digit(i)) ++i;
        return i;
    };
    std::size_t i = at;
    if (i < bytes.size() && bytes[i] == '-') ++i;
    if (!digit(i)) return std::nullopt;
    i = bytes[i] == '0' ? i + 1 : digits(i);
    if (i < bytes.size() && bytes[i] == '.') {
        if (!digit(i + 1)) return std::nullopt;
        i = digits(i + 1);
    }
    if (i < bytes.size() && (bytes[i] == 'e' || bytes[i] == 'E')) {
        ++i;
        if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) ++i;
        if (!digit(i)) return std::nullopt;
        i = digits(i);
    }
    if (i < bytes.size() && std::string_view("0123456789+-.eE").find(bytes[i]) != std::string_view::npos) {
        return std::nullopt;
    }
    return i;
}

// Whether a well-formed number lies beyond the range of a double (tiny ones round to zero instead).
bool beyond_double(std::string_view number) {
    // Without an exponent, fewer digits than the largest double has cannot reach it.
    if (number.size() < 309 && number.find_first_of("eE") == std::string_view::npos) return false;
    if (number.front() == '-') number.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc::result_out_of_range) return false;
    // Out of range either way: the decimal exponent of the first significant digit tells which.
    const std::size_t exponent_at = std::min(number.find_first_of("eE"), number.size());
    const std::string_view mantissa = number.substr(0, exponent_at);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    long long magnitude = first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
    if (exponent_at < number.size()) {
        std::string_view exponent = number.substr(exponent_at + 1);
        const bool negative = exponent.front() == '-';
        if (exponent.front() == '+' || negative) exponent.remove_prefix(1);
        long long value_of_exponent = 0;
        for (const char c : exponent) value_of_exponent = std::min(value_of_exponent * 10 + (c - '0'), 1'000'000LL);
        magnitude += negative ? -value_of_exponent : value_of_exponent;
    }
    return magnitude > 0;
}

// Where in the bytes the parser has got to, and what it is given to read. The iterator the parser
// reads through counts the bytes it has taken, so an error can say "at line L column C" for the last
// byte read. The parser itself stops at a number beyond the range of a double, wherever it stands;
// such a number is handed to it as "0" padded with spaces, and the readers are told what was written,
// so a skipped value can be any well-formed JSON while a field that takes the number still rejects it.
class Position {
public:
    explicit Position(std::string_view bytes) : bytes_(bytes) {}

    // The byte at `at` as the parser sees it; asked once per byte, in order.
    char byte_at(std::size_t at) {
        if (at < blank_end_) return at == blank_start_ ? '0' : ' ';
        const char c = bytes_[at];
        if (in_string_) {
            if (escaped_) escaped_ = false;
            else if (c == '\\') escaped_ = true;
            else if (c == '"') in_string_ = false;
            return c;
        }
        if (c == '"') {
            in_string_ = true;
            return c;
        }
        const bool number_start = c == '-' || (c >= '0' && c <= '9');
        if (number_start && (at == 0 || std::string_view(" \t\n\r:,[").find(bytes_[at - 1]) != std::string_view::npos)) {
            const auto end = number_end(bytes_, at);
            if (end && beyond_double(bytes_.substr(at, *end - at))) {
                blank_start_ = at;
                blank_end_ = *end;
                beyond_.emplace(bytes_.substr(at, *end - at));
                return '0';
            }
        }
        return c;
    }
    void advance() { ++consumed_; }

    // The number beyond double range that the parser has just reported as "0", if it was one.
    std::optional<std::string> take_beyond_double() { return std::exchange(beyond_, std::nullopt); }

    // The parser has read one byte past a number to see where it ends; errors point at the number.
    void after_number() {
        // A padded number ends, for the parser, at its first space; errors point at its last byte.
        if (consumed_ > blank_start_ && consumed_ <= blank_end_) {
            number_end_ = blank_end_;
            return;
        }
        if (consumed_ == 0 || consumed_ > bytes_.size()) return;
        const char last = bytes_[consumed_ - 1];
        const bool in_number = (last >= '0' && last <= '9') || last == '.' || last == 'e' || last == 'E' ||
                               last == '+' || last == '-';
        if (!in_number) lookahead_at_ = consumed_;
    }
    void after_other() {
        lookahead_at_ = 0;
        number_end_ = 0;
    }

    // `error` with the position appended.
    Error locate(const Error& error) const {
        if (number_end_ != 0) return locate_after(number_end_, error);
        return locate_after(consumed_ == lookahead_at_ ? consumed_ - 1 : consumed_, error);
    }

    // `error` placed at the byte before offset `end`.
    Error locate_after(std::size_t end, const Error& error) const {
        const std::string_view read = bytes_.substr(0, std::min(end, bytes_.size()));
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
        const std::size_t line_start = read.rfind('\n');
        const std::size_t column = line_start == std::string_view::npos ? read.size() : read.size() - line_start - 1;
        return Error(error.message() + " at line " + std::to_string(line) + " column " + std::to_string(column));
    }

private:
    std::string_view bytes_;
    std::size_t consumed_ = 0;
    std::size_t lookahead_at_ = 0;  // the count at which the last byte read lies past a number
    std::size_t number_end_ = 0;    // where the padded number just read ends, while it is the last value
    bool in_string_ = false;
    bool escaped_ = false;
    std::size_t blank_start_ = 0;
    std::size_t blank_end_ = 0;
    std::optional<std::string> beyond_;
};

class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    CountingIterator(std::size_t at, Position* position) : at_(at), position_(position) {}
    reference operator*() const { return position_->byte_at(at_); }
    CountingIterator& operator++() {
        ++at_;
        position_->advance();
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.at_ == b.at_; }

private:
    std::size_t at_;
    Position* position_;
};

Error beyond_double_error(std::string_view text) { return Error("number overflow parsing '" + std::string(text) + "'"); }

// nlohmann's text without its exception tag and its own position (ours is appended instead).
Error syntax_error(const nlohmann::detail::exception& exception) {
    std::string_view text = exception.what();
    if (const auto tag_end = text.find("] "); text.starts_with("[json.exception.") && tag_end != text.npos) {
        text.remove_prefix(tag_end + 2);
    }
    if (text.starts_with("parse error")) {
        if (const auto colon = text.find(": "); colon != text.npos) text.remove_prefix(colon + 2);
    }
    // The "last read" part quotes raw input, which need not be UTF-8 and may hold control characters
    // that the parser leaves as they are (DEL, the C1 range); the text ends up on a status line.
    const std::string lossy = from_utf8_lossy(text);
    std::string shown;
    shown.reserve(lossy.size());
    for (std::size_t at = 0; at < lossy.size();) {
        const auto [scalar, length] = decode_at(lossy, at);
        if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "<U+%04X>", static_cast<unsigned>(scalar));
            shown += escaped;
        } else {
            shown.append(lossy, at, length);
        }
        at += length;
    }
    return Error(std::move(shown));
}

bool starts_with_bom(std::string_view bytes) { return !bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0xEF; }

// The parser takes a NUL byte for the end of the input and ignores whatever follows it. A NUL inside
// a document fails the parse anyway, so after a successful one any NUL lies after the document.
Status reject_nul_after_document(std::string_view bytes, const Position& position) {
    const std::size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos) return {};
    return std::unexpected(position.locate_after(nul + 1, Error("trailing characters")));
}

Error bom_error() { return Error("expected value, found a byte-order mark at line 1 column 1"); }

// Routes JSON events into slots and frames; a stack of frames instead of recursion. Values under
// keys a record does not declare are skipped by counting their nesting, whatever its depth.
class Reader {
public:
    Reader(Slot root, Position* position) : root_(root), position_(position) {}

    bool null() {
        return scalar([](Slot slot) { return slot.ops->null(slot.target); });
    }
    bool boolean(bool value) {
        return scalar([&](Slot slot) { return slot.ops->boolean(slot.target, value); });
    }
    // The parser reports only literals with a minus sign as signed integers; "-0" is one of them and
    // is no unsigned number either.
    bool number_integer(std::int64_t value) {
        after_number();
        if (auto beyond = take_beyond_double()) return number_beyond_double(beyond_double_error(*beyond));
        if (value == 0) return scalar([&](Slot slot) { return slot.ops->number(slot.target, "-0"); });
        return scalar([&](Slot slot) { return slot.ops->negative_integer(slot.target, value); });
    }
    bool number_unsigned(std::uint64_t value) {
        after_number();
        if (auto beyond = take_beyond_double()) return number_beyond_double(beyond_double_error(*beyond));
        return scalar([&](Slot slot) { return slot.ops->unsigned_integer(slot.target, value); });
    }
    bool number_float(double, const std::string& text) {
        after_number();
        if (auto beyond = take_beyond_double()) return number_beyond_double(beyond_double_error(*beyond));
        return scalar([&](Slot slot) { return slot.ops->number(slot.target, text); });
    }
    // A tree built by code holds signed integers for values that were never written with a sign.
    bool tree_integer(std::int64_t value) {
        if (value >= 0) return number_unsigned(static_cast<std::uint64_t>(value));
        return scalar([&](Slot slot) { return slot.ops->negative_integer(slot.target, value); });
    }
    // No field takes a number beyond double range; skipped, it is as good as any other value.
    bool number_beyond_double(const Error& error) {
        return scalar([&](Slot) -> Status { return std::unexpected(error); });
    }
    bool string(std::string& value) {
        return scalar([&](Slot slot) { return slot.ops->string(slot.target, std::move(value)); });
    }
    bool binary(Value::binary_t&) { return fail(Error("unexpected binary value")); }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(const std::string& key) {
        if (skip_depth_ > 0) return true;
        auto slot = frames_.back()->key(key);
        if (!slot) return fail(slot.error());
        pending_ = *slot;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) {
        if (done_) return fail(Error("trailing characters"));
        return fail(syntax_error(exception));
    }

    bool invalid(const Error& error) { return fail(error); }

    Status result() const {
        if (error_) return std::unexpected(*error_);
        return {};
    }

private:
    bool fail(const Error& error) {
        if (!error_) error_ = position_ ? position_->locate(error) : error;
        return false;
    }

    void after_number() {
        if (position_) position_->after_number();
    }

    std::optional<std::string> take_beyond_double() {
        return position_ ? position_->take_beyond_double() : std::nullopt;
    }

    // The slot the value starting now goes to; none when it is to be skipped.
    Result<std::optional<Slot>> next_slot() {
        if (frames_.empty()) return std::optional<Slot>(root_);
        if (in_object_.back()) return std::exchange(pending_, std::nullopt);
        return frames_.back()->element();
    }

    template <typename F>
    bool scalar(F&& read) {
        const bool ok = read_scalar(std::forward<F>(read));
        if (position_) position_->after_other();
        return ok;
    }

    template <typename F>
    bool read_scalar(F&& read) {
        if (skip_depth_ > 0) return true;
        auto slot = next_slot();
        if (!slot) return fail(slot.error());
        if (*slot) {
            if (auto status = read(**slot); !status) return fail(status.error());
        }
        if (frames_.empty()) done_ = true;
        return true;
    }

    bool open(bool object) {
        if (skip_depth_ > 0) {
            ++skip_depth_;
            return true;
        }
        auto slot = next_slot();
        if (!slot) return fail(slot.error());
        if (!*slot) {
            skip_depth_ = 1;
            return true;
        }
        if (frames_.size() >= max_depth) return fail(Error(std::string(too_deep)));
        auto frame = object ? (*slot)->ops->object((*slot)->target) : (*slot)->ops->array((*slot)->target);
        if (!frame) return fail(frame.error());
        frames_.push_back(std::move(*frame));
        in_object_.push_back(object);
        return true;
    }

    bool close() {
        if (skip_depth_ > 0) {
            --skip_depth_;
            return true;
        }
        if (auto status = frames_.back()->end(); !status) return fail(status.error());
        frames_.pop_back();
        in_object_.pop_back();
        if (frames_.empty()) done_ = true;
        return true;
    }

    Slot root_;
    Position* position_;
    std::vector<std::unique_ptr<Frame>> frames_;
    std::vector<bool> in_object_;
    std::optional<Slot> pending_;
    std::size_t skip_depth_ = 0;
    bool done_ = false;
    std::optional<Error> error_;
};

// Builds a value tree from parser events. Each open object keeps an index of its keys, so a
// repeated key finds its first place without a linear search (hostile input cannot make it slow).
class TreeBuilder {
public:
    explicit TreeBuilder(Position* position) : position_(position) {}

    bool null() { return place(Value(nullptr)); }
    bool boolean(bool value) { return place(Value(value)); }
    // "-0" has a sign but no signed value; it stays a number that no unsigned field takes.
    bool number_integer(std::int64_t value) { return place(value == 0 ? Value(-0.0) : Value(value)); }
    // A number beyond double range stands in the tree as an infinity of its sign.
    bool number_unsigned(std::uint64_t value) {
        if (auto beyond = position_->take_beyond_double()) {
            const double infinity = std::numeric_limits<double>::infinity();
            return place(Value(beyond->front() == '-' ? -infinity : infinity));
        }
        return place(Value(value));
    }
    bool number_float(double value, const std::string&) { return place(Value(value)); }
    bool string(std::string& value) { return place(Value(std::move(value))); }
    bool binary(Value::binary_t&) { return fail(Error("unexpected binary value")); }
    bool start_object(std::size_t) { return open(Value::object()); }
    bool start_array(std::size_t) { return open(Value::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& key) {
        key_ = std::move(key);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) {
        if (done_) return fail(Error("trailing characters"));
        return fail(syntax_error(exception));
    }

    Result<Value> result() {
        if (error_) return std::unexpected(*error_);
        return std::move(root_);
    }

private:
    struct Open {
        Value* node;
        std::unordered_map<std::string, std::size_t> keys;
    };

    bool fail(const Error& error) {
        if (!error_) error_ = position_->locate(error);
        return false;
    }

    Value* insert(Value&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Open& parent = open_.back();
        if (parent.node->is_array()) {
            auto& array = parent.node->get_ref<Value::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        auto& members = static_cast<Value::object_t::Container&>(parent.node->get_ref<Value::object_t&>());
        const auto [known, added] = parent.keys.try_emplace(key_, members.size());
        if (added) {
            members.emplace_back(std::move(key_), std::move(value));
            return &members.back().second;
        }
        members[known->second].second = std::move(value);
        return &members[known->second].second;
    }

    bool place(Value&& value) {
        insert(std::move(value));
        if (open_.empty()) done_ = true;
        return true;
    }

    bool open(Value&& container) {
        if (open_.size() >= max_depth) return fail(Error(std::string(too_deep)));
        Value* node = insert(std::move(container));
        open_.push_back(Open{node, {}});
        return true;
    }

    bool close() {
        open_.pop_back();
        if (open_.empty()) done_ = true;
        return true;
    }

    Position* position_;
    Value root_;
    std::vector<Open> open_;
    std::string key_;
    bool done_ = false;
    std::optional<Error> error_;
};

// The parser reports malformed text through the handler; whatever it still throws ends here.
template <typename Handler>
void sax_parse(std::string_view bytes, Position& position, Handler& handler) {
    const CountingIterator begin(0, &position);
    const CountingIterator end(bytes.size(), &position);
    try {
        Value::sax_parse(begin, end, &handler, nlohmann::json::input_format_t::json, true, false);
    } catch (const nlohmann::json::exception& exception) {
        handler.parse_error(0, {}, exception);
    }
}

}  // namespace

Status read_bytes_into(std::string_view bytes, Slot root) {
    if (starts_with_bom(bytes)) return std::unexpected(bom_error());
    Position position(bytes);
    Reader reader(root, &position);
    sax_parse(bytes, position, reader);
    if (auto status = reader.result(); !status) return status;
    return reject_nul_after_document(bytes, position);
}

Status read_value_into(const Value& value, Slot root) {
    Reader reader(root, nullptr);
    struct Level {
        Value::const_iterator next;
        Value::const_iterator end;
        bool object;
    };
    std::vector<Level> levels;

    // Emits the events of one node; a container's children follow from the loop below.
    auto emit = [&](const Value& node) -> bool {
        switch (node.type()) {
        case Value::value_t::null: return reader.null();
        case Value::value_t::boolean: return reader.boolean(node.get<bool>());
        case Value::value_t::number_integer: return reader.tree_integer(node.get<std::int64_t>());
        case Value::value_t::number_unsigned: return reader.number_unsigned(node.get<std::uint64_t>());
        case Value::value_t::number_float:
            if (std::isinf(node.get<double>())) return reader.number_beyond_double(Error("number overflow"));
            return reader.number_float(node.get<double>(), node.dump());
        case Value::value_t::string: {
            // A tree built by code rather than by the parser may hold any bytes.
            std::string text = node.get<std::string>();
            if (!is_valid_utf8(text)) return reader.invalid(Error("invalid string: ill-formed UTF-8"));
            return reader.string(text);
        }
        case Value::value_t::object:
            if (!reader.start_object(node.size())) return false;
            levels.push_back({node.cbegin(), node.cend(), true});
            return true;
        case Value::value_t::array:
            if (!reader.start_array(node.size())) return false;
            levels.push_back({node.cbegin(), node.cend(), false});
            return true;
        case Value::value_t::binary: {
            Value::binary_t bytes;
            return reader.binary(bytes);
        }
        case Value::value_t::discarded: break;
        }
        return reader.null();
    };

    if (!emit(value)) return reader.result();
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.end) {
            const bool object = level.object;
            levels.pop_back();
            if (!(object ? reader.end_object() : reader.end_array())) return reader.result();
            continue;
        }
        const auto at = level.next++;
        if (level.object && !reader.key(at.key())) return reader.result();
        if (!emit(at.value())) return reader.result();
    }
    return reader.result();
}

Result<Value> parse_value(std::string_view bytes) {
    if (starts_with_bom(bytes)) return std::unexpected(bom_error());
    Position position(bytes);
    TreeBuilder builder(&position);
    sax_parse(bytes, position, builder);
    auto tree = builder.result();
    if (!tree) return tree;
    if (auto status = reject_nul_after_document(bytes, position); !status) return std::unexpected(status.error());
    return tree;
}

Result<std::string> to_text(const Value& value, int indent) {
    try {
        return value.dump(indent, ' ', false, Value::error_handler_t::strict);
    } catch (const nlohmann::json::exception& exception) {
        return std::unexpected(syntax_error(exception));
    }
}

}  // namespace core::json
