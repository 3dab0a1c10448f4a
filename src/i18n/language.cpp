// Language tag normalisation.
#include "i18n/language.h"

#include <algorithm>
#include <vector>

#include "core/unicode.h"

namespace i18n {

// Reduces a language tag to one of five codes: the tag is trimmed, unified to dashes and lower
// case, split into subtags and then matched.
bool is_traditional_chinese_region(std::span<const std::string_view> subtags) {
    return std::ranges::any_of(subtags, [](std::string_view s) { return s == "tw" || s == "hk" || s == "mo"; });
}

std::string normalize_language(std::string_view tag) {
    std::string text(core::trim(tag));
    std::ranges::replace(text, '_', '-');
    text = core::ascii_lowercase(text);
    // These must be tested before the split, since as first subtags they would fall through to
    // "en".
    if (text == "cn") return "zh-CN";
    if (text == "jp") return "ja";
    if (text == "tw") return "zh-TW";

    std::vector<std::string_view> subtags;
    // Text without a dash, even empty text, still yields one subtag, so front() below is valid.
    for (std::size_t start = 0;;) {
        const std::size_t dash = text.find('-', start);
        subtags.push_back(std::string_view(text).substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    const std::string_view first = subtags.front();
    if (first == "th") return "th";
    if (first == "ja") return "ja";
    if (first != "zh") return "en";

    auto has = [&](std::string_view wanted) { return std::ranges::find(subtags, wanted) != subtags.end(); };
    // Script outranks region: "zh_Hans_HK" returns "zh-CN" although hk is in the Traditional list.
    // Plain "zh" reaches the last return.
    if (has("hant") || has("cht")) return "zh-TW";
    if (has("hans") || has("chs")) return "zh-CN";
    if (is_traditional_chinese_region(subtags)) return "zh-TW";
    return "zh-CN";
}

}  // namespace i18n
