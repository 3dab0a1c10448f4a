// The Qt text system: QTextLayout shaping, and the prepared glyphs it keeps for painting.
#pragma once

#include <QGlyphRun>
#include <QList>
#include <QTextLayout>

#include <memory>

#include "gui/text.h"

namespace gui::qt {

// What a shaped line holds as its native part: the laid-out line and its glyph runs.
struct NativeLine {
    QTextLayout layout;
    QList<QGlyphRun> glyph_runs;
};

std::unique_ptr<PlatformTextSystem> make_text_system();

}  // namespace gui::qt
