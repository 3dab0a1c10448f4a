// The counts of a FiveM server's "dynamic.json" and the error texts the status line shows. The
// counts agree with a plain reading of the document through the JSON library itself, and every
// error is valid UTF-8 without control characters, as it is shown as it is.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/unicode.h"
#include "service/status.h"
#include "support.h"

namespace {

// A non-negative integer within 64 bits, or a string of an optional "+" and digits within 64 bits.
std::optional<std::uint64_t> reference_count(const nlohmann::json& document, const char* key) {
    if (!document.is_object() || !document.contains(key)) return std::nullopt;
    const auto& value = document[key];
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        return value.get<std::int64_t>() >= 0 ? std::optional<std::uint64_t>(value.get<std::int64_t>()) : std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    std::string text = value.get<std::string>();
    if (text.starts_with('+')) text.erase(0, 1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const std::size_t significant = text.find_first_not_of('0');
    if (significant == std::string::npos) return 0;
    text.erase(0, significant);
    if (text.size() > 20 || (text.size() == 20 && text > "18446744073709551615")) return std::nullopt;
    return std::stoull(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::bytes_of(data, size);
    if (!core::is_valid_utf8(text) || text.size() > service::max_status_body) return 0;
    const auto counts = service::read_status_counts(text);
    if (!counts) {
        const std::string& message = counts.error().message();
        FUZZ_CHECK(core::is_valid_utf8(message), message);
        for (std::size_t at = 0; at < message.size();) {
            const auto [scalar, length] = core::decode_at(message, at);
            FUZZ_CHECK(scalar >= 0x20 && (scalar < 0x7F || scalar > 0x9F), message);
            at += length;
        }
    }
    // The library's own reading, where it reads the document at all (it stops at numbers beyond
    // double range, and it takes a byte-order mark and a NUL byte as the end).
    if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) return 0;
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    // "-0" carries a sign without a signed value: the reader takes it for no unsigned integer, while
    // the library reads it as 0; such documents are left out of the comparison.
    static const std::regex negative_zero("-0([^0-9.eE]|$)");
    if (std::regex_search(text.begin(), text.end(), negative_zero)) return 0;
    const auto players = reference_count(document, "clients");
    const auto capacity = reference_count(document, "sv_maxclients");
    if (!counts) {
        // Refused for a nesting depth the library takes, or for a missing count.
        const std::string& message = counts.error().message();
        FUZZ_CHECK(message.starts_with("recursion limit exceeded") || (message == "Missing player count" && !players) ||
                       (message == "Missing server capacity" && players && !capacity),
                   message);
        return 0;
    }
    FUZZ_CHECK(players && capacity, text);
    FUZZ_CHECK(counts->players == *players && counts->capacity == *capacity, text);
    return 0;
}
