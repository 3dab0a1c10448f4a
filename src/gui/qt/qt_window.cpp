// The platform window on Qt: a frameless QWindow painted with QPainter through its backing store,
// translating Qt's mouse, key and input-method events for the framework window.
#include "gui/qt/qt_window.h"

#include <QBackingStore>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QStyleHints>
#include <QWheelEvent>

#include <cmath>
#include <span>

#include "core/unicode.h"
#include "gui/window.h"

namespace gui::qt {

namespace {

// The four values are matched to the fields of Modifiers by position, so their order here must
// follow the order there.
Modifiers modifiers_of(Qt::KeyboardModifiers m) {
    return {bool(m & Qt::ControlModifier), bool(m & Qt::AltModifier), bool(m & Qt::ShiftModifier),
            bool(m & Qt::MetaModifier)};
}

// A button other than these three gives nullopt, and the press and release handlers then drop the
// event.
std::optional<MouseButton> button_of(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return MouseButton::Left;
        case Qt::RightButton: return MouseButton::Right;
        case Qt::MiddleButton: return MouseButton::Middle;
        default: return std::nullopt;
    }
}

// Names a key by its code where it can and falls back to the typed text. The code is preferred
// because the text changes with the modifiers: Ctrl+A types a control character, yet its code
// still gives "a".
std::string key_name(int key, const QString& text) {
    switch (key) {
        case Qt::Key_Backspace: return "backspace";
        case Qt::Key_Delete: return "delete";
        case Qt::Key_Left: return "left";
        case Qt::Key_Right: return "right";
        case Qt::Key_Up: return "up";
        case Qt::Key_Down: return "down";
        case Qt::Key_Home: return "home";
        case Qt::Key_End: return "end";
        case Qt::Key_PageUp: return "pageup";
        case Qt::Key_PageDown: return "pagedown";
        case Qt::Key_Escape: return "escape";
        case Qt::Key_Return:
        case Qt::Key_Enter: return "enter";
        // Qt reports Shift+Tab as Key_Backtab. Both are named "tab", and the shift modifier tells
        // them apart.
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return "tab";
        case Qt::Key_Space: return "space";
        case Qt::Key_Insert: return "insert";
        default: break;
    }
    // The codes of F1 to F24 are consecutive: Key_F5 is Key_F1 + 4, which gives "f5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return "f" + std::to_string(key - Qt::Key_F1 + 1);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, char('a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, char('0' + (key - Qt::Key_0)));
    // In this range Qt's key codes equal ASCII, so what is left here, mainly punctuation, is its
    // own name.
    if (key >= 0x20 && key < 0x7F) return std::string(1, core::ascii_lower(char(key)));
    // Reached by keys outside ASCII, such as accented letters. A key that types nothing, such as
    // Shift alone, ends up with an empty name.
    return from_qstring(text.toLower());
}

Qt::CursorShape shape_of(CursorStyle c) {
    switch (c) {
        case CursorStyle::Arrow: return Qt::ArrowCursor;
        case CursorStyle::PointingHand: return Qt::PointingHandCursor;
        case CursorStyle::IBeam: return Qt::IBeamCursor;
        case CursorStyle::ResizeLeftRight: return Qt::SizeHorCursor;
        case CursorStyle::ResizeUpDown: return Qt::SizeVerCursor;
        case CursorStyle::Move: return Qt::SizeAllCursor;
    }
    return Qt::ArrowCursor;
}

Qt::Edges edges_of(ResizeEdge e) {
    switch (e) {
        case ResizeEdge::Top: return Qt::TopEdge;
        case ResizeEdge::Bottom: return Qt::BottomEdge;
        case ResizeEdge::Left: return Qt::LeftEdge;
        case ResizeEdge::Right: return Qt::RightEdge;
        case ResizeEdge::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
        case ResizeEdge::TopRight: return Qt::TopEdge | Qt::RightEdge;
        case ResizeEdge::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
        case ResizeEdge::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    }
    return {};
}

}  // namespace

