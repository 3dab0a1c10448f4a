// How both windows show the names that come from the service: a server's or a user's name as one
// isolated line, its id where the name draws nothing, and the first letter a mark takes from a name.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// `name` ready to draw, alone or as the argument of a sentence ("Welcome {0}"): one line whose
// direction controls cannot reorder it nor the text around it (gui::isolate). A name without a
// visible character (empty, blank, zero-width characters only) would show as nothing, so `id`,
// what tells the server or the user apart, shows in its place.
std::string display_name(std::string_view name, std::string_view id);

// The first grapheme cluster of `text` that a reader sees as its first character: a flag's two
// regional indicators, a letter with its accents, an emoji with its modifier or joined sequence. The
// characters that never draw before it (direction controls, zero-width spaces and joiners, other
// format and default-ignorable characters) are passed over; empty when nothing else follows them.
std::string_view first_cluster(std::string_view text);

}  // namespace ui
