// Random edit sequences on the text field's state: each input byte is one operation (with its
// arguments taken from the bytes after it), as keys, the mouse, the clipboard and the IME would
// give them. After every step the text is valid UTF-8 and the selection and composition lie on
// character boundaries, in order and never past the end; the IME's UTF-16 view converts back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/unicode.h"
#include "input/text_input_state.h"
#include "support.h"

namespace {

class RecordingEffects final : public input::FieldEffects {
public:
    void notify() override {}
    void write_clipboard_text(std::string text) override { clipboard = std::move(text); }
    std::optional<std::string> read_clipboard_text() override { return clipboard; }
    void show_character_palette() override {}
    std::optional<std::string> clipboard;
};

bool on_char_boundary(std::string_view text, std::size_t offset) {
    return offset == text.size() || (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80);
}

void check_range(std::string_view text, gui::TextRange range, const char* what) {
    FUZZ_CHECK(range.start <= range.end && range.end <= text.size(), what);
    FUZZ_CHECK(on_char_boundary(text, range.start) && on_char_boundary(text, range.end), what);
}

void check_state(const input::TextInputState& state) {
    const std::string_view text = state.content;
    FUZZ_CHECK(core::is_valid_utf8(text), "the text is not UTF-8");
    check_range(text, state.selected_range, "selection");
    if (state.marked_range) check_range(text, *state.marked_range, "composition");
    const auto utf16 = state.selection_utf16();
    FUZZ_CHECK(state.range_from_utf16(utf16.range) == state.selected_range, "selection through UTF-16");
    FUZZ_CHECK(utf16.range.end <= core::to_utf16(text).size(), "UTF-16 selection past the end");
}

gui::TextRange any_range(fuzz::Input& input) {
    const std::size_t start = input.byte();
    return {start, start + input.choice(8)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(fuzz::bytes_of(data, size));
    RecordingEffects fx;
    input::TextInputState state(input.piece('\n'));
    check_state(state);
    // Pasting the whole text back doubles it; past 64 KiB the steps only measure how long a walk over
    // a long text takes (each grapheme step walks from the start), so the sequence ends there.
    constexpr std::size_t longest_text = 65536;
    for (int step = 0; step < 64 && !input.empty() && state.content.size() <= longest_text; ++step) {
        switch (input.choice(20)) {
        case 0: state.move_to(input.byte(), fx); break;
        case 1: state.select_to(input.byte(), fx); break;
        case 2: {
            const bool whole = input.byte() % 2 == 0;
            const auto range = any_range(input);
            state.replace_text(whole ? std::nullopt : std::optional(range), input.piece('\n'), fx);
            break;
        }
        case 3: {
            const auto range = any_range(input);
            const auto selection = any_range(input);
            const bool no_selection = input.byte() % 2 == 0;
            state.replace_and_mark_text(range, input.piece('\n'), no_selection ? std::nullopt : std::optional(selection), fx);
            break;
        }
        case 4: state.copy(fx); break;
        case 5: state.cut(fx); break;
        case 6: state.paste(fx); break;
        case 7: fx.clipboard = std::string(input.piece('\n')); break;
        case 8: state.backspace(fx); break;
        case 9: state.delete_(fx); break;
        case 10: state.left(fx); break;
        case 11: state.right(fx); break;
        case 12: state.select_left(fx); break;
        case 13: state.select_right(fx); break;
        case 14: state.select_all(fx); break;
        case 15: state.home(fx); break;
        case 16: state.end(fx); break;
        case 17: state.clear_composition(); break;
        case 18: {
            const auto answered = state.text_in_range(any_range(input));
            FUZZ_CHECK(core::is_valid_utf8(answered.text), "text in range");
            FUZZ_CHECK(answered.adjusted.start <= answered.adjusted.end, "text in range");
            break;
        }
        default: {
            const std::size_t offset = input.byte();
            const std::size_t previous = state.previous_boundary(offset);
            const std::size_t next = state.next_boundary(offset);
            const std::string_view text = state.content;
            FUZZ_CHECK(previous <= text.size() && on_char_boundary(text, previous), "previous boundary");
            FUZZ_CHECK(next <= text.size() && on_char_boundary(text, next), "next boundary");
            break;
        }
        }
        check_state(state);
    }
    return 0;
}
