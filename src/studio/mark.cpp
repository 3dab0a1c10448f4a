// The letter mark of a server without a logo.
#include <unicode/ustring.h>

#include <string>

#include "core/unicode.h"
#include "studio/studio.h"

namespace studio {

std::string name_initial(std::string_view name) {
    if (name.empty()) return "O";
    std::string first;
    core::append_utf8(first, core::decode_at(name, 0).scalar);
    const std::u16string source = core::to_utf16(first);
    // One character upper-cases to at most three.
    char16_t upper[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToUpper(upper, 8, source.data(), static_cast<int32_t>(source.size()), "", &status);
    if (U_FAILURE(status)) return first;
    return core::from_utf16(std::u16string_view(upper, static_cast<std::size_t>(length)));
}

}  // namespace studio
