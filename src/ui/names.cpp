// Names as the views draw them, and the first character of one.
#include "ui/names.h"

#include <unicode/uchar.h>

#include "core/unicode.h"
#include "gui/text_isolation.h"
#include "input/grapheme.h"

namespace ui {

namespace {

// The category test alone would miss variation selectors, which Unicode classes as nonspacing
// marks; the default-ignorable property catches those.
bool never_draws(char32_t c) {
    const auto code = UChar32(c);
    return u_charType(code) == U_FORMAT_CHAR || u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

}  // namespace

std::string display_name(std::string_view name, std::string_view id) {
    return gui::isolate(gui::has_visible_character(name) ? name : id);
}

std::string_view first_cluster(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const core::Decoded d = core::decode_at(text, start);
        if (!never_draws(d.scalar)) break;
        start += d.length;
    }
    // Empty text and text made up only of skipped characters both end here, so cluster_end is
    // asked only about a position that holds a character.
    if (start == text.size()) return {};
    return text.substr(start, input::cluster_end(text, start) - start);
}

}  // namespace ui
