// The WHATWG basic URL parser (state machine, host parser, IPv4/IPv6, percent-encoding sets) and the
// API base rule built on it. Hosts are kept to ASCII: an international domain name is refused, and a
// label in Punycode form must be one that domain-to-ASCII accepts.
#include "service/url.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <unicode/uidna.h>

#include "core/unicode.h"

namespace service {

namespace {

// These texts are what a caller gets when parsing stops; the first failure ends the parse and no
// partial URL is kept. Some cover more than their wording: the IPv6 text also answers a host whose
// opening bracket is not closed, and the international name text also comes when the ICU instance
// could not be opened.
constexpr std::string_view error_no_base = "relative URL without a base";
constexpr std::string_view error_empty_host = "empty host";
constexpr std::string_view error_idn = "invalid international domain name";
constexpr std::string_view error_domain_char = "invalid domain character";
constexpr std::string_view error_ipv4 = "invalid IPv4 address";
constexpr std::string_view error_ipv6 = "invalid IPv6 address";
constexpr std::string_view error_port = "invalid port number";
constexpr std::string_view error_not_a_path = "path names another origin";

core::Error url_error(std::string_view text) { return core::Error(std::string(text)); }

// The tests take int because Parser::at gives -1 past the end of the input. That value lies
// outside these ranges, as do bytes from 0x80 up, so a state can test a character without first
// asking whether there is one.
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that is_hex accepted. Setting bit 0x20 folds upper case to lower: 'F' (0x46)
// becomes 'f' (0x66), which gives 5 + 10 = 15.
int hex_value(int c) {
    if (is_digit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}
char lower(char c) { return core::ascii_lower(c); }

// "file" is named apart because it is special yet has no default port. A scheme added to
// default_port becomes special as well, which changes how its backslashes, empty hosts and host
// names are read.
bool is_special_scheme(std::string_view scheme) { return default_port(scheme).has_value() || scheme == "file"; }

// The percent-encode sets, each a superset of the one before.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Bytes outside 0x20 to 0x7E are encoded in all sets, so a non-ASCII character is encoded byte by
// byte from its UTF-8 form. The percent sign is in none of them: an escape already in the input
// passes through instead of turning into "%25".
bool in_set(unsigned char c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;
    const auto any = [c](std::string_view chars) { return chars.find(static_cast<char>(c)) != std::string_view::npos; };
    switch (set) {
        case EncodeSet::C0Control: return false;
        case EncodeSet::Fragment: return any(" \"<>`");
        case EncodeSet::Query: return any(" \"#<>");
        case EncodeSet::SpecialQuery: return any(" \"#<>'");
        case EncodeSet::Path: return any(" \"#<>?`{}");
        case EncodeSet::Userinfo: return any(" \"#<>?`{}/:;=@[\\]^|");
    }
    return false;
}

// The high half of the byte gives the first digit and the low half the second, so a space (0x20)
// becomes "%20".
void append_encoded(std::string& out, char c, EncodeSet set) {
    const auto byte = static_cast<unsigned char>(c);
    if (!in_set(byte, set)) {
        out += c;
        return;
    }
    constexpr std::string_view digits = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

// Decodes in a single pass: "%2541" gives "%41", not "A", since the output is not read again. A
// percent sign without two hex digits after it stays as it is. The result may hold any byte, NUL
// included.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// NUL is tested apart because a string_view built from a literal ends at the first NUL and so
// could not list it.
bool is_forbidden_host_char(char c) {
    return c == '\0' || std::string_view("\t\n\r #/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

// parse_host applies this after decoding, so a percent sign found here was either no valid escape
// or was itself written as "%25"; both are refused.
bool is_forbidden_domain_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return is_forbidden_host_char(c) || byte < 0x20 || c == '%' || byte == 0x7F;
}

// ---- IPv4 -------------------------------------------------------------------------------------

// One dotted part: decimal, "0x" hexadecimal or "0" octal. Values are clamped above 2^32 so that
// overflow cannot wrap into range.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    // An empty part is no number, which is how "1..2" fails in parse_ipv4. A bare "0x" differs: it
    // passes this test, has no digits left once the prefix is gone, and counts as 0.
    if (text.empty()) return std::nullopt;
    int radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        radix = 16;
    } else if (text.size() >= 2 && text[0] == '0') {
        // The length test above keeps a lone "0" decimal, while "010" is read as octal and gives
        // 8.
        text.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (radix == 16 && is_hex(c)) digit = hex_value(c);
        if (radix == 10 && is_digit(c)) digit = c - '0';
        if (radix == 8 && c >= '0' && c <= '7') digit = c - '0';
        if (digit < 0) return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        // The clamp value lies above the largest limit parse_ipv4 sets (2^32), so a clamped number
        // is still refused there. It also leaves room for the next round: 2^33 * 16 + 15 is far
        // below 2^64.
        if (value > (std::uint64_t{1} << 33)) value = std::uint64_t{1} << 33;
    }
    return value;
}

// Gives at least one part, even for empty text, so callers may use back() without a check.
// Neighbouring separators give empty parts: "a..b" has three. The parts are views into the text
// and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Decides from the last label, after dropping one trailing dot, whether a domain has to be an IPv4
// address. "example.0x1" counts as one and is then refused by parse_ipv4, because "example" is no
// number.
bool ends_in_number(std::string_view domain) {
    auto parts = split(domain, '.');
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return parse_ipv4_number(last).has_value();
}

core::Result<std::string> parse_ipv4(std::string_view text) {
    auto parts = split(text, '.');
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::unexpected(url_error(error_ipv4));
    std::vector<std::uint64_t> numbers;
    for (const auto part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return std::unexpected(url_error(error_ipv4));
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::unexpected(url_error(error_ipv4));
    }
    // With n parts the last one covers 5 - n bytes: alone it must stay below 2^32, as the fourth
    // below 256. There are one to four numbers here, so the shift lies between 8 and 32 bits.
    const std::uint64_t last_limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= last_limit) return std::unexpected(url_error(error_ipv4));
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!out.empty()) out += '.';
        out += std::to_string((address >> shift) & 0xFF);
    }
    return out;
}

