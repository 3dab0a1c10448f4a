// The Qt platform window.
#pragma once

#include <QWindow>

#include <memory>

#include "gui/platform.h"
#include "gui/qt/qt_backend.h"

class QBackingStore;
class QInputMethodEvent;
class QInputMethodQueryEvent;

namespace gui::qt {

class QtWindow final : public QWindow, public PlatformWindow {
public:
    QtWindow(const WindowOptions& options, PlatformWindowEvents& events, const AssetSource* assets);
    ~QtWindow() override;

    Size content_size() const override;
    float scale_factor() const override;
    void request_frame() override;
    void present(const Scene& scene) override;
    void set_cursor(CursorStyle cursor) override;
    void minimize() override;
    void activate() override;
    void hide() override { QWindow::hide(); }
    bool start_system_move() override;
    WindowMoveStart window_move_start() const override;
    bool start_system_resize(ResizeEdge edge) override;
    bool is_maximized() const override;
    void invalidate_input_method() override;
    void show_character_palette() override;
    NativeWindowHandle native_handle() const override;
    // Frames painted into the backing store and flushed so far, and those of them that were painted
    // only where they changed.
    int painted_frames() const { return painted_frames_; }
    int partial_frames() const { return partial_frames_; }
    // The system moves of the window asked for so far.
    int system_moves() const { return system_moves_; }

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    bool paints_whole(const Scene& scene, float scale) const;
    void answer_query(QInputMethodQueryEvent* e);
    void input_method_event(QInputMethodEvent* e);

    PlatformWindowEvents& events_;
    const AssetSource* assets_;
    std::unique_ptr<QBackingStore> backing_store_;
    Renderer renderer_;
    bool closing_ = false;
    int painted_frames_ = 0;
    int partial_frames_ = 0;
    bool shown_stale_ = true;  // the backing store does not hold the last scene presented
    float shown_scale_ = 0;
    int system_moves_ = 0;
    // The press that may begin a double click: Qt delivers the second press itself and then a
    // double-click event, so the window counts the clicks of a press on its own.
    struct LastPress {
        Qt::MouseButton button = Qt::NoButton;
        quint64 time = 0;
        QPointF position;
    } last_press_;
};

}  // namespace gui::qt
