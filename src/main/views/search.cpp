// Server search and initials over UTF-8 text, with ICU's full lower-case mapping and the first
// character a reader sees in each word.
#include "main/views/search.h"

#include <vector>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/unicode.h"
#include "ui/names.h"

namespace ui {

namespace {

// The root locale: no language-specific rules such as Turkish dotless i, but the final sigma.
std::string lowercase(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// The maximal runs of text between White_Space characters.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto decoded = core::decode_at(text, at);
        if (core::is_white_space(decoded.scalar)) {
            if (at > start) words.push_back(text.substr(start, at - start));
            start = at + decoded.length;
        }
        at += decoded.length;
    }
    if (at > start) words.push_back(text.substr(start, at - start));
    return words;
}

}  // namespace

bool server_matches_search(std::string_view name, std::string_view category, std::string_view id,
                           std::string_view query) {
    const std::string line = lowercase(std::string(name) + " " + std::string(category) + " " + std::string(id));
    const std::string lowered_query = lowercase(query);
    for (const std::string_view word : split_words(lowered_query))
        if (line.find(word) == std::string::npos) return false;
    return true;
}

std::string name_initials(std::string_view name) {
    std::string initials;
    const auto words = split_words(name);
    for (std::size_t i = 0; i < words.size() && i < 2; ++i) initials.append(first_cluster(words[i]));
    return initials;
}

}  // namespace ui
