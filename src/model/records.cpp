// The JSON forms of the records: their fields for the strict reader, and their writers.
#include "model/records.h"

#include <array>

#include "core/unicode.h"
#include "i18n/language.h"

using core::json::field;
using core::json::Presence;
using core::json::Value;

namespace model {
namespace {

// The language of the preferences: null or blank is "follow the system"; anything else becomes one of
// the five codes.
std::string deserialize_language(std::optional<std::string_view> value) {
    // A missing value and a blank one both end as an empty view, so one test covers them: null and
    // "  " give "", while any other text goes trimmed to `normalize_language`, which is never
    // handed empty text from here. `trimmed` only points into the caller's text; the result is a
    // string of its own.
    const std::string_view trimmed = value ? core::trim(*value) : std::string_view();
    return trimmed.empty() ? std::string() : i18n::normalize_language(trimmed);
}

// The custom reader that the "language" row of `Record<Preferences>` names. Both handlers return
// success whatever they are given, so a null or an unknown language text does not make the
// preferences unreadable.
struct ReadLanguage {
    static constexpr std::string_view expected = "a string";
    // The target is a plain string and has no null state, so null is stored as the empty string
    // that means "follow the system".
    static core::Status null(std::string& target) {
        target = deserialize_language(std::nullopt);
        return {};
    }
    // `value` outlives the call that takes a view of it, and the target receives a separate
    // string, so no view is left dangling.
    static core::Status string(std::string& target, std::string&& value) {
        target = deserialize_language(value);
        return {};
    }
};

}  // namespace
}  // namespace model

// The specialisations stand outside `model` because C++ wants them in a namespace that encloses
// `core::json`. They must also come before the `read_value` and `read_bytes` calls further down,
// which would otherwise instantiate the general templates.
template <>
struct core::json::EnumNames<model::UpdateChannel> {
    static constexpr std::string_view expected = "enum UpdateChannel";
    // A name's position is its enum value: `Beta` is 1, so its text is the one at index 1. A
    // channel added to or moved in the enum needs the same change here, or channels are read and
    // written under the wrong names.
    static constexpr std::array<std::string_view, 3> names{"release", "beta", "latest"};
};

// None of the three fields is marked required. A fresh LaunchSettings has no game build, the
// release channel and pure level 0.
template <>
struct core::json::Record<model::LaunchSettings> {
    using T = model::LaunchSettings;
    static constexpr std::string_view expected = "struct LaunchSettings";
    // The array's element type is deduced from its rows, so `field` has to give one and the same
    // type for members as different as an optional number, an enum and a small integer.
    static constexpr std::array fields{
        field<&T::game_build>("game_build"),
        field<&T::channel>("channel"),
        field<&T::pure_level>("pure_level"),
    };
};

// No colour or label is marked required on its own; the struct's initialisers hold the default
// look.
template <>
struct core::json::Record<model::Theme> {
    using T = model::Theme;
    static constexpr std::string_view expected = "struct Theme";
    static constexpr std::array fields{
        field<&T::background>("background"), field<&T::background_end>("background_end"),
        field<&T::text>("text"),             field<&T::subtitle>("subtitle"),
        field<&T::play_label>("play_label"),
    };
};

// Only the category may be left out, which matches its empty text meaning "none".
template <>
struct core::json::Record<model::Entry> {
    using T = model::Entry;
    static constexpr std::string_view expected = "struct Entry";
    static constexpr std::array fields{
        field<&T::title>("title", Presence::required),
        field<&T::body>("body", Presence::required),
        field<&T::category>("category"),
    };
};

// `image_path` has no row, so JSON cannot set it. The defaulted comparison does include it: an
// image with a cached path is not equal to the one read back from its own JSON.
template <>
struct core::json::Record<model::BackgroundImage> {
    using T = model::BackgroundImage;
    static constexpr std::string_view expected = "struct BackgroundImage";
    static constexpr std::array fields{
        field<&T::id>("id", Presence::required),
        field<&T::url>("url", Presence::required),
    };
};