// ---- IPv6 -------------------------------------------------------------------------------------

core::Result<std::string> parse_ipv6(std::string_view text) {
    // The pieces must start at zero: the IPv4 tail builds on a piece's present value, and the
    // pieces that "::" skips are left as they are. The text comes in without its brackets, and the
    // result gets them back.
    std::array<std::uint16_t, 8> address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) -> int { return i < text.size() ? static_cast<unsigned char>(text[i]) : -1; };
    const auto fail = [] { return std::unexpected(url_error(error_ipv6)); };

    // A leading colon is allowed only as half of "::". The pair takes up one zero piece itself,
    // and compress remembers the index just after it.
    if (at(p) == ':') {
        if (at(p + 1) != ':') return fail();
        p += 2;
        ++piece;
        compress = piece;
    }
    while (at(p) != -1) {
        // Guards the array: a ninth piece would be written past its end.
        if (piece == 8) return fail();
        // The colon that separates two pieces is consumed along with the piece before it, so one
        // found here completes a "::". A second pair is refused because the split of the zeros
        // between the two would be open.
        if (at(p) == ':') {
            if (compress) return fail();
            ++p;
            ++piece;
            compress = piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // At most four digits make a piece. "12345" stops after "1234", and the "5" then fails
        // below as neither a colon nor the end.
        while (length < 4 && is_hex(at(p))) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return fail();
            // The digits just read as hexadecimal were really the first decimal number of an IPv4
            // tail, so the pointer returns to read them again. The tail fills two pieces and must
            // therefore start at piece 6 or earlier.
            p -= length;
            if (piece > 6) return fail();
            int numbers_seen = 0;
            while (at(p) != -1) {
                std::optional<unsigned> part;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return fail();
                    }
                }
                if (!is_digit(at(p))) return fail();
                while (is_digit(at(p))) {
                    const auto number = static_cast<unsigned>(at(p) - '0');
                    // An unset part marks the first digit. A digit after a leading 0 is refused,
                    // so "01" fails, and testing the 255 limit after each digit keeps the number
                    // small however long the text is.
                    if (!part) {
                        part = number;
                    } else if (*part == 0) {
                        return fail();
                    } else {
                        *part = *part * 10 + number;
                    }
                    if (*part > 255) return fail();
                    ++p;
                }
                // Two decimal numbers share one piece: for "192.168" it holds 192 first, then 192
                // * 256 + 168 = 0xC0A8. The piece index therefore moves on after the second and
                // fourth numbers only.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *part);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            // The loop above runs to the end of the text, so a dotted tail has to come last and
            // must have exactly four numbers.
            if (numbers_seen != 4) return fail();
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single colon at the end, as in "1:2:", is refused. In "1::" the second colon is
            // still ahead at this point, so that text passes.
            if (at(p) == -1) return fail();
        } else if (at(p) != -1) {
            return fail();
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // Moves the pieces read after "::" to the end of the address. For "1::2", compress is 2
        // and piece is 3, so one swap exchanges address[2] with address[7], leaving 1, six zeros
        // and 2.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail();
    }

    // The first longest run of two or more zero pieces is written as "::".
    std::optional<std::size_t> run_start;
    // Starting at 1 means that a lone zero piece is written as "0", and the strict comparison
    // below keeps the first of two equally long runs.
    std::size_t run_length = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > run_length) {
            run_start = i;
            run_length = j - i;
        }
        i = j;
    }
    std::string out = "[";
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) continue;
        ignore_zero = false;
        if (run_start && *run_start == i) {
            // The piece before the run has already written its colon, so one more completes the
            // pair; at index 0 nothing came before and both are needed.
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        constexpr std::string_view digits = "0123456789abcdef";
        std::string hex;
        // The test comes after the digit is written, so a zero piece still gives "0" and no
        // leading zeros appear.
        for (unsigned v = address[i];; v >>= 4) {
            hex.insert(hex.begin(), digits[v & 0xF]);
            if (v < 16) break;
        }
        out += hex;
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

// ---- hosts ------------------------------------------------------------------------------------

// UTS #46 as the URL Standard applies it: hyphen and DNS length rules off, bidi and joiner rules on,
// nontransitional. Opened once; the instance serves any number of threads.
const UIDNA* uts46() {
    // A failed open is remembered too: the null stays for the life of the process, and
    // domain_to_ascii then refuses names with a Punycode label while other names still pass.
    static UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* opened = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                        &status);
        return U_SUCCESS(status) ? opened : nullptr;
    }();
    return idna;
}

