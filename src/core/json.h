// Strict JSON reading of typed records over nlohmann's SAX parser, and the generic value tree.
// A type says how it is read by a `Read<T>` policy; records list their fields in a `Record<T>`.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"

namespace core::json {

// The value tree: object keys keep their insertion order, and a key repeated in parsed text keeps
// its first place and takes the later value.
using Value = nlohmann::ordered_json;

// Records, lists and nested records lying deeper than this many levels reject a document (the
// record itself is the first level). A parsed value tree is capped the same way.
inline constexpr std::size_t max_depth = 127;

// Reads `bytes` as one JSON document into a value tree. Rejects a byte-order mark, malformed JSON,
// anything but white space after the value and nesting deeper than `max_depth`. A number beyond the
// range of a double is kept as an infinity of its sign: a record skips it under a key it does not
// declare and rejects it in a field, as when reading from bytes.
Result<Value> parse_value(std::string_view bytes);

// `value` as JSON text: compact when `indent` is negative, else pretty-printed with that many spaces
// per level and line feeds. Fails only for a string that is not valid UTF-8.
Result<std::string> to_text(const Value& value, int indent = -1);

// ---- Errors, worded as the readers word them ----------------------------------------------------

// "invalid type: <unexpected>, expected <expected>"; `unexpected` as `describe_*` give it.
Error invalid_type(std::string_view unexpected, std::string_view expected);
// "invalid value: <unexpected>, expected <expected>"
Error invalid_value(std::string_view unexpected, std::string_view expected);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
std::string describe_string(std::string_view value);   // string "abc"
std::string describe_unsigned(std::uint64_t value);    // integer `3`
std::string describe_negative(std::int64_t value);     // integer `-1`
std::string describe_number(std::string_view text);    // floating point `3.0` (or an integer beyond 64 bits)

// ---- The reading machinery ---------------------------------------------------------------------

class Frame;

// What a reader does with each kind of JSON value for one target type. Every entry is set; the
// default ones reject the value as being of the wrong kind.
struct SlotOps {
    std::string_view expected;  // what the target takes, as in "expected u64"
    Status (*null)(void* target);
    Status (*boolean)(void* target, bool value);
    Status (*unsigned_integer)(void* target, std::uint64_t value);
    Status (*negative_integer)(void* target, std::int64_t value);
    Status (*number)(void* target, std::string_view text);  // a fraction, an exponent, or beyond 64 bits
    Status (*string)(void* target, std::string&& value);
    Result<std::unique_ptr<Frame>> (*object)(void* target);
    Result<std::unique_ptr<Frame>> (*array)(void* target);
};

// The place one JSON value is read into.
struct Slot {
    const SlotOps* ops;
    void* target;
};

// An object or array being read. The reader keeps a stack of frames, so reading never recurses.
class Frame {
public:
    virtual ~Frame() = default;
    // Object frames: the slot for the value of `key`, or none to skip that value.
    virtual Result<std::optional<Slot>> key(std::string_view key);
    // Array frames: the slot for the next element, or none to skip it.
    virtual Result<std::optional<Slot>> element();
    // The closing brace or bracket.
    virtual Status end() { return {}; }
};

// Reads `bytes` as one document into `root`. White space is only space, tab, line feed and carriage
// return; a declared key repeated within one object rejects. Errors end with " at line L column C".
Status read_bytes_into(std::string_view bytes, Slot root);
// Reads a value tree into `root` under the same rules (the tree cannot hold a repeated key).
Status read_value_into(const Value& value, Slot root);

// How values of T are read. Specialised below for texts, unsigned integers, optionals, lists, sets,
// enumerations with `EnumNames` and records with `Record`; a field may name its own policy instead.
template <typename T>
struct Read;

namespace detail {

template <typename R, typename T>
Status reject_null(void*) {
    return std::unexpected(invalid_type("null", R::expected));
}
template <typename R, typename T>
Status reject_boolean(void*, bool value) {
    return std::unexpected(invalid_type(value ? "boolean `true`" : "boolean `false`", R::expected));
}
template <typename R, typename T>
Status reject_unsigned(void*, std::uint64_t value) {
    return std::unexpected(invalid_type(describe_unsigned(value), R::expected));
}
template <typename R, typename T>
Status reject_negative(void*, std::int64_t value) {
    return std::unexpected(invalid_type(describe_negative(value), R::expected));
}
template <typename R, typename T>
Status reject_number(void*, std::string_view text) {
    return std::unexpected(invalid_type(describe_number(text), R::expected));
}
template <typename R, typename T>
Status reject_string(void*, std::string&& value) {
    return std::unexpected(invalid_type(describe_string(value), R::expected));
}
template <typename R, typename T>
Result<std::unique_ptr<Frame>> reject_object(void*) {
    return std::unexpected(invalid_type("map", R::expected));
}
template <typename R, typename T>
Result<std::unique_ptr<Frame>> reject_array(void*) {
    return std::unexpected(invalid_type("sequence", R::expected));
}

// The operations table of policy R over T: each entry R provides, else the rejecting default.
template <typename R, typename T>
inline constexpr SlotOps slot_ops{
    R::expected,
    [] {
        if constexpr (requires(T& t) { R::null(t); })
            return +[](void* t) -> Status { return R::null(*static_cast<T*>(t)); };
        else
            return &reject_null<R, T>;
    }(),
    [] {
        if constexpr (requires(T& t) { R::boolean(t, true); })
            return +[](void* t, bool v) -> Status { return R::boolean(*static_cast<T*>(t), v); };
        else
            return &reject_boolean<R, T>;
    }(),
    [] {
        if constexpr (requires(T& t, std::uint64_t v) { R::unsigned_integer(t, v); })
            return +[](void* t, std::uint64_t v) -> Status { return R::unsigned_integer(*static_cast<T*>(t), v); };
        else
            return &reject_unsigned<R, T>;
    }(),
    [] {
        if constexpr (requires(T& t, std::int64_t v) { R::negative_integer(t, v); })
            return +[](void* t, std::int64_t v) -> Status { return R::negative_integer(*static_cast<T*>(t), v); };
        else
            return &reject_negative<R, T>;
    }(),
    [] {
        if constexpr (requires(T& t, std::string_view v) { R::number(t, v); })
            return +[](void* t, std::string_view v) -> Status { return R::number(*static_cast<T*>(t), v); };
        else
            return &reject_number<R, T>;
    }(),
    [] {
        if constexpr (requires(T& t, std::string&& v) { R::string(t, std::move(v)); })
            return +[](void* t, std::string&& v) -> Status { return R::string(*static_cast<T*>(t), std::move(v)); };
        else
            return &reject_string<R, T>;
    }(),
    [] {
        if constexpr (requires(T& t) { R::object(t); })
            return +[](void* t) -> Result<std::unique_ptr<Frame>> { return R::object(*static_cast<T*>(t)); };
        else
            return &reject_object<R, T>;
    }(),
    [] {
        if constexpr (requires(T& t) { R::array(t); })
            return +[](void* t) -> Result<std::unique_ptr<Frame>> { return R::array(*static_cast<T*>(t)); };
        else
            return &reject_array<R, T>;
    }(),
};

}  // namespace detail

// The slot that reads into `target` with policy R.
template <typename T, typename R = Read<T>>
Slot slot_for(T& target) {
    return Slot{&detail::slot_ops<R, T>, &target};
}

// Reads one document into a new T (default-constructed first, so missing defaulted fields keep
// their defaults). Nothing of a rejected document is returned.
template <typename T, typename R = Read<T>>
Result<T> read_bytes(std::string_view bytes) {
    T value{};
    if (auto status = read_bytes_into(bytes, slot_for<T, R>(value)); !status) return std::unexpected(status.error());
    return value;
}

template <typename T, typename R = Read<T>>
Result<T> read_value(const Value& tree) {
    T value{};
    if (auto status = read_value_into(tree, slot_for<T, R>(value)); !status) return std::unexpected(status.error());
    return value;
}

// ---- Texts and numbers ----------------------------------------------------------------------------

template <>
struct Read<std::string> {
    static constexpr std::string_view expected = "a string";
    static Status string(std::string& target, std::string&& value) {
        target = std::move(value);
        return {};
    }
};

namespace detail {
template <typename U>
constexpr std::string_view unsigned_name() {
    if constexpr (sizeof(U) == 1) return "u8";
    else if constexpr (sizeof(U) == 2) return "u16";
    else if constexpr (sizeof(U) == 4) return "u32";
    else return "u64";
}
}  // namespace detail

// An integer literal (no fraction, no exponent, no sign) that fits the width exactly.
template <typename U>
    requires(std::unsigned_integral<U> && !std::same_as<U, bool>)
struct Read<U> {
    static constexpr std::string_view expected = detail::unsigned_name<U>();
    static Status unsigned_integer(U& target, std::uint64_t value) {
        if (value > std::numeric_limits<U>::max()) {
            return std::unexpected(invalid_value(describe_unsigned(value), expected));
        }
        target = static_cast<U>(value);
        return {};
    }
    static Status negative_integer(U&, std::int64_t value) {
        return std::unexpected(invalid_value(describe_negative(value), expected));
    }
};

template <>
struct Read<bool> {
    static constexpr std::string_view expected = "a boolean";
    static Status boolean(bool& target, bool value) {
        target = value;
        return {};
    }
};

// ---- Optionals, lists and sets --------------------------------------------------------------------

// null is absent; anything else is read as T.
template <typename T>
struct Read<std::optional<T>> {
    static constexpr std::string_view expected = Read<T>::expected;
    static const SlotOps& inner(std::optional<T>& target) {
        target.emplace();
        return detail::slot_ops<Read<T>, T>;
    }
    static Status null(std::optional<T>& target) {
        target.reset();
        return {};
    }
    static Status boolean(std::optional<T>& t, bool v) { return inner(t).boolean(&*t, v); }
    static Status unsigned_integer(std::optional<T>& t, std::uint64_t v) { return inner(t).unsigned_integer(&*t, v); }
    static Status negative_integer(std::optional<T>& t, std::int64_t v) { return inner(t).negative_integer(&*t, v); }
    static Status number(std::optional<T>& t, std::string_view v) { return inner(t).number(&*t, v); }
    static Status string(std::optional<T>& t, std::string&& v) { return inner(t).string(&*t, std::move(v)); }
    static Result<std::unique_ptr<Frame>> object(std::optional<T>& t) { return inner(t).object(&*t); }
    static Result<std::unique_ptr<Frame>> array(std::optional<T>& t) { return inner(t).array(&*t); }
};

// Elements in document order; the first element that fails rejects the whole list.
template <typename T, typename R = Read<T>>
class ListFrame final : public Frame {
public:
    explicit ListFrame(std::vector<T>& list) : list_(list) {}
    Result<std::optional<Slot>> element() override {
        list_.emplace_back();
        return slot_for<T, R>(list_.back());
    }

private:
    std::vector<T>& list_;
};

template <typename T>
struct Read<std::vector<T>> {
    static constexpr std::string_view expected = "a sequence";
    static Result<std::unique_ptr<Frame>> array(std::vector<T>& target) {
        target.clear();
        return std::make_unique<ListFrame<T>>(target);
    }
};

// A repeated element is kept once, without error.
template <typename T>
class SetFrame final : public Frame {
public:
    explicit SetFrame(std::set<T>& set) : set_(set) {}
    Result<std::optional<Slot>> element() override {
        read_.emplace_back();
        return slot_for<T>(read_.back());
    }
    Status end() override {
        for (auto& item : read_) set_.insert(std::move(item));
        return {};
    }

private:
    std::set<T>& set_;
    std::vector<T> read_;
};

template <typename T>
struct Read<std::set<T>> {
    static constexpr std::string_view expected = "a sequence";
    static Result<std::unique_ptr<Frame>> array(std::set<T>& target) {
        target.clear();
        return std::make_unique<SetFrame<T>>(target);
    }
};

// ---- Enumerations ---------------------------------------------------------------------------------

// Specialise for an enumeration whose values are 0, 1, ... in the order of `names`:
//   template <> struct core::json::EnumNames<Colour> {
//       static constexpr std::string_view expected = "enum Colour";
//       static constexpr std::array<std::string_view, 2> names{"red", "green"};
//   };
// The value is read from its name as a string, or from an object whose one member is that name
// with the value null.
template <typename E>
struct EnumNames;

template <typename E>
concept named_enum = std::is_enum_v<E> && requires { EnumNames<E>::names; };

template <named_enum E>
constexpr std::string_view enum_name(E value) {
    return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

namespace detail {
// "unknown variant `x`, expected one of `a`, `b`"
Error unknown_variant(std::string_view name, const std::string_view* names, std::size_t count);
Error enum_object_size(std::string_view expected);  // an object with no member, or with two or more

template <named_enum E>
Status set_enum(E& target, std::string_view name) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            target = static_cast<E>(i);
            return {};
        }
    }
    return std::unexpected(unknown_variant(name, names.data(), names.size()));
}

