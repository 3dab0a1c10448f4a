// One QApplication per test process, on Qt's offscreen platform unless the environment names another.
#pragma once

#include <QApplication>

#include <cstdlib>

namespace gui::testing {

inline QApplication& qt_app() {
    // Reachable for the whole run and never destroyed: Qt does not like a second application object.
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "gui-tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace gui::testing
