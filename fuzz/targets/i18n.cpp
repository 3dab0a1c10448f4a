// Translation of arbitrary texts: the first byte chooses the language, then come the text and,
// after NUL bytes, the arguments. Valid UTF-8 stays valid in every language; in English a text comes
// back unchanged and the arguments are substituted as the plain sequential rule says.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/unicode.h"
#include "i18n/i18n.h"
#include "support.h"

namespace {

std::string reference_substitution(std::string text, const std::vector<std::string_view>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string placeholder = "{" + std::to_string(i) + "}";
        std::string out;
        for (std::size_t at = 0;;) {
            const std::size_t found = text.find(placeholder, at);
            out.append(text, at, found == std::string::npos ? std::string::npos : found - at);
            if (found == std::string::npos) break;
            out.append(args[i]);
            at = found + placeholder.size();
        }
        text = std::move(out);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(fuzz::bytes_of(data, size));
    const auto language = static_cast<i18n::Language>(input.choice(i18n::language_count));
    i18n::CURRENT_LANGUAGE.store(language);
    const std::string_view text = input.piece();
    std::vector<std::string_view> args;
    while (!input.empty() && args.size() < 4) args.push_back(input.piece());

    const std::string translated = i18n::translate(text);
    const std::string substituted = i18n::tr_args(text, std::span<const std::string_view>(args));
    const std::string_view looked_up = i18n::tr(text);
    bool valid_input = core::is_valid_utf8(text);
    for (const auto arg : args) valid_input = valid_input && core::is_valid_utf8(arg);
    if (core::is_valid_utf8(text)) {
        FUZZ_CHECK(core::is_valid_utf8(translated), translated);
        FUZZ_CHECK(core::is_valid_utf8(looked_up), std::string(looked_up));
    }
    if (valid_input) FUZZ_CHECK(core::is_valid_utf8(substituted), substituted);
    if (language == i18n::Language::en) {
        FUZZ_CHECK(translated == text, translated);
        FUZZ_CHECK(looked_up == text, std::string(looked_up));
        FUZZ_CHECK(substituted == reference_substitution(std::string(text), args), substituted);
    }
    return 0;
}