// Flags, surface type and geometry are set before create(), so the native window is made with
// them. create() and show() may already lead to events, so the backing store and the renderer's
// callback are in place before them.
QtWindow::QtWindow(const WindowOptions& options, PlatformWindowEvents& events, const AssetSource* assets)
    : events_(events), assets_(assets) {
    Qt::WindowFlags flags = Qt::Window;
    if (!options.titlebar) flags |= Qt::FramelessWindowHint;
    setFlags(flags);
    setSurfaceType(QSurface::RasterSurface);
    const Bounds& b = options.bounds;
    setGeometry(int(b.left()), int(b.top()), int(b.size.width), int(b.size.height));
    if (options.minimum_size) setMinimumSize(QSize(int(options.minimum_size->width), int(options.minimum_size->height)));
    backing_store_ = std::make_unique<QBackingStore>(this);
    // A frame may be painted before an image is decoded; the callback asks the framework for
    // another frame.
    renderer_.images().decode_in_background([this] { events_.on_redraw_needed(); });
    create();
    if (options.show) show();
    if (options.focus) requestActivate();
}

// destroy() can still send events to this window. With closing_ set first, event() hands them to
// QWindow and no longer touches events_. The backing store goes before the native window it
// flushes to.
QtWindow::~QtWindow() {
    closing_ = true;
    backing_store_.reset();
    destroy();
}

Size QtWindow::content_size() const { return {float(width()), float(height())}; }
float QtWindow::scale_factor() const { return float(devicePixelRatio()); }
// Qt answers with an UpdateRequest event, which event() turns into on_frame_request; several
// requests before that event are merged into one.
void QtWindow::request_frame() { requestUpdate(); }

// Paints the scene into the backing store and flushes it, either whole or only where the scene is
// damaged. What was shown, and at which scale, is recorded at the end so that paints_whole can
// decide about the next frame.
void QtWindow::present(const Scene& scene) {
    if (!backing_store_ || !isExposed()) {
        shown_stale_ = true;  // the scene was never shown: the next one is painted whole
        return;
    }
    const float scale = scale_factor();
    // Decided before the backing store is resized below, since paints_whole compares its old size
    // with the window's.
    const bool whole = paints_whole(scene, scale);
    if (!whole && scene.damage.none()) return;  // what it would show is there already
    // An empty span stands for a whole frame, which is why a partial frame without damage has to
    // return above.
    const std::span<const Bounds> only = whole ? std::span<const Bounds>() : std::span(scene.damage.rects);
    QRegion region(QRect(QPoint(0, 0), size()));
    if (!whole) region = QRegion();
    // toAlignedRect rounds outwards: a rectangle from 10.4 to 20.2 becomes 10 to 21, so pixels it
    // covers only in part are repainted too.
    for (const Bounds& r : only) region += QRectF(r.left(), r.top(), r.size.width, r.size.height).toAlignedRect();
    backing_store_->resize(size());
    backing_store_->beginPaint(region);
    {
        // The block ends the painter before endPaint, as the backing store requires.
        QPainter painter(backing_store_->paintDevice());
        // Pixels outside the region keep the last frame, so nothing may be drawn over them, even
        // by an item that reaches across the edge.
        if (!whole) painter.setClipRegion(region);
        // Source mode replaces the old pixels with transparent ones. Drawn over them in the normal
        // mode, a transparent fill would change nothing, and translucent items would pile up on
        // the frame before.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : region) painter.fillRect(r, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        renderer_.render(scene, painter, assets_, scale, only);
    }
    backing_store_->endPaint();
    backing_store_->flush(region);
    shown_stale_ = false;
    shown_scale_ = scale;
    ++painted_frames_;
    if (!whole) ++partial_frames_;
}

// Only the damage is painted again where the backing store holds the scene shown last at this size
// and scale, and the scale maps whole logical pixels to whole device pixels.
bool QtWindow::paints_whole(const Scene& scene, float scale) const {
    // At scale 1.5 the logical edge 1 falls on device pixel 1.5, so a damage rectangle could cut
    // through a pixel; such scales, and any change of size or scale, repaint everything.
    return scene.damage.everything || shown_stale_ || backing_store_->size() != size() || shown_scale_ != scale ||
           std::floor(scale) != scale;
}