template <>
struct core::json::Record<model::Server> {
    using T = model::Server;
    static constexpr std::string_view expected = "struct Server";
    // The order of the rows is also the order of the array form: `id` is position 0, `launch` 6
    // and `revision` 14. A row put in the middle shifts every later position, so a new field
    // belongs at the end. `logo_path` is left out, as it is a local cache path.
    static constexpr std::array fields{
        field<&T::id>("id", Presence::required),
        field<&T::name>("name", Presence::required),
        field<&T::category>("category", Presence::required),
        field<&T::description>("description", Presence::required),
        field<&T::address>("address", Presence::required),
        field<&T::accent>("accent", Presence::required),
        field<&T::launch>("launch"),
        field<&T::discord_url>("discord_url"),
        field<&T::theme>("theme"),
        field<&T::categories>("categories"),
        field<&T::rules>("rules"),
        field<&T::updates>("updates"),
        field<&T::logo_url>("logo_url"),
        field<&T::backgrounds>("backgrounds"),
        field<&T::revision>("revision"),
    };
};

// The list is required, so an empty object is not taken for an empty catalog; an empty "servers"
// array is.
template <>
struct core::json::Record<model::Catalog> {
    using T = model::Catalog;
    static constexpr std::string_view expected = "struct Catalog";
    static constexpr std::array fields{field<&T::servers>("servers", Presence::required)};
};

template <>
struct core::json::Record<model::User> {
    using T = model::User;
    static constexpr std::string_view expected = "struct User";
    static constexpr std::array fields{
        field<&T::id>("id", Presence::required),
        field<&T::username>("username", Presence::required),
    };
};

// The nested user is read by its own `Record<model::User>`, so both of its fields are required
// here too.
template <>
struct core::json::Record<model::Session> {
    using T = model::Session;
    static constexpr std::string_view expected = "struct Session";
    static constexpr std::array fields{
        field<&T::token>("token", Presence::required),
        field<&T::user>("user", Presence::required),
    };
};

template <>
struct core::json::Record<model::Start> {
    using T = model::Start;
    static constexpr std::string_view expected = "struct Start";
    static constexpr std::array fields{
        field<&T::url>("url", Presence::required),
        field<&T::secret>("secret", Presence::required),
    };
};

// Both members are read as plain text; base64 is neither decoded nor checked at this step.
template <>
struct core::json::Record<model::Envelope> {
    using T = model::Envelope;
    static constexpr std::string_view expected = "struct Envelope";
    static constexpr std::array fields{
        field<&T::payload>("payload", Presence::required),
        field<&T::signature>("signature", Presence::required),
    };
};

// `channel` is a plain string here, not an `UpdateChannel`, so a name outside that enum's three is
// still read.
template <>
struct core::json::Record<model::Release> {
    using T = model::Release;
    static constexpr std::string_view expected = "struct Release";
    static constexpr std::array fields{
        field<&T::version>("version", Presence::required),   field<&T::filename>("filename", Presence::required),
        field<&T::size>("size", Presence::required),         field<&T::sha256>("sha256", Presence::required),
        field<&T::channel>("channel", Presence::required),   field<&T::target>("target", Presence::required),
    };
};

template <>
struct core::json::Record<model::Preferences> {
    using T = model::Preferences;
    static constexpr std::string_view expected = "struct Preferences";
    // "favorites" is the only required key: a file without it fails to read, and
    // `load_preferences` reports it as invalid instead of falling back to the defaults.
    static constexpr std::array fields{
        field<&T::selected>("selected"),
        field<&T::favorites>("favorites", Presence::required),
        field<&T::language, model::ReadLanguage>("language"),
    };
};

template <>
struct core::json::Record<model::Section> {
    using T = model::Section;
    static constexpr std::string_view expected = "struct Section";
    static constexpr std::array fields{
        field<&T::heading>("heading", Presence::required),
        field<&T::body>("body", Presence::required),
    };
};

template <>
struct core::json::Record<model::Document> {
    using T = model::Document;
    static constexpr std::string_view expected = "struct Document";
    static constexpr std::array fields{field<&T::sections>("sections", Presence::required)};
};

