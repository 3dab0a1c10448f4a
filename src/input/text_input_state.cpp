// The editing model of a text field: selection, grapheme steps, splices, clipboard and key handlers.
#include "input/text_input_state.h"

#include <algorithm>
#include <utility>

#include "core/unicode.h"
#include "input/grapheme.h"

namespace input {
namespace {

// Text from the platform or the clipboard is expected to be UTF-8 already; anything else is repaired
// here so that every later walk over `content` meets whole characters only.
std::string valid_utf8(std::string_view text) {
    return core::is_valid_utf8(text) ? std::string(text) : core::from_utf8_lossy(text);
}

// `text` itself when it is valid UTF-8, else its repaired copy kept in `storage`.
std::string_view valid_utf8(std::string_view text, std::string& storage) {
    // The result borrows from `text` or from `storage`, so both must outlive it. Valid input costs
    // no copy.
    if (core::is_valid_utf8(text)) return text;
    storage = core::from_utf8_lossy(text);
    return storage;
}

// UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits decide.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// An offset past the end becomes the size, and one inside a character moves back to its first
// byte. In "é", which is two bytes, 1 becomes 0 while 2 stays, being the end.
std::size_t clamp_to_char_boundary(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    while (offset > 0 && offset < text.size() && is_continuation(text[offset])) --offset;
    return offset;
}

TextInputState::TextInputState(std::string_view text) : content(valid_utf8(text)) {}

TextInputState TextInputState::with_placeholder(core::SharedText placeholder) {
    TextInputState state;
    state.placeholder = std::move(placeholder);
    return state;
}

// The caret is the end of the selection that moves; the other end is the anchor.
std::size_t TextInputState::cursor_offset() const {
    return selection_reversed ? selected_range.start : selected_range.end;
}

void TextInputState::move_to(std::size_t offset, FieldEffects& fx) {
    offset = clamp_to_char_boundary(content, offset);
    // selection_reversed may keep an old value here. With both ends equal it does not affect
    // cursor_offset, and select_to corrects it once the ends cross.
    selected_range = {offset, offset};
    fx.notify();
}

void TextInputState::select_to(std::size_t offset, FieldEffects& fx) {
    offset = clamp_to_char_boundary(content, offset);
    if (selection_reversed) {
        selected_range.start = offset;
    } else {
        selected_range.end = offset;
    }
    // The caret has passed the anchor, so the ends trade places and the flag flips, which keeps
    // start <= end. From 2..6 with the caret at 6, selecting to 1 first gives 2..1, then 1..2
    // reversed, with the caret at 1.
    if (selected_range.end < selected_range.start) {
        std::swap(selected_range.start, selected_range.end);
        selection_reversed = !selection_reversed;
    }
    fx.notify();
}

std::size_t TextInputState::previous_boundary(std::size_t offset) const {
    return input::previous_boundary(content, offset);
}

std::size_t TextInputState::next_boundary(std::size_t offset) const {
    return input::next_boundary(content, offset);
}

TextRange TextInputState::on_content(TextRange bytes) const {
    // Offsets kept from an earlier text (a layout, an IME selection given end first) are brought back
    // onto the current text and into order, so a splice never cuts a character or repeats text.
    bytes.start = clamp_to_char_boundary(content, bytes.start);
    bytes.end = clamp_to_char_boundary(content, bytes.end);
    if (bytes.end < bytes.start) std::swap(bytes.start, bytes.end);
    return bytes;
}

// An explicit range wins, then the composition, then the selection. Input during a composition
// thus replaces the whole marked text and not just the selection within it.
TextRange TextInputState::splice_range(std::optional<TextRange> range_utf16) const {
    return on_content(range_utf16 ? range_from_utf16(*range_utf16) : marked_range.value_or(selected_range));
}

// `range` must be ordered, inside the text and on character boundaries, as splice_range makes it.
// Replacing 2..4 of "abcdef" with "X" gives "abXef" and returns 2. Selection and marked range
// still refer to the old text afterwards, so the caller must set both.
std::size_t TextInputState::splice(TextRange range, std::string_view text) {
    const std::string_view old = content;
    std::string next;
    next.reserve(range.start + text.size() + (old.size() - range.end));
    next.append(old.substr(0, range.start));
    next.append(text);
    next.append(old.substr(range.end));
    // Assigned only once `next` is complete, because `old` is a view of the current content.
    content = core::SharedText(std::move(next));
    return range.start;
}

void TextInputState::replace_text(std::optional<TextRange> range_utf16, std::string_view text, FieldEffects& fx) {
    std::string storage;
    // Repair can change the length, so the caret is computed from the inserted bytes and not from
    // `text`.
    const std::string_view inserted = valid_utf8(text, storage);
    const std::size_t start = splice(splice_range(range_utf16), inserted);
    const std::size_t caret = start + inserted.size();
    selected_range = {caret, caret};
    marked_range.reset();
    fx.notify();
}

void TextInputState::replace_and_mark_text(std::optional<TextRange> range_utf16, std::string_view text,
                                           std::optional<TextRange> selection_utf16, FieldEffects& fx) {
    std::string storage;
    const std::string_view inserted = valid_utf8(text, storage);
    const std::size_t start = splice(splice_range(range_utf16), inserted);
    const std::size_t length = inserted.size();
    // An empty text ends the composition: an empty marked range would otherwise remain and take
    // precedence over the selection in splice_range.
    if (inserted.empty()) {
        marked_range.reset();
        selected_range = {start, start};
    } else {
        marked_range = TextRange{start, start + length};
        if (selection_utf16) {
            // The requested selection counts UTF-16 units from the start of the inserted text, not
            // of the field. Inserting "日本" at byte 4 marks 4..10, and a selection of 1..2 becomes
            // 7..10, as each character takes three bytes.
            selected_range = {start + core::utf8_offset_from_utf16(inserted, selection_utf16->start),
                              start + core::utf8_offset_from_utf16(inserted, selection_utf16->end)};
        } else {
            selected_range = {start + length, start + length};
        }
    }
    fx.notify();
}

void TextInputState::copy(FieldEffects& fx) const {
    // Without a selection the clipboard keeps what it holds.
    if (selected_range.empty()) return;
    const TextRange selected = on_content(selected_range);
    fx.write_clipboard_text(std::string(content.view().substr(selected.start, selected.end - selected.start)));
}

void TextInputState::cut(FieldEffects& fx) {
    if (selected_range.empty()) return;
    copy(fx);
    replace_text(std::nullopt, "", fx);
}

void TextInputState::paste(FieldEffects& fx) {
    std::optional<std::string> text = fx.read_clipboard_text();
    if (!text) return;
    // The field has one line, so newlines become spaces. Working on bytes is fine even before
    // validation, since this value does not occur inside a multibyte UTF-8 character.
    std::replace(text->begin(), text->end(), '\n', ' ');
    replace_text(std::nullopt, *text, fx);
}

void TextInputState::backspace(FieldEffects& fx) {
    // A bare caret first selects the cluster before it, and the replacement then removes it whole:
    // "e" with a combining acute accent goes as three bytes in one step. At offset 0 the selection
    // stays empty and no text is removed.
    if (selected_range.empty()) select_to(previous_boundary(cursor_offset()), fx);
    replace_text(std::nullopt, "", fx);
}

void TextInputState::delete_(FieldEffects& fx) {
    if (selected_range.empty()) select_to(next_boundary(cursor_offset()), fx);
    replace_text(std::nullopt, "", fx);
}

void TextInputState::left(FieldEffects& fx) {
    // Only a bare caret steps by a cluster; a selection collapses to its left edge without a
    // further step.
    if (selected_range.empty()) {
        move_to(previous_boundary(cursor_offset()), fx);
    } else {
        move_to(on_content(selected_range).start, fx);
    }
}

void TextInputState::right(FieldEffects& fx) {
    if (selected_range.empty()) {
        move_to(next_boundary(cursor_offset()), fx);
    } else {
        move_to(on_content(selected_range).end, fx);
    }
}

void TextInputState::select_left(FieldEffects& fx) { select_to(previous_boundary(cursor_offset()), fx); }

void TextInputState::select_right(FieldEffects& fx) { select_to(next_boundary(cursor_offset()), fx); }

// The anchor has to be set at 0 first; select_to then carries the caret to the end.
void TextInputState::select_all(FieldEffects& fx) {
    move_to(0, fx);
    select_to(content.size(), fx);
}

void TextInputState::home(FieldEffects& fx) { move_to(0, fx); }

void TextInputState::end(FieldEffects& fx) { move_to(content.size(), fx); }

void TextInputState::show_character_palette(FieldEffects& fx) const { fx.show_character_palette(); }

// Keeps marks about every 4096 bytes so that a conversion counts from the nearest one and not from
// the start of the text. A mark borrows TextRange as a pair: `start` is a byte offset, `end` the
// UTF-16 offset of the same place.
const TextInputState::Utf16Index& TextInputState::utf16_index() const {
    constexpr std::size_t mark_every = 4096;
    Utf16Index& index = utf16_index_;
    // The index is reused while the content has the address and size it was built from.
    if (!index.marks.empty() && index.text.data() == content.data() && index.text.size() == content.size()) return index;
    index.text = content;
    index.marks.assign(1, TextRange{0, 0});
    const std::string_view text = content;
    for (std::size_t at = mark_every; at < text.size(); at += mark_every) {
        // A mark must sit on a character start: if byte 4096 is the third byte of a character, the
        // mark goes to 4094.
        const std::size_t byte = clamp_to_char_boundary(text, at);
        const TextRange& last = index.marks.back();
        if (byte <= last.start) continue;
        // Counts only from the previous mark, so building the index walks the text once. The pair
        // is computed before push_back can move the storage `last` refers to.
        index.marks.push_back({byte, last.end + core::utf16_offset_from_utf8(text.substr(last.start), byte - last.start)});
    }
    return index;
}

// Finds the last mark at or before `byte` and counts on from there. In a long text of three-byte
// characters that are one unit each, byte 6000 uses the mark at byte 4095, unit 1365; the
// remaining 1905 bytes add 635, giving 2000.
std::size_t TextInputState::utf16_offset(std::size_t byte) const {
    const Utf16Index& index = utf16_index();
    auto mark = std::upper_bound(index.marks.begin(), index.marks.end(), byte,
                                 [](std::size_t b, const TextRange& m) { return b < m.start; });
    --mark;  // the first mark is at 0
    return mark->end + core::utf16_offset_from_utf8(content.view().substr(mark->start), byte - mark->start);
}

// The same search on the marks' UTF-16 side: unit 2000 of that text leads back to byte 6000.
std::size_t TextInputState::byte_offset(std::size_t utf16) const {
    const Utf16Index& index = utf16_index();
    auto mark = std::upper_bound(index.marks.begin(), index.marks.end(), utf16,
                                 [](std::size_t u, const TextRange& m) { return u < m.end; });
    --mark;
    return mark->start + core::utf8_offset_from_utf16(content.view().substr(mark->start), utf16 - mark->end);
}

TextRange TextInputState::range_to_utf16(TextRange bytes) const {
    return {utf16_offset(bytes.start), utf16_offset(bytes.end)};
}

// The ends are converted independently and may come out reversed; on_content puts them in order
// for splices and text queries.
TextRange TextInputState::range_from_utf16(TextRange utf16) const {
    return {byte_offset(utf16.start), byte_offset(utf16.end)};
}

TextSelection TextInputState::selection_utf16() const {
    return {range_to_utf16(selected_range), selection_reversed};
}

std::optional<TextRange> TextInputState::composition_range_utf16() const {
    if (!marked_range) return std::nullopt;
    return range_to_utf16(*marked_range);
}

TextInRange TextInputState::text_in_range(TextRange utf16) const {
    // A request given end first is answered for the same span in order.
    const TextRange bytes = on_content(range_from_utf16(utf16));
    return {std::string(content.view().substr(bytes.start, bytes.end - bytes.start)), range_to_utf16(bytes)};
}

void TextInputState::clear_composition() { marked_range.reset(); }

}  // namespace input