NativeWindowHandle QtWindow::native_handle() const {
    // What winId() means depends on the platform plugin: an HWND only under "windows".
    QString name = QGuiApplication::platformName();
    // Stays Other on any further platform, such as offscreen, where the number from winId() must
    // not be taken for one of the known handle types.
    NativeWindowKind kind = NativeWindowKind::Other;
    if (name == QLatin1String("windows")) kind = NativeWindowKind::Win32;
    else if (name == QLatin1String("xcb")) kind = NativeWindowKind::X11;
    else if (name.startsWith(QLatin1String("wayland"))) kind = NativeWindowKind::Wayland;
    return {kind, std::uintptr_t(winId())};
}

void QtWindow::set_cursor(CursorStyle cursor) { setCursor(QCursor(shape_of(cursor))); }
void QtWindow::minimize() { showMinimized(); }
// raise() only changes the stacking order; keyboard focus has to be asked for separately.
void QtWindow::activate() {
    raise();
    requestActivate();
}
bool QtWindow::start_system_move() {
    // Counts the attempts, including those the platform turns down by returning false.
    ++system_moves_;
    return startSystemMove();
}

WindowMoveStart QtWindow::window_move_start() const {
    // Windows runs the move as it does for a title bar and ends it on the release; an X11 window
    // manager takes a move that starts before a quick release for a move that lasts until the
    // next click.
    return QGuiApplication::platformName() == QLatin1String("windows") ? WindowMoveStart::Press : WindowMoveStart::Drag;
}
bool QtWindow::start_system_resize(ResizeEdge edge) { return startSystemResize(edges_of(edge)); }
// Full screen counts as maximized as well.
bool QtWindow::is_maximized() const { return windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen); }

void QtWindow::invalidate_input_method() {
    // Makes the platform's input method ask again, which comes back through event() to
    // answer_query. It serves the focused window, so another window has nothing to refresh.
    if (QGuiApplication::focusWindow() == this) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

void QtWindow::show_character_palette() {
    // Only Windows has a system character palette (Win + .), and it opens from the keyboard; here
    // the request does nothing.
}

// Turns window events into calls on events_. Mouse, wheel and key events are not listed: they fall
// through to QWindow::event, which calls the handlers below.
bool QtWindow::event(QEvent* e) {
    if (closing_) return QWindow::event(e);
    switch (e->type()) {
        case QEvent::UpdateRequest:
            events_.on_frame_request();
            return true;
        case QEvent::Expose:
            // Expose also arrives when the window becomes hidden, and then there is nothing to
            // draw. Otherwise size and scale are reported before the frame is asked for, so that
            // the frame is made for the current ones.
            if (isExposed()) {
                events_.on_resize(content_size(), scale_factor());
                events_.on_frame_request();
            }
            return true;
        case QEvent::Resize:
            events_.on_resize(content_size(), scale_factor());
            return QWindow::event(e);
        case QEvent::Close:
            // Ignored so that Qt does not close the window itself; the request is passed on for
            // the framework to decide.
            e->ignore();
            events_.on_close_request();
            return true;
        case QEvent::FocusIn:
            events_.on_active_changed(true);
            return QWindow::event(e);
        case QEvent::FocusOut:
            events_.on_active_changed(false);
            return QWindow::event(e);
        case QEvent::Leave:
            events_.on_input(MouseExitEvent{});
            return QWindow::event(e);
        case QEvent::InputMethodQuery:
            answer_query(static_cast<QInputMethodQueryEvent*>(e));
            return true;
        case QEvent::InputMethod:
            input_method_event(static_cast<QInputMethodEvent*>(e));
            return true;
        default: break;
    }
    return QWindow::event(e);
}

// Counts clicks itself instead of waiting for Qt's double-click event. Three quick presses on one
// spot are reported as 1, 2 and 1, because the second clears last_press_.
void QtWindow::mousePressEvent(QMouseEvent* e) {
    auto button = button_of(e->button());
    if (!button) return;
    QPointF p = e->position();
    // The same rule as Qt's own: the same button again, soon and close by; a third press starts over.
    const QStyleHints* hints = QGuiApplication::styleHints();
    QPointF moved = p - last_press_.position;
    // Distance is measured as the sum of the horizontal and vertical movement, so a move of 3
    // across and 4 down counts as 7.
    bool second = last_press_.button == e->button() && e->timestamp() >= last_press_.time &&
                  e->timestamp() - last_press_.time < quint64(hints->mouseDoubleClickInterval()) &&
                  moved.manhattanLength() <= hints->mouseDoubleClickDistance();
    if (second) last_press_ = {};
    else last_press_ = {e->button(), e->timestamp(), p};
    events_.on_input(MouseDownEvent{*button, {float(p.x()), float(p.y())}, modifiers_of(e->modifiers()), second ? 2u : 1u});
}

void QtWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt has delivered this press already, counted as the second one.
    e->accept();
}