// The errors that the URL Standard's domain-to-ASCII leaves unchecked (CheckHyphens and
// VerifyDnsLength are false).
constexpr std::uint32_t ignored_idna_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                              UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                              UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Expects lower case, which parse_host sees to. The bound includes domain.size() so that a final
// empty label is handled like the others; the clamped end then puts start past the size and ends
// the loop.
bool has_punycode_label(std::string_view domain) {
    for (std::size_t start = 0; start <= domain.size();) {
        const std::size_t end = std::min(domain.find('.', start), domain.size());
        if (domain.substr(start, end - start).starts_with("xn--")) return true;
        start = end + 1;
    }
    return false;
}

// An ASCII domain (lower case) as domain-to-ASCII gives it. Only labels in the "xn--" form can fail or
// change there: each must decode as Punycode to a label that is not empty, not all ASCII, and valid.
core::Result<std::string> domain_to_ascii(std::string domain) {
    if (!has_punycode_label(domain)) return domain;
    const UIDNA* idna = uts46();
    if (idna == nullptr) return std::unexpected(url_error(error_idn));
    std::string out(domain.size() + 16, '\0');
    for (;;) {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                      out.data(), static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU reports the length it needs, so the next round has enough room. An
            // exact fit merely sets a warning about the missing terminator, which U_FAILURE does
            // not count as an error.
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~ignored_idna_errors) != 0) return std::unexpected(url_error(error_idn));
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
}

