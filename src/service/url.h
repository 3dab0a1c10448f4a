// URLs as the WHATWG URL Standard parses them (full rules for the special schemes, the generic ones
// for the rest), with origin comparison and path joining; plus the rule an API base must meet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace service {

// A parsed URL. Every part is held in its serialised (percent-encoded, normalised) form.
struct Url {
    std::string scheme;    // lower case, without the ":"
    std::string username;  // empty when absent
    std::string password;  // empty when absent
    // Domain in lower case, dotted IPv4, "[...]" IPv6, or an opaque host; none for "mailto:x" and
    // the like. An empty host is possible only for file: URLs and non-special schemes.
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;  // none when absent or equal to the scheme's default
    std::string path;                   // "/a/b" for hierarchical paths, the text itself when opaque
    bool opaque_path = false;
    std::optional<std::string> query;     // without the "?"; present-but-empty is "?" in the text
    std::optional<std::string> fragment;  // without the "#"

    bool is_special() const;
    // The port, or the scheme's default port when none is written.
    std::optional<std::uint16_t> port_or_default() const;
    // The serialisation ("href"): http://LOCALHOST:80 gives "http://localhost/".
    std::string text() const;

    friend bool operator==(const Url&, const Url&) = default;
};

// Parses an absolute URL. The error's message is the parser's own text (e.g. "relative URL without a
// base", "invalid port number"). International domain names are refused rather than converted.
core::Result<Url> parse_url(std::string_view input);
// Parses `input` relative to `base` (the standard's basic URL parser with a base URL).
core::Result<Url> parse_url(std::string_view input, const Url& base);

// The default port of a special scheme ("http" 80, "https" 443, "ws" 80, "wss" 443, "ftp" 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);

// True when both URLs have the same tuple origin (scheme, host, port after defaulting). URLs whose
// origin is opaque (file:, non-special schemes) are never the same origin as anything.
bool same_origin(const Url& a, const Url& b);

// `path` (which begins with "/") resolved against `base`: it replaces the base's path, query and
// fragment, with dot segments and percent-encoding applied as for any relative reference. A text
// that would name another host or user ("//host/x") fails with "path names another origin".
core::Result<Url> join_path(const Url& base, std::string_view path);

// `text` as one path segment: every byte but A-Z, a-z, 0-9, "-" and "_" percent-encoded, so an id
// can never add a "/" or a "?" to the path it is put in. "", "." and ".." stay what they are to a URL
// normaliser (an empty or dot segment: "%2E%2E" is ".."), so callers refuse those ids.
std::string encode_path_segment(std::string_view text);

// The rule for an API base: it parses; it is https, or http with the host "localhost" or "127.0.0.1";
// and it is a bare origin (path "/", no query, no fragment, no user name, no password). Answers the
// parsed base, whose text always ends with "/".
core::Result<Url> validate_api_base(std::string_view base);

}  // namespace service
