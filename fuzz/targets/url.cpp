// The URL parser and the API base rule. The input is a URL text, then after a NUL byte a path and,
// after another, a relative reference. A parsed URL's text parses to the same URL; an accepted API
// base is a bare https origin or a loopback http one; a path joined to it, and a request URL the
// service client builds from it, stay on that origin.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/unicode.h"
#include "service/api.h"
#include "service/url.h"
#include "support.h"

namespace {

void check_round_trip(const service::Url& url) {
    const std::string text = url.text();
    FUZZ_CHECK(core::is_valid_utf8(text), text);
    for (const char c : text) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F, text);
    const auto again = service::parse_url(text);
    FUZZ_CHECK(again.has_value(), text + ": " + again.error().message());
    FUZZ_CHECK(*again == url, text + " became " + again->text());
}

void check_base(const service::Url& base) {
    const bool loopback = base.scheme == "http" && (base.host == "localhost" || base.host == "127.0.0.1");
    FUZZ_CHECK(base.scheme == "https" || loopback, base.text());
    FUZZ_CHECK(base.host.has_value() && !base.host->empty(), base.text());
    FUZZ_CHECK(base.path == "/" && !base.query && !base.fragment && base.username.empty() && base.password.empty(),
               base.text());
    FUZZ_CHECK(base.text().ends_with('/'), base.text());
    // The base's text passes the rule again and gives the same base.
    const auto again = service::validate_api_base(base.text());
    FUZZ_CHECK(again.has_value() && *again == base, base.text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(fuzz::bytes_of(data, size));
    const std::string_view text = input.piece();
    const std::string_view path = input.piece();
    const std::string_view relative = input.rest();

    const auto url = service::parse_url(text);
    if (url) {
        check_round_trip(*url);
        if (const auto resolved = service::parse_url(relative, *url)) check_round_trip(*resolved);
    } else {
        FUZZ_CHECK(core::is_valid_utf8(url.error().message()), url.error().message());
    }

    const auto base = service::validate_api_base(text);
    if (!base) return 0;
    FUZZ_CHECK(url.has_value(), text);
    check_base(*base);
    if (!path.starts_with('/')) return 0;
    if (const auto joined = service::join_path(*base, path)) {
        check_round_trip(*joined);
        FUZZ_CHECK(service::same_origin(*joined, *base), joined->text() + " left " + base->text());
    }
    // The Studio's requests: a path below "/api/" appended to the base's text.
    if (path.starts_with("/api/")) {
        const std::string request_url = service::api_url(*base, path);
        const auto parsed = service::parse_url(request_url);
        if (parsed) FUZZ_CHECK(service::same_origin(*parsed, *base), request_url + " left " + base->text());
    }
    return 0;
}
