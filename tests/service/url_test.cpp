// The URL parser against cases of the URL Standard, origin comparison, joining, and the API base rule.
#include "service/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct ParseCase {
    const char* name;
    std::string input;
    std::optional<std::string> text;  // none: the parse must fail
};

TEST(UrlParse, NormalisesAbsoluteUrls) {
    const ParseCase cases[] = {
        {"scheme and host lower-cased", "HTTP://LOCALHOST", "http://localhost/"},
        {"https default port dropped", "HTTPS://Example.COM:443/", "https://example.com/"},
        {"http default port dropped", "http://example.com:80/a", "http://example.com/a"},
        {"other port kept", "http://example.com:8080", "http://example.com:8080/"},
        {"leading zeros in the port", "http://example.com:0080/", "http://example.com/"},
        {"empty port", "http://example.com:/x", "http://example.com/x"},
        {"port too large", "http://example.com:65536/", std::nullopt},
        {"port with a letter", "http://example.com:8a/", std::nullopt},
        {"dot segments", "http://a/b/c/./../../g", "http://a/g"},
        {"encoded dot segments", "http://a/b/%2e%2E/c", "http://a/c"},
        {"trailing double dot", "http://a/b/.%2e", "http://a/"},
        {"trailing single dot", "http://a/b/.", "http://a/b/"},
        {"double dot above the root", "http://a/../../x", "http://a/x"},
        {"backslash is a slash", "http://example.com\\path\\x", "http://example.com/path/x"},
        {"space in the path", "http://example.com/a b", "http://example.com/a%20b"},
        {"path encode set", "http://example.com/{a}`\"<>", "http://example.com/%7Ba%7D%60%22%3C%3E"},
        {"percent kept as is", "http://example.com/%zz%41", "http://example.com/%zz%41"},
        {"non-ASCII in the path", "http://example.com/\xC3\xA9", "http://example.com/%C3%A9"},
        {"special query encodes apostrophe", "http://example.com/?q=a b'", "http://example.com/?q=a%20b%27"},
        {"empty query kept", "http://example.com/?", "http://example.com/?"},
        {"fragment encode set", "http://example.com/#a b`", "http://example.com/#a%20b%60"},
        {"empty fragment kept", "http://example.com/#", "http://example.com/#"},
        {"user and password", "http://user:pa ss@host/", "http://user:pa%20ss@host/"},
        {"empty userinfo dropped", "http://@host/", "http://host/"},
        {"password only", "http://:pass@host/", "http://:pass@host/"},
        {"second at sign encoded", "http://a@b@host/", "http://a%40b@host/"},
        {"at sign without host", "http://user@/", std::nullopt},
        {"no host", "http:///", std::nullopt},
        {"extra slashes ignored", "http:////example.com/", "http://example.com/"},
        {"hex and short IPv4", "http://0x7f.1/", "http://127.0.0.1/"},
        {"two-part IPv4", "http://127.1/", "http://127.0.0.1/"},
        {"IPv4 as one number", "http://2130706433/", "http://127.0.0.1/"},
        {"octal IPv4", "http://0177.0.0.1/", "http://127.0.0.1/"},
        {"IPv4 trailing dot", "http://127.0.0.1./", "http://127.0.0.1/"},
        {"IPv4 part too large", "http://256.0.0.1/", std::nullopt},
        {"IPv4 with five parts", "http://1.2.3.4.5/", std::nullopt},
        {"bad octal digit", "http://1.2.3.09/", std::nullopt},
        {"domain ending in a number", "http://foo.09/", std::nullopt},
        {"number-like label inside a domain", "http://1.example.com/", "http://1.example.com/"},
        {"IPv6 loopback", "http://[::1]/", "http://[::1]/"},
        {"IPv6 compressed on output", "http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/"},
        {"IPv6 first longest zero run", "http://[1:0:0:2::3:0]/", "http://[1::2:0:0:3:0]/"},
        {"IPv6 upper-case hex", "http://[ABCD::EF]/", "http://[abcd::ef]/"},
        {"IPv6 with IPv4 tail", "http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
        {"IPv6 two compressions", "http://[1::2::3]/", std::nullopt},
        {"IPv6 unclosed", "http://[::1/", std::nullopt},
        {"IPv6 too many pieces", "http://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
        {"space in the host", "http://exa mple.com/", std::nullopt},
        {"percent-encoded host decoded", "http://ex%61mple.com/", "http://example.com/"},
        {"encoded forbidden host char", "http://ex%2Fample.com/", std::nullopt},
        {"international domain refused", "http://m\xC3\xBCnchen.de/", std::nullopt},
        {"valid Punycode label kept", "http://XN--MNCHEN-3YA.de/", "http://xn--mnchen-3ya.de/"},
        {"Punycode label of an emoji", "https://xn--e28h.example/", "https://xn--e28h.example/"},
        {"Punycode prefix alone", "http://xn--/", std::nullopt},
        {"Punycode of a control character", "http://xn--a.com/", std::nullopt},
        {"Punycode prefix as the last label", "http://a.xn--/", std::nullopt},
        {"Punycode that decodes to ASCII only", "http://xn--abc-.com/", std::nullopt},
        {"Punycode with a bad digit", "http://xn--mnchen-3y!a.de/", std::nullopt},
        {"Punycode labels written in upper case", "http://xn--tda.xn--ZCA.com/", "http://xn--tda.xn--zca.com/"},
        {"Punycode prefix percent-encoded", "http://%78n--.com/", std::nullopt},
        {"double hyphen elsewhere allowed", "http://ab--cd.example/", "http://ab--cd.example/"},
        {"surrounding spaces trimmed", "  http://example.com/  ", "http://example.com/"},
        {"tab and newline removed", "http://exa\tmple.com/\n", "http://example.com/"},
        {"empty text", "", std::nullopt},
        {"no scheme", "example.com", std::nullopt},
        {"ftp keeps its host", "ftp://LOCALHOST", "ftp://localhost/"},
        {"opaque path", "mailto:Someone@Example.com", "mailto:Someone@Example.com"},
        {"file with drive letter", "file:///C:/x/../y", "file:///C:/y"},
        {"file localhost dropped", "file://localhost/etc", "file:///etc"},
        {"non-special keeps case of the host", "foo://Host/Path", "foo://Host/Path"},
        {"non-special query keeps apostrophe", "foo://host/?q='", "foo://host/?q='"},
        {"non-special path starting with //", "web+demo:/.//not-a-host/", "web+demo:/.//not-a-host/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = service::parse_url(c.input);
        if (!c.text) {
            EXPECT_FALSE(url.has_value()) << url->text();
            continue;
        }
        ASSERT_TRUE(url.has_value()) << url.error().message();
        EXPECT_EQ(url->text(), *c.text);
        // A serialised URL parses to itself.
        const auto again = service::parse_url(url->text());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, *url);
    }
}

TEST(UrlParse, SplitsIntoParts) {
    const auto url = service::parse_url("https://u:p@Example.com:8443/a/b?x=1#frag");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->username, "u");
    EXPECT_EQ(url->password, "p");
    EXPECT_EQ(url->host, "example.com");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->path, "/a/b");
    EXPECT_EQ(url->query, "x=1");
    EXPECT_EQ(url->fragment, "frag");

    const auto mail = service::parse_url("mailto:a@b");
    ASSERT_TRUE(mail.has_value());
    EXPECT_FALSE(mail->host.has_value());
    EXPECT_TRUE(mail->opaque_path);
    EXPECT_EQ(mail->path, "a@b");
}

