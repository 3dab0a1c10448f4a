// The floor of our stack: a frameless Qt raster window of the launcher's size, 1240 × 780, that paints
// one frame and quits. Whatever the launcher takes beyond this is ours.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include "first_frame.h"

namespace {

class FloorWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        {
            QPainter painter(this);
            painter.fillRect(QRect(QPoint(0, 0), size()), QColor(0x1B, 0x14, 0x26));
        }
        if (painted_) return;
        painted_ = true;
        bench::report_first_frame("floor");
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    FloorWindow window;
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.resize(1240, 780);
    window.show();
    return app.exec();
}
