// A range of a text and a selection in it, shared by the framework's input method handler and the
// text field: offsets in bytes of UTF-8 inside the field, in UTF-16 code units where the platform's
// input method speaks (each use says which).
#pragma once

#include <cstddef>

namespace gui {

struct TextRange {
    std::size_t start = 0;
    std::size_t end = 0;

    bool empty() const { return start == end; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// A selection and its direction: reversed when the caret is at its start.
struct TextSelection {
    TextRange range;
    bool reversed = false;
    friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

}  // namespace gui
