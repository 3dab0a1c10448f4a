// Where a long line is cut into pieces that are shaped on their own. Shaping a line costs the
// platform the square of its length (each glyph's x is found from the line's start), and an edit
// would shape the whole line again; pieces of a few hundred bytes make both grow with the length.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "gui/text.h"

namespace gui::detail {

// Lines up to this long are shaped whole; longer ones in pieces.
inline constexpr std::size_t whole_line_bytes = 512;
// How far from a cut the bytes that decide it may lie: a window of 256 bytes before it that tells
// spaceless text, the 8 bytes its chance is drawn from, the character after it.
inline constexpr std::size_t cut_reach = 272;

// One piece: a byte range of the line, shaped in one direction; embedded when its run lies above
// the paragraph's own level (a right-to-left phrase in an English line, and the like).
struct PlannedPiece {
    std::size_t start = 0;
    std::size_t end = 0;
    TextDirection direction = TextDirection::LeftToRight;
    bool embedded = false;
    friend bool operator==(const PlannedPiece&, const PlannedPiece&) = default;
};

// The pieces of a line in visual order, left to right. Each lies inside one run of the bidirectional
// algorithm's levels (computed over the whole line, so a piece shows as it would within the whole)
// and inside one font run. Cuts fall between grapheme clusters, after a space where there is one, at
// places chosen by the bytes just before them, so that an edit leaves the pieces away from it as
// they were and their shapes can be reused.
std::vector<PlannedPiece> plan_pieces(std::string_view text, std::span<const FontRun> runs);

// Whether the line is in one font and can hold no right-to-left text: its pieces are then one run,
// in text order, and each cut depends only on the bytes before it and on the cut before it.
bool is_plain_line(std::string_view text, std::span<const FontRun> runs);

// The pieces of a plain line from the cut `from` on, as plan_pieces makes them, up to the first
// cut that `resume` accepts (`resumed`) or to the end. An edited line is planned from the last cut
// before the edit until its cuts meet the old line's again.
struct PartialPlan {
    std::vector<PlannedPiece> pieces;
    bool resumed = false;
};
PartialPlan plan_from(std::string_view text, std::size_t from, const std::function<bool(std::size_t)>& resume);

}  // namespace gui::detail
