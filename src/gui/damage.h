// Damage tracking: which parts of the window a new frame changed against the frame shown before, so
// that only those are painted again. A scene is read as a list of pieces (a drawing primitive with
// the clips around it, or a whole translucent group), each with a hash of how it looks and where it
// can paint; the pieces that the two frames share in the same order paint the same pixels, and the
// rows of the window that the rest, old and new, can reach are the damage.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/scene.h"

namespace gui {

// The pieces of two frames that differ may be matched up to this many edits apart; a frame that
// changed more is painted whole.
inline constexpr int max_damage_edits = 96;
// Damage that covers more than this share of the window is painted as a whole window.
inline constexpr float max_damage_share = 0.5f;

class DamageTracker {
public:
    struct Piece {
        std::uint64_t look = 0;
        Bounds extent;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    // What `scene` changed against the scene tracked before; everything when `whole` is set or
    // nothing was tracked yet.
    Damage track(const Scene& scene, bool whole);
    // The scene as pieces, in paint order; a piece wholly clipped away is none.
    static std::vector<Piece> pieces_of(const Scene& scene);

private:
    std::vector<Piece> previous_;
    bool known_ = false;
};

}  // namespace gui
