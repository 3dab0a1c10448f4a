// The current UI language for one scope of a test, English again when it ends, whatever the
// computer's own language is.
#pragma once

#include <optional>
#include <string_view>

#include "i18n/i18n.h"

namespace test_support {

class LanguageScope {
public:
    explicit LanguageScope(std::string_view code) { i18n::detect_language(code, [] { return std::nullopt; }); }
    ~LanguageScope() { i18n::detect_language("en", [] { return std::nullopt; }); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

}  // namespace test_support