// Brackets mean IPv6 for both kinds of host. Otherwise an opaque host, that of a non-special
// scheme, is kept as written with only control and non-ASCII bytes encoded, and may be empty; a
// domain is decoded, put in lower case and must not be empty.
core::Result<std::string> parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return std::unexpected(url_error(error_ipv6));
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (is_opaque) {
        std::string out;
        for (const char c : input) {
            if (is_forbidden_host_char(c)) return std::unexpected(url_error(error_domain_char));
            append_encoded(out, c, EncodeSet::C0Control);
        }
        return out;
    }
    // Decoding comes before the checks so that they see the real characters: "%65xample.com"
    // becomes "example.com", while "a%2Fb" turns into a name with a slash and is refused.
    const std::string decoded = percent_decode(input);
    std::string domain;
    domain.reserve(decoded.size());
    for (const char c : decoded) {
        // Mapping and Punycode conversion of international names are not done: such a host is refused.
        if (static_cast<unsigned char>(c) >= 0x80) return std::unexpected(url_error(error_idn));
        domain += lower(c);
    }
    if (domain.empty()) return std::unexpected(url_error(error_empty_host));
    auto ascii = domain_to_ascii(std::move(domain));
    if (!ascii) return std::unexpected(ascii.error());
    domain = std::move(*ascii);
    // Runs on the converted name, so whatever domain_to_ascii returns is tested as well.
    for (const char c : domain) {
        if (is_forbidden_domain_char(c)) return std::unexpected(url_error(error_domain_char));
    }
    if (ends_in_number(domain)) return parse_ipv4(domain);
    return domain;
}

// ---- the parser -------------------------------------------------------------------------------

bool is_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_alpha(text[0]) && text[1] == ':';
}
// The drive letter must fill its whole segment: "C:/x" and "C:" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view rest) {
    if (rest.size() < 2 || !is_windows_drive_letter(rest.substr(0, 2))) return false;
    return rest.size() == 2 || std::string_view("/\\?#").find(rest[2]) != std::string_view::npos;
}

// The encoded spellings can be compared directly because append_encoded leaves percent signs
// alone, so "%2e" is still in the buffer when the Path state tests it. An encoded dot thus works
// just like a plain one.
bool is_single_dot(std::string_view segment) { return segment == "." || core::ascii_iequals(segment, "%2e"); }
bool is_double_dot(std::string_view segment) {
    return segment == ".." || core::ascii_iequals(segment, ".%2e") || core::ascii_iequals(segment, "%2e.") ||
           core::ascii_iequals(segment, "%2e%2e");
}

// Undoes what finish_path does: "/a/b" gives "a" and "b", and "/" gives one empty segment. An
// opaque path has no segments to resolve against.
std::vector<std::string> path_segments(const Url& url) {
    std::vector<std::string> segments;
    if (url.opaque_path || url.path.empty()) return segments;
    for (const auto part : split(std::string_view(url.path).substr(1), '/')) segments.emplace_back(part);
    return segments;
}

// A state either consumes the current character or steps back so that the state it hands over to
// sees the same character again.
enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// run() feeds step() one byte at a time; buffer_ collects the current token, which then moves into
// url_ or segments_. An object is good for one run, since run() moves the URL out. The base is
// borrowed and must outlive the run.
class Parser {
public:
    Parser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

    core::Result<Url> run() {
        // A step may move the pointer back, even to one before the start, so it is signed. The
        // machine stops once a step leaves it on the end of the input.
        const auto end = static_cast<std::ptrdiff_t>(input_.size());
        for (p_ = 0;; ++p_) {
            // The end of the input is passed to step() as -1, which lets a state finish the token
            // it has in the buffer. A state that steps back from there gets the loop to run again
            // for its successor.
            if (auto status = step(at(p_)); !status) return std::unexpected(status.error());
            if (p_ >= end) break;
        }
        finish_path();
        return std::move(url_);
    }

private:
    int at(std::ptrdiff_t i) const {
        return i >= 0 && static_cast<std::size_t>(i) < input_.size() ? static_cast<unsigned char>(input_[i]) : -1;
    }
    std::string_view remaining() const {
        const auto next = static_cast<std::size_t>(p_ + 1);
        return next <= input_.size() ? std::string_view(input_).substr(next) : std::string_view();
    }
    std::string_view rest_from_pointer() const {
        const auto here = static_cast<std::size_t>(p_);
        return here <= input_.size() ? std::string_view(input_).substr(here) : std::string_view();
    }
    // Reads the scheme of the URL being built, so it gives false until a state has set that
    // scheme.
    bool special() const { return is_special_scheme(url_.scheme); }
    // The loop in run() adds one after the step, so the next state gets the same character.
    void back() { --p_; }