void QtWindow::mouseReleaseEvent(QMouseEvent* e) {
    auto button = button_of(e->button());
    if (!button) return;
    QPointF p = e->position();
    events_.on_input(MouseUpEvent{*button, {float(p.x()), float(p.y())}, modifiers_of(e->modifiers())});
}

void QtWindow::mouseMoveEvent(QMouseEvent* e) {
    QPointF p = e->position();
    // With several buttons held, left wins over right. A move with only the middle button held
    // reports none.
    std::optional<MouseButton> held;
    if (e->buttons() & Qt::LeftButton) held = MouseButton::Left;
    else if (e->buttons() & Qt::RightButton) held = MouseButton::Right;
    events_.on_input(MouseMoveEvent{{float(p.x()), float(p.y())}, held, modifiers_of(e->modifiers())});
}

void QtWindow::wheelEvent(QWheelEvent* e) {
    QPointF p = e->position();
    Point delta;
    // Devices that scroll smoothly may give exact pixels, which are used as they are. Otherwise
    // 120 angle units make one notch of an ordinary wheel, so 60 scrolls half of wheel_notch and
    // 240 twice.
    if (!e->pixelDelta().isNull()) {
        delta = {float(e->pixelDelta().x()), float(e->pixelDelta().y())};
    } else {
        delta = {float(e->angleDelta().x()) / 120.0f * wheel_notch, float(e->angleDelta().y()) / 120.0f * wheel_notch};
    }
    events_.on_input(ScrollWheelEvent{{float(p.x()), float(p.y())}, delta, modifiers_of(e->modifiers())});
}

// Passes on both the name of the key and the text it typed: Shift+A gives the key "a" and the
// key_char "A". A key without a name, such as Shift alone, is dropped.
void QtWindow::keyPressEvent(QKeyEvent* e) {
    Keystroke k;
    k.modifiers = modifiers_of(e->modifiers());
    k.key = key_name(e->key(), e->text());
    k.key_char = from_qstring(e->text());
    if (k.key.empty()) return;
    events_.on_input(KeyDownEvent{std::move(k), e->isAutoRepeat()});
}

// Unlike a press, a release is passed on even when its name is empty.
void QtWindow::keyReleaseEvent(QKeyEvent* e) {
    Keystroke k;
    k.modifiers = modifiers_of(e->modifiers());
    k.key = key_name(e->key(), e->text());
    events_.on_input(KeyUpEvent{std::move(k)});
}