// Both texts are required, so a language that has terms but no privacy text fails as a whole.
template <>
struct core::json::Record<model::Documents> {
    using T = model::Documents;
    static constexpr std::string_view expected = "struct Documents";
    static constexpr std::array fields{
        field<&T::terms>("terms", Presence::required),
        field<&T::privacy>("privacy", Presence::required),
    };
};

namespace model {

namespace {

// An unset text is written as null, so its key is present in the output either way.
Value optional_text(const std::optional<std::string>& text) { return text ? Value(*text) : Value(nullptr); }

// For lists of records: each item must have a `to_json_value` member. Starting from an explicit
// array makes an empty list come out as [] and keeps the items' order.
template <typename T>
Value array_of(const std::vector<T>& items) {
    Value array = Value::array();
    for (const auto& item : items) array.push_back(item.to_json_value());
    return array;
}

// For containers of plain strings, vector or set alike. A set is walked in sorted order, so
// favourites "b" and "a" are written as "a", "b", and equal sets give equal arrays.
Value texts(const auto& items) {
    Value array = Value::array();
    for (const auto& item : items) array.push_back(item);
    return array;
}

}  // namespace

// Uses the same name table as the reader, so a written channel can be read back.
std::string_view channel_name(UpdateChannel channel) { return core::json::enum_name(channel); }

Value to_json_value(UpdateChannel channel) { return Value(std::string(channel_name(channel))); }

// In these records `from_json_value` starts from an already parsed value, while `from_json_bytes`
// and `from_json_text` start from raw text; both kinds rely on the record's field table above.
core::Result<LaunchSettings> LaunchSettings::from_json_value(const Value& value) {
    return core::json::read_value<LaunchSettings>(value);
}

Value LaunchSettings::to_json_value() const {
    Value value = Value::object();
    // Null keeps "no build chosen" distinct from a build number of 0.
    value["game_build"] = game_build ? Value(*game_build) : Value(nullptr);
    // The `model::` is needed: inside this member function the plain name finds the member
    // `to_json_value`, which takes no argument and hides the free function for channels.
    value["channel"] = model::to_json_value(channel);
    value["pure_level"] = pure_level;
    return value;
}

core::Result<Theme> Theme::from_json_value(const Value& value) { return core::json::read_value<Theme>(value); }

// All five values are written even when they equal the defaults, so the output does not depend on
// the defaults its reader has.
Value Theme::to_json_value() const {
    Value value = Value::object();
    value["background"] = background;
    value["background_end"] = background_end;
    value["text"] = text;
    value["subtitle"] = subtitle;
    value["play_label"] = play_label;
    return value;
}

core::Result<Entry> Entry::from_json_value(const Value& value) { return core::json::read_value<Entry>(value); }

Value Entry::to_json_value() const {
    Value value = Value::object();
    value["title"] = title;
    value["body"] = body;
    value["category"] = category;
    return value;
}

core::Result<BackgroundImage> BackgroundImage::from_json_value(const Value& value) {
    return core::json::read_value<BackgroundImage>(value);
}

Value BackgroundImage::to_json_value() const {
    Value value = Value::object();
    value["id"] = id;
    value["url"] = url;
    return value;
}

core::Result<Server> Server::from_json_bytes(std::string_view bytes) { return core::json::read_bytes<Server>(bytes); }

core::Result<Server> Server::from_json_value(const Value& value) { return core::json::read_value<Server>(value); }

// The keys are repeated by hand from the field table. A new field needs the struct, the table and
// this writer; left out here, it would be silently lost when a server is written and read back.
Value Server::to_json_value() const {
    Value value = Value::object();
    value["id"] = id;
    value["name"] = name;
    value["category"] = category;
    value["description"] = description;
    value["address"] = address;
    value["accent"] = accent;
    value["launch"] = launch.to_json_value();
    value["discord_url"] = optional_text(discord_url);
    value["theme"] = theme.to_json_value();
    value["categories"] = texts(categories);
    value["rules"] = array_of(rules);
    value["updates"] = array_of(updates);
    value["logo_url"] = optional_text(logo_url);
    value["backgrounds"] = array_of(backgrounds);
    value["revision"] = revision;
    return value;
}

core::Result<Catalog> Catalog::from_json_bytes(std::string_view bytes) { return core::json::read_bytes<Catalog>(bytes); }

core::Result<Catalog> Catalog::from_json_value(const Value& value) { return core::json::read_value<Catalog>(value); }

Value Catalog::to_json_value() const {
    Value value = Value::object();
    value["servers"] = array_of(servers);
    return value;
}

core::Result<User> User::from_json_bytes(std::string_view bytes) { return core::json::read_bytes<User>(bytes); }

core::Result<User> User::from_json_value(const Value& value) { return core::json::read_value<User>(value); }

Value User::to_json_value() const {
    Value value = Value::object();
    value["id"] = id;
    value["username"] = username;
    return value;
}

core::Result<Session> Session::from_json_bytes(std::string_view bytes) { return core::json::read_bytes<Session>(bytes); }

core::Result<Session> Session::from_json_value(const Value& value) { return core::json::read_value<Session>(value); }

Value Session::to_json_value() const {
    Value value = Value::object();
    value["token"] = token;
    value["user"] = user.to_json_value();
    return value;
}

core::Result<Start> Start::from_json_bytes(std::string_view bytes) { return core::json::read_bytes<Start>(bytes); }

core::Result<Start> Start::from_json_value(const Value& value) { return core::json::read_value<Start>(value); }

Value Start::to_json_value() const {
    Value value = Value::object();
    value["url"] = url;
    value["secret"] = secret;
    return value;
}

// Reads the outer wrapper only. The release inside `payload` is a separate read, through
// `Release`, once that text is decoded.
core::Result<Envelope> Envelope::from_json_bytes(std::string_view bytes) {
    return core::json::read_bytes<Envelope>(bytes);
}

core::Result<Envelope> Envelope::from_json_value(const Value& value) { return core::json::read_value<Envelope>(value); }

Value Envelope::to_json_value() const {
    Value value = Value::object();
    value["payload"] = payload;
    value["signature"] = signature;
    return value;
}

core::Result<Release> Release::from_json_bytes(std::string_view bytes) { return core::json::read_bytes<Release>(bytes); }

core::Result<Release> Release::from_json_value(const Value& value) { return core::json::read_value<Release>(value); }

Value Release::to_json_value() const {
    Value value = Value::object();
    value["version"] = version;
    value["filename"] = filename;
    value["size"] = size;
    value["sha256"] = sha256;
    value["channel"] = channel;
    value["target"] = target;
    return value;
}

// A failure here becomes the cause under "Invalid preferences.json" in `load_preferences`, which
// has checked the size and the UTF-8 before calling.
core::Result<Preferences> Preferences::from_json_text(std::string_view text) {
    return core::json::read_bytes<Preferences>(text);
}

core::Result<Preferences> Preferences::from_json_value(const Value& value) {
    return core::json::read_value<Preferences>(value);
}

// `preferences_document` turns this value into the file's text, so a key changed here changes the
// file on users' disks and must match the field table.
Value Preferences::to_json_value() const {
    Value value = Value::object();
    value["selected"] = optional_text(selected);
    value["favorites"] = texts(favorites);
    // An empty language is written as "", which `deserialize_language` turns into "" again, so
    // "follow the system" survives a save and a load.
    value["language"] = language;
    return value;
}

core::Result<Section> Section::from_json_value(const Value& value) { return core::json::read_value<Section>(value); }

Value Section::to_json_value() const {
    Value value = Value::object();
    value["heading"] = heading;
    value["body"] = body;
    return value;
}

core::Result<Document> Document::from_json_value(const Value& value) { return core::json::read_value<Document>(value); }

Value Document::to_json_value() const {
    Value value = Value::object();
    value["sections"] = array_of(sections);
    return value;
}

core::Result<Documents> Documents::from_json_text(std::string_view text) {
    return core::json::read_bytes<Documents>(text);
}

core::Result<Documents> Documents::from_json_value(const Value& value) {
    return core::json::read_value<Documents>(value);
}

// The nesting is three records deep: each of the two documents holds a "sections" array, whose
// items hold "heading" and "body".
Value Documents::to_json_value() const {
    Value value = Value::object();
    value["terms"] = terms.to_json_value();
    value["privacy"] = privacy.to_json_value();
    return value;
}

}  // namespace model