    void shorten_path() {
        if (url_.scheme == "file" && segments_.size() == 1 && is_normalized_windows_drive_letter(segments_[0])) return;
        if (!segments_.empty()) segments_.pop_back();
    }

    // Needs a base. NoScheme and the Scheme state's test for an equal scheme make sure there is
    // one before a state that calls this is reached.
    void copy_base_authority() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
    }

    void finish_path() {
        if (url_.opaque_path) return;
        url_.path.clear();
        for (const auto& segment : segments_) {
            url_.path += '/';
            url_.path += segment;
        }
    }

    core::Status step(int c) {
        switch (state_) {
            case State::SchemeStart:
                if (is_alpha(c)) {
                    buffer_ += lower(static_cast<char>(c));
                    state_ = State::Scheme;
                } else {
                    state_ = State::NoScheme;
                    back();
                }
                return {};

            case State::Scheme:
                if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                    buffer_ += lower(static_cast<char>(c));
                } else if (c == ':') {
                    url_.scheme = std::move(buffer_);
                    // A moved-from string has no specified content, so the buffer is emptied
                    // before the next token is collected.
                    buffer_.clear();
                    if (url_.scheme == "file") {
                        state_ = State::File;
                    } else if (special() && base_ != nullptr && base_->scheme == url_.scheme) {
                        // With an https base, "https:a" is a relative reference and resolves like
                        // "a". With no base, or one of another scheme, the same text names the
                        // host "a".
                        state_ = State::SpecialRelativeOrAuthority;
                    } else if (special()) {
                        state_ = State::SpecialAuthoritySlashes;
                    } else if (remaining().starts_with('/')) {
                        state_ = State::PathOrAuthority;
                        // Skips the slash that remaining() has just shown, so PathOrAuthority
                        // looks at the character after it.
                        ++p_;
                    } else {
                        url_.opaque_path = true;
                        url_.path.clear();
                        state_ = State::OpaquePath;
                    }
                } else {
                    buffer_.clear();
                    url_.scheme.clear();
                    state_ = State::NoScheme;
                    // The loop raises this to 0, and reading starts over. In "img/a.png" the
                    // letters up to the slash were collected as a scheme but turn out to belong to
                    // the path.
                    p_ = -1;
                }
                return {};

            case State::NoScheme:
                // A base with an opaque path has no segments to resolve against, so it can take
                // nothing but a fragment.
                if (base_ == nullptr || (base_->opaque_path && c != '#')) return std::unexpected(url_error(error_no_base));
                if (base_->opaque_path && c == '#') {
                    url_.scheme = base_->scheme;
                    url_.path = base_->path;
                    url_.opaque_path = true;
                    url_.query = base_->query;
                    url_.fragment = std::string();
                    state_ = State::Fragment;
                } else if (base_->scheme != "file") {
                    state_ = State::Relative;
                    back();
                } else {
                    state_ = State::File;
                    back();
                }
                return {};

            case State::SpecialRelativeOrAuthority:
                if (c == '/' && remaining().starts_with('/')) {
                    state_ = State::SpecialAuthorityIgnoreSlashes;
                    ++p_;
                } else {
                    state_ = State::Relative;
                    back();
                }
                return {};

            case State::PathOrAuthority:
                if (c == '/') {
                    state_ = State::Authority;
                } else {
                    state_ = State::Path;
                    back();
                }
                return {};

            case State::Relative:
                // Has to come before the test below, because special() reads this scheme to decide
                // whether a backslash counts as a slash.
                url_.scheme = base_->scheme;
                if (c == '/' || (special() && c == '\\')) {
                    state_ = State::RelativeSlash;
                } else {
                    copy_base_authority();
                    // Starts from the base's path. For a reference "c" on "/a/b" the last segment
                    // is dropped below and the result is "/a/c". An empty reference keeps the
                    // base's path and query but not its fragment.
                    segments_ = path_segments(*base_);
                    url_.query = base_->query;
                    if (c == '?') {
                        url_.query = std::string();
                        state_ = State::Query;
                    } else if (c == '#') {
                        url_.fragment = std::string();
                        state_ = State::Fragment;
                    } else if (c != -1) {
                        url_.query.reset();
                        shorten_path();
                        state_ = State::Path;
                        back();
                    }
                }
                return {};

            case State::RelativeSlash:
                if (special() && (c == '/' || c == '\\')) {
                    state_ = State::SpecialAuthorityIgnoreSlashes;
                } else if (c == '/') {
                    state_ = State::Authority;
                } else {
                    // The segments stay empty here, so "/x" keeps the base's host but replaces its
                    // whole path.
                    copy_base_authority();
                    state_ = State::Path;
                    back();
                }
                return {};

            case State::SpecialAuthoritySlashes:
                state_ = State::SpecialAuthorityIgnoreSlashes;
                if (c == '/' && remaining().starts_with('/')) {
                    ++p_;
                } else {
                    back();
                }
                return {};

            case State::SpecialAuthorityIgnoreSlashes:
                if (c != '/' && c != '\\') {
                    state_ = State::Authority;
                    back();
                }
                return {};

            case State::Authority:
                if (c == '@') {
                    // An earlier at sign turned out to be part of the credentials, so it is put
                    // back in encoded form. "a@b@host" gives the user name "a%40b"; only the last
                    // at sign separates the host.
                    if (at_sign_seen_) buffer_.insert(0, "%40");
                    at_sign_seen_ = true;
                    for (const char b : buffer_) {
                        if (b == ':' && !password_token_seen_) {
                            password_token_seen_ = true;
                            continue;
                        }
                        append_encoded(password_token_seen_ ? url_.password : url_.username, b, EncodeSet::Userinfo);
                    }
                    buffer_.clear();
                } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                    if (at_sign_seen_ && buffer_.empty()) return std::unexpected(url_error(error_empty_host));
                    p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
                    buffer_.clear();
                    state_ = State::Host;
                } else {
                    buffer_ += static_cast<char>(c);
                }
                return {};

            case State::Host:
                // Inside brackets a colon belongs to the IPv6 address; in "[::1]:80" only the last
                // one starts the port.
                if (c == ':' && !inside_brackets_) {
                    if (buffer_.empty()) return std::unexpected(url_error(error_empty_host));
                    auto host = parse_host(buffer_, !special());
                    if (!host) return std::unexpected(host.error());
                    url_.host = std::move(*host);
                    buffer_.clear();
                    state_ = State::Port;
                } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                    back();
                    if (special() && buffer_.empty()) return std::unexpected(url_error(error_empty_host));
                    auto host = parse_host(buffer_, !special());
                    if (!host) return std::unexpected(host.error());
                    url_.host = std::move(*host);
                    buffer_.clear();
                    state_ = State::PathStart;
                } else {
                    if (c == '[') inside_brackets_ = true;
                    if (c == ']') inside_brackets_ = false;
                    buffer_ += static_cast<char>(c);
                }
                return {};

            case State::Port:
                if (is_digit(c)) {
                    buffer_ += static_cast<char>(c);
                } else if (c == -1 || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                    if (!buffer_.empty()) {
                        std::uint32_t port = 0;
                        for (const char d : buffer_) {
                            // Testing after each digit stops a long number before it can overflow
                            // 32 bits. Leading zeros do no harm: "0080" is 80.
                            port = port * 10 + static_cast<std::uint32_t>(d - '0');
                            if (port > 65535) return std::unexpected(url_error(error_port));
                        }
                        const auto value = static_cast<std::uint16_t>(port);
                        if (default_port(url_.scheme) == value) {
                            url_.port.reset();
                        } else {
                            url_.port = value;
                        }
                        buffer_.clear();
                    }
                    state_ = State::PathStart;
                    back();
                } else {
                    return std::unexpected(url_error(error_port));
                }
                return {};

            case State::File:
                url_.scheme = "file";
                // A file URL has a host even when it is empty, which makes Url::text write the two
                // slashes.
                url_.host = std::string();
                if (c == '/' || c == '\\') {
                    state_ = State::FileSlash;
                } else if (base_ != nullptr && base_->scheme == "file") {
                    url_.host = base_->host;
                    segments_ = path_segments(*base_);
                    url_.query = base_->query;
                    if (c == '?') {
                        url_.query = std::string();
                        state_ = State::Query;
                    } else if (c == '#') {
                        url_.fragment = std::string();
                        state_ = State::Fragment;
                    } else if (c != -1) {
                        url_.query.reset();
                        // A reference with its own drive letter, such as "D:/x", replaces the
                        // base's path entirely; any other drops just the last segment.
                        if (!starts_with_windows_drive_letter(rest_from_pointer())) {
                            shorten_path();
                        } else {
                            segments_.clear();
                        }
                        state_ = State::Path;
                        back();
                    }
                } else {
                    state_ = State::Path;
                    back();
                }
                return {};

            case State::FileSlash:
                if (c == '/' || c == '\\') {
                    state_ = State::FileHost;
                } else {
                    if (base_ != nullptr && base_->scheme == "file") {
                        url_.host = base_->host;
                        const auto base_segments = path_segments(*base_);
                        if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base_segments.empty() &&
                            is_normalized_windows_drive_letter(base_segments[0])) {
                            segments_.push_back(base_segments[0]);
                        }
                    }
                    state_ = State::Path;
                    back();
                }
                return {};

            case State::FileHost:
                if (c == -1 || c == '/' || c == '\\' || c == '?' || c == '#') {
                    back();
                    if (is_windows_drive_letter(buffer_)) {
                        state_ = State::Path;
                    } else if (buffer_.empty()) {
                        url_.host = std::string();
                        state_ = State::PathStart;
                    } else {
                        auto host = parse_host(buffer_, false);
                        if (!host) return std::unexpected(host.error());
                        // For files, "localhost" and no host mean the same, so both are stored as
                        // an empty host.
                        url_.host = *host == "localhost" ? std::string() : std::move(*host);
                        buffer_.clear();
                        state_ = State::PathStart;
                    }
                } else {
                    buffer_ += static_cast<char>(c);
                }
                return {};

            case State::PathStart:
                if (special()) {
                    state_ = State::Path;
                    if (c != '/' && c != '\\') back();
                } else if (c == '?') {
                    url_.query = std::string();
                    state_ = State::Query;
                } else if (c == '#') {
                    url_.fragment = std::string();
                    state_ = State::Fragment;
                } else if (c != -1) {
                    state_ = State::Path;
                    if (c != '/') back();
                }
                return {};

            case State::Path:
                if (c == -1 || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
                    const bool slash = c == '/' || (special() && c == '\\');
                    if (is_double_dot(buffer_)) {
                        shorten_path();
                        // Without a slash after them, the dots end the path, and an empty segment
                        // keeps the closing slash: "/a/b/.." becomes "/a/". When a slash follows,
                        // the next segment supplies it.
                        if (!slash) segments_.emplace_back();
                    } else if (is_single_dot(buffer_) && !slash) {
                        segments_.emplace_back();
                    } else if (!is_single_dot(buffer_)) {
                        // Gives a drive letter one spelling, "C|" becoming "C:", which
                        // shorten_path and FileSlash depend on when they look for the normalized
                        // form.
                        if (url_.scheme == "file" && segments_.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
                        segments_.push_back(buffer_);
                    }
                    buffer_.clear();
                    if (c == '?') {
                        url_.query = std::string();
                        state_ = State::Query;
                    } else if (c == '#') {
                        url_.fragment = std::string();
                        state_ = State::Fragment;
                    }
                } else {
                    append_encoded(buffer_, static_cast<char>(c), EncodeSet::Path);
                }
                return {};

            case State::OpaquePath:
                if (c == '?') {
                    url_.query = std::string();
                    state_ = State::Query;
                } else if (c == '#') {
                    url_.fragment = std::string();
                    state_ = State::Fragment;
                } else if (c != -1) {
                    append_encoded(url_.path, static_cast<char>(c), EncodeSet::C0Control);
                }
                return {};

            case State::Query:
                if (c == '#') {
                    url_.fragment = std::string();
                    state_ = State::Fragment;
                } else if (c != -1) {
                    // The states that lead here have set the query to an empty string first, so it
                    // can be dereferenced, and "a?" with an empty query stays distinct from "a"
                    // without one. The single quote is encoded for special schemes only.
                    append_encoded(*url_.query, static_cast<char>(c),
                                   special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
                }
                return {};

            case State::Fragment:
                if (c != -1) append_encoded(*url_.fragment, static_cast<char>(c), EncodeSet::Fragment);
                return {};
        }
        return {};
    }

    std::string input_;
    const Url* base_;
    Url url_;
    // The path while it is being resolved, without slashes; finish_path turns it into text.
    std::vector<std::string> segments_;
    State state_ = State::SchemeStart;
    std::string buffer_;
    std::ptrdiff_t p_ = 0;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    // Once set, further colons belong to the password: "u:a:b@h" has the password "a%3Ab".
    bool password_token_seen_ = false;
};