// The value under an enumeration object's one key: null only.
struct ReadUnit {
    static constexpr std::string_view expected = "unit variant";
    static Status null(bool&) { return {}; }
};

template <named_enum E>
class EnumObjectFrame final : public Frame {
public:
    explicit EnumObjectFrame(E& target) : target_(target) {}
    Result<std::optional<Slot>> key(std::string_view key) override {
        if (seen_) return std::unexpected(enum_object_size(EnumNames<E>::expected));
        seen_ = true;
        if (auto status = set_enum(target_, key); !status) return std::unexpected(status.error());
        return slot_for<bool, ReadUnit>(unit_);
    }
    Status end() override {
        if (!seen_) return std::unexpected(enum_object_size(EnumNames<E>::expected));
        return {};
    }

private:
    E& target_;
    bool seen_ = false;
    bool unit_ = false;
};
}  // namespace detail

template <named_enum E>
struct Read<E> {
    static constexpr std::string_view expected = EnumNames<E>::expected;
    static Status string(E& target, std::string&& name) { return detail::set_enum(target, name); }
    static Result<std::unique_ptr<Frame>> object(E& target) {
        return std::make_unique<detail::EnumObjectFrame<E>>(target);
    }
};

// ---- Records --------------------------------------------------------------------------------------

enum class Presence { required, defaulted };

