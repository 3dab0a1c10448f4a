// The platform the program runs on: Qt underneath (QApplication, QWindow, QPainter). No Qt type
// appears here.
#pragma once

#include <memory>

#include "gui/platform.h"

namespace gui {

// Creates the Qt application object; call once, on the main thread, before anything else of Qt.
std::unique_ptr<Platform> make_qt_platform();

}  // namespace gui