// Leading and trailing C0 controls and spaces go, and every tab and newline inside; text that is not
// UTF-8 is read with replacement characters, as a browser would.
std::string preprocess(std::string_view input) {
    // The later steps work on bytes and encode those above 0x7E one at a time, so the text must be
    // valid UTF-8 before they start.
    const std::string text = core::is_valid_utf8(input) ? std::string(input) : core::from_utf8_lossy(input);
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && static_cast<unsigned char>(text[start]) <= 0x20) ++start;
    while (end > start && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    std::string out;
    out.reserve(end - start);
    for (std::size_t i = start; i < end; ++i) {
        // Removed before parsing, so a tab or line break cannot hide a delimiter: a slash, a tab
        // and a slash are read as two slashes.
        if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') out += text[i];
    }
    return out;
}

}  // namespace

bool Url::is_special() const { return is_special_scheme(scheme); }

std::optional<std::uint16_t> Url::port_or_default() const { return port ? port : default_port(scheme); }

// A password without a user name is written as ":password@". The port appears only when it is
// stored, so a default one is left out, and an empty query or fragment still gets its "?" or "#".
std::string Url::text() const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += '@';
        }
        out += *host;
        if (port) out += ":" + std::to_string(*port);
    } else if (!opaque_path && path.size() > 1 && path[0] == '/' && path[1] == '/') {
        // Keeps a path that starts with an empty segment from reading as an authority.
        out += "/.";
    }
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

