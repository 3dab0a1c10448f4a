// The letter mark of a server without a logo.
#include <unicode/ustring.h>

#include <string>

#include "core/unicode.h"
#include "gui/text_isolation.h"
#include "studio/studio.h"
#include "ui/names.h"

namespace studio {

std::string name_initial(std::string_view name) {
    if (!gui::has_visible_character(name)) return "O";
    const std::string_view first = ui::first_cluster(name);
    const std::u16string source = core::to_utf16(first);
    // A cluster's upper case may be longer than it ("ß" gives "SS"): measured first, then mapped.
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<std::int32_t>(source.size());
    const int32_t needed = u_strToUpper(nullptr, 0, source.data(), length, "", &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(first);
    std::u16string upper(static_cast<std::size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strToUpper(upper.data(), needed, source.data(), length, "", &status);
    if (U_FAILURE(status)) return std::string(first);
    return core::from_utf16(upper);
}

}  // namespace studio
