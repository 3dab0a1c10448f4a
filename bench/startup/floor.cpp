// The floor of our stack: a frameless Qt raster window of the launcher's size, 1240 × 780, that paints
// one frame and quits. Whatever the launcher takes beyond this is ours.
//   startup_floor           paints the window's background colour only
//   startup_floor --text    paints one line of text on it as well, in the launcher's Latin font: what
//                           any Qt program pays for its first text (the font database, one font, shaping)
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <cstring>

#include "first_frame.h"

namespace {

class FloorWindow : public QRasterWindow {
public:
    explicit FloorWindow(bool text) : text_(text) {}

protected:
    void paintEvent(QPaintEvent*) override {
        {
            QPainter painter(this);
            painter.fillRect(QRect(QPoint(0, 0), size()), QColor(0x1B, 0x14, 0x26));
            if (text_) {
                QFont font(QStringLiteral("Noto Sans"));
                font.setPixelSize(16);
                painter.setFont(font);
                painter.setPen(QColor(0xF7, 0xF0, 0xFC));
                painter.drawText(QPointF(560, 390), QStringLiteral("Sign in with Discord"));
            }
        }
        if (painted_) return;
        painted_ = true;
        bench::report_first_frame(text_ ? "floor_text" : "floor");
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

private:
    bool text_;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QGuiApplication app(argc, argv);
    FloorWindow window(text);
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.resize(1240, 780);
    window.show();
    return app.exec();
}