TEST(UrlParse, ErrorTextsNameTheProblem) {
    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {"", "relative URL without a base"},
        {"http://example.com:99999/", "invalid port number"},
        {"http://[::1/", "invalid IPv6 address"},
        {"http://999.1.1.1/", "invalid IPv4 address"},
        {"http://a b/", "invalid domain character"},
        {"http://user@/", "empty host"},
        {"http://\xE4\xBE\x8B.jp/", "invalid international domain name"},
        {"http://xn--a.com/", "invalid international domain name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto url = service::parse_url(c.input);
        ASSERT_FALSE(url.has_value());
        EXPECT_EQ(url.error().message(), c.message);
    }
}

TEST(UrlParse, ResolvesRelativeReferences) {
    const auto base = service::parse_url("http://a/b/c/d;p?q");
    ASSERT_TRUE(base.has_value());
    const struct {
        const char* input;
        const char* text;
    } cases[] = {
        {"g", "http://a/b/c/g"},        {"./g", "http://a/b/c/g"},      {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},           {"//g", "http://g/"},           {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},    {"#s", "http://a/b/c/d;p?q#s"}, {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},       {"../../../g", "http://a/g"},   {"", "http://a/b/c/d;p?q"},
        {"https:g", "https://g/"},      {"\\g", "http://a/g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto url = service::parse_url(c.input, *base);
        ASSERT_TRUE(url.has_value()) << url.error().message();
        EXPECT_EQ(url->text(), c.text);
    }
}

TEST(UrlJoin, AbsolutePathReplacesPathQueryAndFragment) {
    const auto base = service::parse_url("http://localhost:8080/?x#y");
    ASSERT_TRUE(base.has_value());
    const auto joined = service::join_path(*base, "/api/servers/alpha/logo");
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->text(), "http://localhost:8080/api/servers/alpha/logo");

    const auto dotted = service::join_path(*base, "/api/servers/../me");
    ASSERT_TRUE(dotted.has_value());
    EXPECT_EQ(dotted->text(), "http://localhost:8080/api/me");

    const auto encoded = service::join_path(*base, "/api/servers/a b");
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(encoded->text(), "http://localhost:8080/api/servers/a%20b");
}