template <typename T>
struct Field {
    std::string_view key;
    Presence presence;
    Slot (*slot)(T& record);
};

namespace detail {
template <typename>
struct member_of;
template <typename C, typename M>
struct member_of<M C::*> {
    using record = C;
    using type = M;
};
}  // namespace detail

// The field of a record stored in member P, read with policy R:
//   core::json::field<&Server::id>("id", core::json::Presence::required)
template <auto P, typename R = Read<typename detail::member_of<decltype(P)>::type>>
constexpr Field<typename detail::member_of<decltype(P)>::record> field(std::string_view key,
                                                                      Presence presence = Presence::defaulted) {
    using C = typename detail::member_of<decltype(P)>::record;
    using M = typename detail::member_of<decltype(P)>::type;
    return {key, presence, [](C& record) { return slot_for<M, R>(record.*P); }};
}

// Specialise for a record type, listing its JSON fields in declared order (local-only members are
// simply not listed; a default member initialiser is the default of a defaulted field):
//   template <> struct core::json::Record<User> {
//       static constexpr std::string_view expected = "struct User";
//       static constexpr std::array fields{field<&User::id>("id", Presence::required), ...};
//   };
template <typename T>
struct Record;

template <typename T>
concept json_record = requires { Record<T>::fields; Record<T>::expected; };

