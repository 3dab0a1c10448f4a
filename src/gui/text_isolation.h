// Text that comes from outside the program (server and user names, entry titles) drawn so that it
// shows as what it holds and changes nothing around it: its direction controls cannot reorder it or
// the sentence it stands in, it stays on one line, and a text that draws nothing can be told apart.
#pragma once

#include <string>
#include <string_view>

namespace gui {

// `outside` as one isolated run, ready to draw alone or inside a sentence ("Welcome {0}"):
// - the explicit direction controls (embeddings and overrides U+202A to U+202E, isolates U+2066 to
//   U+2069) are dropped, so its characters show in their own order;
// - each line or paragraph break (LF, CR, CR LF, VT, FF, NEL, U+2028, U+2029) and tab becomes one
//   space, and the other control characters are dropped, so it is one line;
// - it is put between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, so that its own direction
//   (a right-to-left name, say) cannot move the text around it, nor that text it.
// Bytes that are not UTF-8 are replaced first. An empty text stays empty.
std::string isolate(std::string_view outside);

// Whether `text` has a character that draws something: one that is not white space, a control or
// format character, default-ignorable (zero-width spaces and joiners, Hangul fillers, variation
// selectors, tags), unassigned or private, or the blank braille pattern. A name without one shows
// as blank: show what identifies it instead.
bool has_visible_character(std::string_view text);

}  // namespace gui
