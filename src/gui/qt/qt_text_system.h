// The Qt text system: QTextLayout shaping, and the prepared glyphs it keeps for painting.
#pragma once

#include <QGlyphRun>
#include <QList>

#include <memory>

#include "gui/text.h"

namespace gui::qt {

// What a line shaped whole holds as its native part: its glyph runs, positioned from its top left.
struct NativeLine {
    QList<QGlyphRun> glyph_runs;
};

std::unique_ptr<PlatformTextSystem> make_text_system();

}  // namespace gui::qt
