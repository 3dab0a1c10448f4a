// The server page rules, tested in a fixed order; the first one that fails gives the answer.
#include "model/validate.h"

#include <algorithm>
#include <unordered_set>

#include "core/unicode.h"

namespace model {

namespace {

// Checks a server page field by field and offers two text helpers. validate_server drives the
// checks: launch settings and invite first, then id, name, address, colours and theme, then the
// category list, and last the entries, which are looked up in that list. The small predicates
// above it answer yes or no, and their callers attach the message. Nothing is changed or
// remembered between calls. Validation does not call normalize_discord_invite, so an invite typed
// with an upper-case prefix passes only if it was normalised beforehand.
constexpr std::string_view short_invite_prefix = "https://discord.gg/";
constexpr std::string_view long_invite_prefix = "https://discord.com/invite/";
constexpr std::string_view invite_message =
    "Use a Discord invite URL (https://discord.gg/code or https://discord.com/invite/code)";

core::Status fail(std::string_view message) { return core::fail(std::string(message)); }

bool is_code_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The limit is in bytes, which equals characters here because every accepted character is ASCII.
// Empty text is refused, so a bare invite prefix with no code fails too.
bool is_code(std::string_view text, std::size_t max_bytes) {
    if (text.empty() || text.size() > max_bytes) return false;
    for (const char c : text) {
        if (!is_code_character(c)) return false;
    }
    return true;
}

// Characters are scalar values of the text as stored, counted before any trimming.
bool at_most(std::string_view text, std::size_t characters) { return core::count_scalars(text) <= characters; }

bool blank(std::string_view text) { return core::trim(text).empty(); }

bool valid_invite(std::string_view url) {
    for (const std::string_view prefix : {short_invite_prefix, long_invite_prefix}) {
        // Neither prefix begins with the other, so the first match settles the answer. The match
        // is case-sensitive, and a trailing slash or query after the code is refused.
        if (url.starts_with(prefix)) return is_code(url.substr(prefix.size()), 100);
    }
    return false;
}

bool valid_address(std::string_view address) {
    // Splitting at the last colon leaves any earlier one in the host, where it is refused:
    // "::1:30120" gives the host "::1" and fails.
    const std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = address.substr(0, colon);
    const std::string_view port = address.substr(colon + 1);
    if (host.empty() || host.size() > 253) return false;
    for (const char c : host) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!allowed) return false;
    }
    if (port.empty()) return false;
    unsigned number = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
        // Testing after each digit keeps the number from overflowing however long the port is: it
        // never exceeds 65535 * 10 + 9 = 655359 before the return.
        if (number > 65535) return false;
    }
    return number != 0;
}

core::Status validate_entries(const std::vector<Entry>& entries, const std::vector<std::string>& categories) {
    if (entries.size() > 100) return fail("Maximum 100 entries per section");
    for (const Entry& entry : entries) {
        const bool known_category =
            entry.category.empty() ||
            std::find(categories.begin(), categories.end(), entry.category) != categories.end();
        // The title must hold something besides blanks, while an empty body is accepted. An empty
        // category means none; any other must match a listed one exactly, including case.
        if (blank(entry.title) || !at_most(entry.title, 120) || !at_most(entry.body, 10000) || !known_category) {
            return fail("Invalid entry or unknown category");
        }
    }
    return {};
}

}  // namespace

core::Status validate_server(const Server& server) {
    if (server.launch.game_build && (*server.launch.game_build < 1 || *server.launch.game_build > 99999)) {
        return fail("Game build must be between 1 and 99999");
    }
    if (server.launch.pure_level > 2) return fail("Pure level must be 0, 1 or 2");
    if (server.discord_url && !valid_invite(*server.discord_url)) return fail(invite_message);
    if (!is_code(server.id, 64)) return fail("Invalid server id");
    if (blank(server.name) || !at_most(server.name, 60)) return fail("Name must be 1–60 characters");
    if (!at_most(server.description, 2000)) return fail("Description/category too long");
    if (!at_most(server.category, 60)) return fail("Description/category too long");
    if (!valid_address(server.address)) return fail("Expected hostname:port or IPv4:port");
    // The list holds pointers so that the strings are not copied.
    for (const std::string* colour : {&server.accent, &server.theme.background, &server.theme.background_end,
                                      &server.theme.text}) {
        if (!is_hex_color(*colour)) return fail("Colors must be six hexadecimal digits");
    }
    if (!at_most(server.theme.subtitle, 120)) return fail("Invalid theme text");
    if (blank(server.theme.play_label) || !at_most(server.theme.play_label, 40)) return fail("Invalid theme text");
    if (server.categories.size() > 30) return fail("Invalid categories");
    for (const std::string& category : server.categories) {
        if (blank(category) || !at_most(category, 60)) return fail("Invalid categories");
    }
    // The views point into server.categories, which outlives the set. Duplicates are exact
    // matches, so "News" and "news" count as two.
    const std::unordered_set<std::string_view> distinct(server.categories.begin(), server.categories.end());
    if (distinct.size() != server.categories.size()) return fail("Duplicate categories");
    if (auto status = validate_entries(server.rules, server.categories); !status) return status;
    return validate_entries(server.updates, server.categories);
}

std::optional<std::string> normalize_discord_invite(std::string_view text) {
    const std::string_view trimmed = core::trim(text);
    if (trimmed.empty()) return std::nullopt;
    for (const std::string_view prefix : {short_invite_prefix, long_invite_prefix}) {
        if (core::ascii_istarts_with(trimmed, prefix)) {
            return std::string(prefix) + std::string(trimmed.substr(prefix.size()));
        }
    }
    // Unrecognised text is handed back rather than dropped, so validate_server can still refuse
    // it.
    return std::string(trimmed);
}

bool is_hex_color(std::string_view text) {
    // A leading "#" makes seven characters and is refused, as is the three-digit short form.
    if (text.size() != 6) return false;
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex) return false;
    }
    return true;
}

}  // namespace model