// Answers each value the input method asks for. The selection's offsets index a QString directly,
// so they count UTF-16 units, not bytes of the UTF-8 text.
void QtWindow::answer_query(QInputMethodQueryEvent* e) {
    // Answered from the window's state after its last frame or event: a query may arrive while an
    // update runs, and it must not start another.
    PlatformInputHandler* h = events_.input_handler();
    // Without a focused input the queries are still answered, with empty text, an empty rectangle
    // and position 0.
    bool enabled = h && h->has_focused_input();
    auto selection = enabled ? h->selection() : std::nullopt;
    std::size_t cursor = 0, anchor = 0;
    if (selection) {
        // The cursor is the end that moves. A selection of 2 to 5 made backwards has its cursor at
        // 2 and its anchor at 5.
        cursor = selection->reversed ? selection->range.start : selection->range.end;
        anchor = selection->reversed ? selection->range.end : selection->range.start;
    }
    for (Qt::InputMethodQuery q :
         {Qt::ImEnabled, Qt::ImCursorRectangle, Qt::ImSurroundingText, Qt::ImCursorPosition, Qt::ImAnchorPosition,
          Qt::ImCurrentSelection, Qt::ImHints, Qt::ImAbsolutePosition, Qt::ImTextBeforeCursor, Qt::ImTextAfterCursor}) {
        if (!(e->queries() & q)) continue;
        switch (q) {
            case Qt::ImEnabled: e->setValue(q, enabled); break;
            case Qt::ImCursorRectangle: {
                auto r = enabled ? h->cursor_rectangle() : std::nullopt;
                // A caret may have no width, and a QRectF without width counts as empty, so it is
                // made at least 1 wide.
                e->setValue(q, r ? QRectF(r->left(), r->top(), std::max(1.0f, r->size.width), r->size.height) : QRectF());
                break;
            }
            case Qt::ImSurroundingText: e->setValue(q, enabled ? to_qstring(h->text()) : QString()); break;
            case Qt::ImCursorPosition:
            // The surrounding text is the whole text rather than a paragraph of it, so the
            // absolute position equals the position within it.
            case Qt::ImAbsolutePosition: e->setValue(q, int(cursor)); break;
            case Qt::ImAnchorPosition: e->setValue(q, int(anchor)); break;
            case Qt::ImCurrentSelection: {
                QString text = enabled ? to_qstring(h->text()) : QString();
                std::size_t lo = std::min(cursor, anchor), hi = std::max(cursor, anchor);
                e->setValue(q, text.mid(qsizetype(lo), qsizetype(hi - lo)));
                break;
            }
            case Qt::ImTextBeforeCursor: {
                QString text = enabled ? to_qstring(h->text()) : QString();
                // With "hello" and the cursor at 2, this gives "he" and the query after it gives
                // "llo".
                e->setValue(q, text.left(qsizetype(cursor)));
                break;
            }
            case Qt::ImTextAfterCursor: {
                QString text = enabled ? to_qstring(h->text()) : QString();
                e->setValue(q, text.mid(qsizetype(cursor)));
                break;
            }
            case Qt::ImHints: e->setValue(q, int(Qt::ImhNone)); break;
            default: break;
        }
    }
    e->accept();
}

// One Qt event can carry finished text, a composition and a range to replace. It becomes a commit,
// a preedit or both, with the commit first, since the new composition follows the committed text.
void QtWindow::input_method_event(QInputMethodEvent* e) {
    PlatformInputHandler* h = events_.input_handler();
    std::size_t cursor = 0;
    std::optional<TextRange> marked;
    if (h && h->has_focused_input()) {
        if (auto s = h->selection()) cursor = s->reversed ? s->range.start : s->range.end;
        marked = h->marked_range();
    }
    std::optional<TextRange> replacement;
    if (e->replacementLength() > 0) {
        // Qt counts the replacement from the caret, or from the composition's start while composing.
        long base = long(marked ? marked->start : cursor);
        // With the caret at 5, a replacement start of -3 and a length of 3 give the range 2 to 5.
        // A start before the text is held at 0.
        long start = std::max(0L, base + long(e->replacementStart()));
        replacement = TextRange{std::size_t(start), std::size_t(start + e->replacementLength())};
    }
    std::string commit = from_qstring(e->commitString());
    std::string preedit = from_qstring(e->preeditString());
    // An empty commit is sent only when there is a range to replace and no composition; it deletes
    // that range.
    if (!commit.empty() || (preedit.empty() && replacement)) {
        events_.on_input(ImeCommitEvent{commit, replacement});
        // The commit has used up the range; passed on again, it would make the preedit replace
        // text a second time.
        replacement.reset();
    }
    // An empty preedit is sent only to clear a composition that was marked when nothing is
    // committed. After a commit none is sent.
    if (!preedit.empty() || (commit.empty() && marked)) {
        // Stays empty when the input method gives no cursor, so the receiver can tell that from a
        // cursor at 0.
        std::optional<std::size_t> preedit_cursor;
        for (const auto& a : e->attributes())
            if (a.type == QInputMethodEvent::Cursor) preedit_cursor = std::size_t(std::max(0, a.start));
        events_.on_input(ImePreeditEvent{preedit, preedit_cursor, replacement});
    }
    e->accept();
}

}  // namespace gui::qt