core::Result<Url> parse_url(std::string_view input) { return Parser(preprocess(input), nullptr).run(); }

core::Result<Url> parse_url(std::string_view input, const Url& base) { return Parser(preprocess(input), &base).run(); }

// Schemes without a default port, "file" among them, have no origin to compare, so such a URL does
// not even match itself. Ports are compared with defaults filled in, and paths and credentials
// play no part.
bool same_origin(const Url& a, const Url& b) {
    if (!default_port(a.scheme) || !a.host) return false;
    return a.scheme == b.scheme && a.host == b.host && a.port_or_default() == b.port_or_default();
}

core::Result<Url> join_path(const Url& base, std::string_view path) {
    // "//host/..." (also "/\\host" in special URLs, and "/\t/host" once tabs are dropped) is a
    // reference to another host, not a path.
    auto joined = parse_url(path, base);
    if (!joined) return joined;
    // Compares the result instead of inspecting the input, so an absolute URL that names the same
    // scheme, credentials, host and port is accepted too. If the base has credentials, "//host/x"
    // is refused even for the same host, since the result has none.
    if (joined->scheme != base.scheme || joined->username != base.username || joined->password != base.password ||
        joined->host != base.host || joined->port != base.port) {
        return std::unexpected(url_error(error_not_a_path));
    }
    return joined;
}

std::string encode_path_segment(std::string_view text) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A slash becomes "%2F" and so cannot split the segment, and a percent sign becomes "%25",
        // so text that looks like an escape keeps its literal meaning. Other characters are
        // encoded byte by byte.
        if (is_alpha(c) || is_digit(c) || c == '-' || c == '_') {
            out += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

core::Result<Url> validate_api_base(std::string_view base) {
    auto url = parse_url(base);
    if (!url) return std::unexpected(url.error());
    // The host is compared after parsing, so "LOCALHOST" and "127.1" match as well, on any port.
    // The IPv6 loopback address is not in the list and needs https.
    const bool loopback_http = url->scheme == "http" && (url->host == "localhost" || url->host == "127.0.0.1");
    if (url->scheme != "https" && !loopback_http) return core::fail("API requires HTTPS, except localhost");
    if (url->path != "/" || url->query || url->fragment || !url->username.empty() || !url->password.empty()) {
        return core::fail("API URL must be an origin");
    }
    return url;
}

}  // namespace service
