// The five UI languages and the normalisation of language tags and locale names to their codes.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace i18n {

struct LanguageInfo {
    std::string_view code;
    std::string_view badge;
};

// The UI languages in index order; the index is the translation table's column.
inline constexpr std::array<LanguageInfo, 5> LANGUAGES{{
    {"en", "EN"},
    {"th", "TH"},
    {"zh-CN", "ZH-CN"},
    {"ja", "JA"},
    {"zh-TW", "ZH-TW"},
}};

// One of the five codes for any language tag or locale name ("th-TH" → "th", "zh_HK" → "zh-TW",
// anything unknown → "en").
std::string normalize_language(std::string_view tag);

// True when one of the subtags of a lower-case tag is a region that writes Traditional Chinese.
bool is_traditional_chinese_region(std::span<const std::string_view> subtags);

}  // namespace i18n
