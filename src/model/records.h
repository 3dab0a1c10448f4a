// The records the launcher exchanges with the service and keeps on disk, with their JSON forms.
// Readers take a record's object form or its array form (field values in declared order).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/json.h"

namespace model {

// FiveM's update channel; the values keep this order (0, 1, 2).
enum class UpdateChannel { Release, Beta, Latest };

// "release", "beta" or "latest".
std::string_view channel_name(UpdateChannel channel);
core::json::Value to_json_value(UpdateChannel channel);

struct LaunchSettings {
    std::optional<std::uint32_t> game_build;
    UpdateChannel channel = UpdateChannel::Release;
    std::uint8_t pure_level = 0;

    static core::Result<LaunchSettings> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const LaunchSettings&, const LaunchSettings&) = default;
};

// The city page's look; a default-constructed Theme is the default theme.
struct Theme {
    std::string background = "271D35";
    std::string background_end = "1B1426";
    std::string text = "F7F0FC";
    std::string subtitle = "A place for your next story";
    std::string play_label = "Play";

    static core::Result<Theme> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const Theme&, const Theme&) = default;
};

// One rule or one update; an empty category means none.
struct Entry {
    std::string title;
    std::string body;
    std::string category;

    static core::Result<Entry> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const Entry&, const Entry&) = default;
};

struct BackgroundImage {
    std::string id;
    std::string url;
    // The cached image file; never in JSON, filled by the image cache.
    std::optional<std::filesystem::path> image_path;

    static core::Result<BackgroundImage> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const BackgroundImage&, const BackgroundImage&) = default;
};

// One server page. Copies are deep (the cached paths included).
struct Server {
    std::string id;
    std::string name;
    std::string category;
    std::string description;
    std::string address;
    std::string accent;
    LaunchSettings launch;
    std::optional<std::string> discord_url;
    Theme theme;
    std::vector<std::string> categories;
    std::vector<Entry> rules;
    std::vector<Entry> updates;
    std::optional<std::string> logo_url;
    // The cached logo file; never in JSON, filled by the image cache.
    std::optional<std::filesystem::path> logo_path;
    std::vector<BackgroundImage> backgrounds;
    std::uint64_t revision = 0;

    static core::Result<Server> from_json_bytes(std::string_view bytes);
    static core::Result<Server> from_json_value(const core::json::Value& value);
    // The fifteen JSON keys in declared order; `logo_path` and `image_path` are not written.
    core::json::Value to_json_value() const;
    friend bool operator==(const Server&, const Server&) = default;
};

struct Catalog {
    std::vector<Server> servers;

    static core::Result<Catalog> from_json_bytes(std::string_view bytes);
    static core::Result<Catalog> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const Catalog&, const Catalog&) = default;
};

struct User {
    std::string id;
    std::string username;

    static core::Result<User> from_json_bytes(std::string_view bytes);
    static core::Result<User> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const User&, const User&) = default;
};

// A finished sign-in; held in memory only.
struct Session {
    std::string token;
    User user;

    static core::Result<Session> from_json_bytes(std::string_view bytes);
    static core::Result<Session> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const Session&, const Session&) = default;
};

// The answer that starts a Discord sign-in.
struct Start {
    std::string url;
    std::string secret;

    static core::Result<Start> from_json_bytes(std::string_view bytes);
    static core::Result<Start> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const Start&, const Start&) = default;
};

// The signed update manifest: both texts base64 with the URL-safe alphabet and no padding.
struct Envelope {
    std::string payload;
    std::string signature;

    static core::Result<Envelope> from_json_bytes(std::string_view bytes);
    static core::Result<Envelope> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const Envelope&, const Envelope&) = default;
};

// The manifest's payload; its contents are checked by the updater, not here.
struct Release {
    std::string version;
    std::string filename;
    std::uint64_t size = 0;
    std::string sha256;
    std::string channel;
    std::string target;

    static core::Result<Release> from_json_bytes(std::string_view bytes);
    static core::Result<Release> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const Release&, const Release&) = default;
};

// The user's preferences. `language` is empty (follow the system) or one of the five codes.
struct Preferences {
    std::optional<std::string> selected;
    // A set without meaning in its order; each id is held once.
    std::set<std::string> favorites;
    std::string language;

    // The language read is trimmed and normalised to one of the five codes (blank or null: empty).
    static core::Result<Preferences> from_json_text(std::string_view text);
    static core::Result<Preferences> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const Preferences&, const Preferences&) = default;
};

struct Section {
    std::string heading;
    std::string body;

    static core::Result<Section> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const Section&, const Section&) = default;
};

struct Document {
    std::vector<Section> sections;

    static core::Result<Document> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const Document&, const Document&) = default;
};

// One language's legal texts.
struct Documents {
    Document terms;
    Document privacy;

    static core::Result<Documents> from_json_text(std::string_view text);
    static core::Result<Documents> from_json_value(const core::json::Value& value);
    core::json::Value to_json_value() const;
    friend bool operator==(const Documents&, const Documents&) = default;
};

}  // namespace model