TEST(UrlJoin, RefusesTextsThatNameAnotherOrigin) {
    const auto base = service::parse_url("https://api.orlo.gg/");
    ASSERT_TRUE(base.has_value());
    for (const char* path : {"//evil.example/x", "/\\evil.example/x", "/\t/evil.example/x", "\\\\evil.example",
                             "//user@api.orlo.gg/x", "//api.orlo.gg:444/x", "http://api.orlo.gg/x"}) {
        SCOPED_TRACE(path);
        const auto joined = service::join_path(*base, path);
        ASSERT_FALSE(joined.has_value()) << joined->text();
        EXPECT_EQ(joined.error().message(), "path names another origin");
    }
    const auto same = service::join_path(*base, "//api.orlo.gg/updates");
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->text(), "https://api.orlo.gg/updates");
}

TEST(UrlOrigin, ComparesSchemeHostAndPort) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"https://example.com", "https://EXAMPLE.com:443/auth/discord?x", true},
        {"http://localhost:8080/", "http://localhost:8080/auth", true},
        {"https://example.com", "http://example.com", false},
        {"http://localhost:8080", "http://localhost:8081", false},
        {"http://localhost", "http://127.0.0.1", false},
        {"https://example.com", "https://www.example.com", false},
        {"http://127.1", "http://127.0.0.1:80", true},
        {"file:///a", "file:///a", false},
        {"foo://host/", "foo://host/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const auto a = service::parse_url(c.a);
        const auto b = service::parse_url(c.b);
        ASSERT_TRUE(a.has_value() && b.has_value());
        EXPECT_EQ(service::same_origin(*a, *b), c.same);
        EXPECT_EQ(service::same_origin(*b, *a), c.same);
    }
}

TEST(ApiBase, AcceptsHttpsAndLoopbackHttpOrigins) {
    const struct {
        const char* name;
        const char* base;
        const char* text;
    } cases[] = {
        {"localhost with port", "http://localhost:8080", "http://localhost:8080/"},
        {"loopback address with port", "http://127.0.0.1:3000", "http://127.0.0.1:3000/"},
        {"upper-case localhost", "http://LOCALHOST", "http://localhost/"},
        {"https origin", "https://api.orlo.gg", "https://api.orlo.gg/"},
        {"https default port and slash", "HTTPS://API.orlo.gg:443/", "https://api.orlo.gg/"},
        {"loopback written short", "http://127.1", "http://127.0.0.1/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = service::validate_api_base(c.base);
        ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
        EXPECT_EQ(parsed->text(), c.text);
    }
}

TEST(ApiBase, RefusesWithTheRuleThatFails) {
    constexpr const char* https_only = "API requires HTTPS, except localhost";
    constexpr const char* origin_only = "API URL must be an origin";
    const struct {
        const char* name;
        const char* base;
        const char* message;
    } cases[] = {
        {"IPv6 loopback over http", "http://[::1]", https_only},
        {"other loopback address", "http://127.0.0.2", https_only},
        {"ftp", "ftp://localhost", https_only},
        {"http elsewhere", "http://example.com", https_only},
        {"localhost as a subdomain", "http://localhost.example.com", https_only},
        {"path", "http://localhost/api", origin_only},
        {"empty query", "http://localhost/?", origin_only},
        {"empty fragment", "http://localhost/#top", origin_only},
        {"fragment marker only", "https://api.orlo.gg#", origin_only},
        {"user name", "https://user@api.orlo.gg", origin_only},
        {"password", "https://:secret@api.orlo.gg", origin_only},
        {"empty text", "", "relative URL without a base"},
        {"not a URL", "api.orlo.gg", "relative URL without a base"},
        {"host label that is not Punycode", "https://xn--a.orlo.gg", "invalid international domain name"},
        {"empty Punycode label", "https://api.xn--", "invalid international domain name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = service::validate_api_base(c.base);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error().message(), c.message);
    }
}

}  // namespace