namespace detail {
// "invalid length 1, expected struct Preferences with at least 2 elements"; `fewest` counts up to the
// last required field, `most` every field.
Error invalid_length(std::size_t found, std::string_view expected, std::size_t fewest, std::size_t most);

template <json_record T>
class RecordObjectFrame final : public Frame {
public:
    explicit RecordObjectFrame(T& target) : target_(target) {}
    Result<std::optional<Slot>> key(std::string_view key) override {
        const auto& fields = Record<T>::fields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].key != key) continue;
            if (seen_[i]) return std::unexpected(duplicate_field(key));
            seen_[i] = true;
            return fields[i].slot(target_);
        }
        return std::optional<Slot>{};
    }
    Status end() override {
        const auto& fields = Record<T>::fields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].presence == Presence::required && !seen_[i]) {
                return std::unexpected(missing_field(fields[i].key));
            }
        }
        return {};
    }

private:
    T& target_;
    std::array<bool, std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>> seen_{};
};

template <json_record T>
class RecordArrayFrame final : public Frame {
public:
    explicit RecordArrayFrame(T& target) : target_(target) {}
    Result<std::optional<Slot>> element() override {
        const auto& fields = Record<T>::fields;
        if (found_ >= fields.size()) {
            ++found_;  // counted to report the whole length; the element itself is skipped
            return std::optional<Slot>{};
        }
        return fields[found_++].slot(target_);
    }
    Status end() override {
        const auto& fields = Record<T>::fields;
        std::size_t fewest = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].presence == Presence::required) fewest = i + 1;
        }
        if (found_ < fewest || found_ > fields.size()) {
            return std::unexpected(invalid_length(found_, Record<T>::expected, fewest, fields.size()));
        }
        return {};
    }

private:
    T& target_;
    std::size_t found_ = 0;
};
}  // namespace detail

template <json_record T>
struct Read<T> {
    static constexpr std::string_view expected = Record<T>::expected;
    static Result<std::unique_ptr<Frame>> object(T& target) {
        return std::make_unique<detail::RecordObjectFrame<T>>(target);
    }
    static Result<std::unique_ptr<Frame>> array(T& target) {
        return std::make_unique<detail::RecordArrayFrame<T>>(target);
    }
};

}  // namespace core::json
