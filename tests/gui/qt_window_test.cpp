// A real Qt window on the offscreen platform: Qt's mouse and key events reach listeners by element
// id, input-method commits and pre-edits reach the focused field's handler, queries are answered,
// and the clipboard round-trips.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "core/paths.h"
#include "gui/gui.h"
#include "gui/qt/qt_backend.h"
#include "gui/qt/qt_window.h"
#include "gui/qt_platform.h"
#include "gui/testing.h"
#include "gui/qt_testing.h"

namespace {

using namespace gui;

// An input handler with fixed answers that logs what the input method sends. It stores only a
// pointer to the log, which must outlive it.
struct Recorder final : InputHandler {
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    // An empty selection, so a caret, after the third character of "abc". The replacement range
    // and the cursor position checked below are both worked out from this 3.
    std::optional<TextSelection> selected_text_range(bool, Window&, App&) override { return TextSelection{{3, 3}, false}; }
    std::optional<TextRange> marked_text_range(Window&, App&) override { return std::nullopt; }
    // Ignores the range asked for and returns the whole text; adjusted tells the caller that the
    // text covers 0 to 3.
    std::optional<std::string> text_for_range(TextRange, std::optional<TextRange>& adjusted, Window&, App&) override {
        adjusted = TextRange{0, 3};
        return "abc";
    }
    // The range is logged only when one is given, which separates a plain commit ("commit X") from
    // one that replaces text ("commit X at 1..3").
    void replace_text_in_range(std::optional<TextRange> r, std::string_view text, Window&, App&) override {
        log->push_back("commit " + std::string(text) + (r ? " at " + std::to_string(r->start) + ".." + std::to_string(r->end) : ""));
    }
    // Logs the start of the selection within the pre-edit text as the cursor. The range to be
    // replaced is left out of the log.
    void replace_and_mark_text_in_range(std::optional<TextRange>, std::string_view text, std::optional<TextRange> sel, Window&, App&) override {
        log->push_back("preedit " + std::string(text) + (sel ? " cursor " + std::to_string(sel->start) : ""));
    }
    void unmark_text(Window&, App&) override {}
    // A caret with no width, 24 high. Its left edge, 40, is what the cursor rectangle query is
    // checked against.
    std::optional<Bounds> bounds_for_range(TextRange, Window&, App&) override { return Bounds{{40, 8}, {0, 24}}; }
    std::optional<std::size_t> character_index_for_point(Point, Window&, App&) override { return 0; }
};

// A custom element of fixed size whose only work in paint is to offer a Recorder as the input
// handler for its focus handle.
struct Field {
    FocusHandle focus;
    std::vector<std::string>* log;
    Style request_layout(RequestLayoutContext&) {
        Style s;
        s.size = {px(100), px(24)};
        return s;
    }
    // The int is the state handed from prepaint to paint; this element has nothing to pass on.
    int prepaint(Bounds, PrepaintContext&) { return 0; }
    // Each paint makes a new Recorder and gives up its ownership, so the handler carries no state
    // from frame to frame; what must last goes into the log.
    void paint(Bounds, int&, PaintContext& cx) { cx.handle_input(focus, std::make_unique<Recorder>(log)); }
};

// The log may be null as long as no event reaches the listeners, since render only copies the
// pointer.
struct Page {
    std::vector<std::string>* log;
    FocusHandle field;
    AnyElement render(Window&, Context<Page>&) {
        // A local copy lets the listeners capture the pointer itself and not the Page.
        auto* l = log;
        return div()
            .size_full()
            .flex_col()
            .child(div().id("button").w(px(80)).h(px(30)).on_click([l](const ClickEvent&, Window&, App&) { l->push_back("clicked"); }))
            .child(div().id("field").key_context("Field").track_focus(field).child(custom(Field{field, l}))
                       .on_key_down([l](const KeyDownEvent& e, Window&, App&) { l->push_back("key " + e.keystroke.to_string()); }));
    }
};

// Sends Qt events straight to the window and compares one growing log. sendEvent delivers before
// it returns, so the log can be read at once without running the event loop.
TEST(QtWindow, EventsReachListenersAndTheInputMethodReachesTheField) {
    gui::qt_app();
    // Declared before the app and so destroyed after it: the listeners and Recorders the app holds
    // never outlive the log they point to.
    std::vector<std::string> log;
    App app(make_qt_platform());
    FocusHandle field = app.focus_handle();
    auto page = app.new_entity<Page>([&](auto&) { return Page{&log, field}; });
    WindowOptions options;
    options.bounds = {{0, 0}, {300, 200}};
    auto handle = app.open_window(options, [&](Window&, App&) { return view_of(page); });
    ASSERT_TRUE(handle.has_value());
    Window* window = app.window_by_id(handle->window_id());
    // Draws now, without waiting for the event loop, so that the button has bounds for center_of
    // to find.
    window->draw(true);
    // A cast from the platform's window interface across to QWindow; it gives null if the window
    // is not a Qt one.
    auto* qwindow = dynamic_cast<QWindow*>(window->platform_window());
    ASSERT_NE(qwindow, nullptr);
    EXPECT_TRUE(qwindow->flags() & Qt::FramelessWindowHint);

    Point c = center_of(element(*window, "button"));
    QPointF at(c.x, c.y);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // In a Qt release event the button is the one that went up, while the held buttons no longer
    // include it.
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(qwindow, &press);
    QCoreApplication::sendEvent(qwindow, &release);
    ASSERT_EQ(log, std::vector<std::string>{"clicked"});

    window->focus(field);
    // The handler is offered during paint, so the window is drawn again after the focus moves and
    // before any input is sent.
    window->draw(true);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    QCoreApplication::sendEvent(qwindow, &key);
    // The pre-edit text is empty, so this event carries a commit alone.
    QInputMethodEvent commit(QString(), {});
    commit.setCommitString(QString::fromUtf8("中"));
    QCoreApplication::sendEvent(qwindow, &commit);
    // The cursor sits at 2, after both letters of "ni"; a length other than 0 makes it visible.
    QInputMethodEvent preedit(QString::fromUtf8("ni"), {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
    QCoreApplication::sendEvent(qwindow, &preedit);
    QInputMethodEvent replace(QString(), {});
    // Qt gives the replaced range relative to the cursor: from the caret at 3, start -2 and length
    // 2 become 1..3.
    replace.setCommitString(QString::fromUtf8("X"), -2, 2);
    QCoreApplication::sendEvent(qwindow, &replace);
    EXPECT_EQ(log, (std::vector<std::string>{"clicked", "key shift-left", "commit 中", "preedit ni cursor 2", "commit X at 1..3"}));

    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImSurroundingText | Qt::ImCursorPosition | Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(qwindow, &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), QString("abc"));
    // The position counts from the start of the surrounding text: caret 3 less the adjusted start
    // 0.
    EXPECT_EQ(query.value(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRectF().left(), 40);
}

// Logs the click count of each press, so a press delivered twice would show up as an extra entry.
struct Presses {
    std::vector<std::string>* log;
    AnyElement render(Window&, Context<Presses>&) {
        auto* l = log;
        return div().size_full().child(div().id("toggle").w(px(80)).h(px(30)).on_any_mouse_down(
            [l](const MouseDownEvent& e, Window&, App&) { l->push_back("down " + std::to_string(e.click_count)); }));
    }
};

TEST(QtWindow, EachPressOfADoubleClickReachesListenersOnceTheSecondAsADoubleClick) {
    gui::qt_app();
    std::vector<std::string> log;
    App app(make_qt_platform());
    auto page = app.new_entity<Presses>([&](auto&) { return Presses{&log}; });
    WindowOptions options;
    options.bounds = {{0, 0}, {300, 200}};
    auto handle = app.open_window(options, [&](Window&, App&) { return view_of(page); });
    ASSERT_TRUE(handle.has_value());
    Window* window = app.window_by_id(handle->window_id());
    window->draw(true);
    auto* qwindow = dynamic_cast<QWindow*>(window->platform_window());
    ASSERT_NE(qwindow, nullptr);
    Point c = center_of(element(*window, "toggle"));
    QPointF at(c.x, c.y);
    // What Qt delivers for a double click: press, release, press, double click, release; then a
    // press long after starts over.
    struct Step {
        QEvent::Type type;
        // Milliseconds, as in Qt's event timestamps.
        quint64 time;
    };
    // Four events here are presses or double clicks, but three log entries are expected: the press
    // and the double click at 1150 are one physical press. The press at 9000 comes 7800 ms after
    // the last release and counts from 1 again.
    for (Step step : {Step{QEvent::MouseButtonPress, 1000}, Step{QEvent::MouseButtonRelease, 1050},
                      Step{QEvent::MouseButtonPress, 1150}, Step{QEvent::MouseButtonDblClick, 1150},
                      Step{QEvent::MouseButtonRelease, 1200}, Step{QEvent::MouseButtonPress, 9000},
                      Step{QEvent::MouseButtonRelease, 9050}}) {
        bool down = step.type != QEvent::MouseButtonRelease;
        QMouseEvent e(step.type, at, at, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // Fixed times put the gaps between clicks into the input, so the test neither sleeps nor
        // depends on how fast it runs.
        e.setTimestamp(step.time);
        QCoreApplication::sendEvent(qwindow, &e);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"down 1", "down 2", "down 1"}));
}

struct Plain {
    AnyElement render(Window&, Context<Plain>&) { return div().size_full().bg(rgb(0x271D35)); }
};

// Unlike the other tests it never calls draw itself, so the first frame has to come from the
// window being exposed.
TEST(QtWindow, AnExposedWindowPaintsThroughItsBackingStoreOnlyWhenSomethingChanged) {
    gui::qt_app();
    App app(make_qt_platform());
    auto root = app.new_entity<Plain>([](auto&) { return Plain{}; });
    WindowOptions options;
    options.bounds = {{0, 0}, {120, 80}};
    auto handle = app.open_window(options, [&](Window&, App&) { return view_of(root); });
    ASSERT_TRUE(handle.has_value());
    auto* qwindow = dynamic_cast<qt::QtWindow*>(app.window_by_id(handle->window_id())->platform_window());
    ASSERT_NE(qwindow, nullptr);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // processEvents returns as soon as nothing is pending, so the loop is bounded by the clock and
    // not by a number of turns.
    while (qwindow->painted_frames() == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GT(qwindow->painted_frames(), 0) << "exposure drew a frame";
    // Taken as a baseline, not assumed to be 1, since more than one frame may be painted while the
    // window appears.
    int painted = qwindow->painted_frames();
    // Gives a pending repaint several chances to run before the count is compared.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(qwindow->painted_frames(), painted) << "nothing changed, nothing painted";
}

// The drag area spans the full width and the top 36 pixels, so the test's points at y 18 and 19
// lie inside it.
struct Header {
    AnyElement render(Window&, Context<Header>&) {
        return div().size_full().child(div().id("header").w_full().h(px(36)).window_drag_area());
    }
};

TEST(QtWindow, OutsideWindowsATapOnTheDragAreaIsATapAndOnlyADragMovesTheWindow) {
    gui::qt_app();
    App app(make_qt_platform());
    auto root = app.new_entity<Header>([](auto&) { return Header{}; });
    WindowOptions options;
    options.bounds = {{0, 0}, {200, 100}};
    auto handle = app.open_window(options, [&](Window&, App&) { return view_of(root); });
    ASSERT_TRUE(handle.has_value());
    Window* window = app.window_by_id(handle->window_id());
    window->draw(true);
    auto* qwindow = dynamic_cast<qt::QtWindow*>(window->platform_window());
    ASSERT_NE(qwindow, nullptr);
    // The steps below hold only where a move starts on a drag, so this is checked first; the
    // message names the platform if it does not.
    ASSERT_EQ(qwindow->window_move_start(), WindowMoveStart::Drag) << QGuiApplication::platformName().toStdString();
    // A move event names no button of its own; the one being dragged with appears only among the
    // held buttons.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(qwindow, &e);
    };
    send(QEvent::MouseButtonPress, {50, 18}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {50, 18}, Qt::NoButton);
    EXPECT_EQ(qwindow->system_moves(), 0) << "a tap";
    // A new press starts the gesture again, as the release above ended the tap.
    send(QEvent::MouseButtonPress, {50, 18}, Qt::LeftButton);
    send(QEvent::MouseMove, {51, 19}, Qt::LeftButton);
    EXPECT_EQ(qwindow->system_moves(), 0) << "a pixel is still a tap";
    // Ten pixels to the right of the press, against one pixel each way in the step before: enough
    // to count as a drag.
    send(QEvent::MouseMove, {60, 19}, Qt::LeftButton);
    EXPECT_EQ(qwindow->system_moves(), 1) << "a drag";
}

TEST(QtWindow, TheClipboardRoundTripsTextAndTellsEmptyFromNone) {
    gui::qt_app();
    App app(make_qt_platform());
    // The text mixes characters of one, two and three UTF-8 bytes, so a wrong conversion on either
    // way would change it.
    app.write_to_clipboard("héllo 中文");
    EXPECT_EQ(app.read_from_clipboard(), std::optional<std::string>("héllo 中文"));
    app.write_to_clipboard("");
    auto empty = app.read_from_clipboard();
    // Both no text and an empty text pass; what fails is the earlier text still being there.
    EXPECT_TRUE(!empty || empty->empty());
}

// Returns the first visible file dialog, or null. Hidden ones are passed over, so a dialog that
// was answered but not yet destroyed is not mistaken for the new one.
QFileDialog* open_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Three prompts for three outcomes: a cancel, chosen paths, and a dialog destroyed without an
// answer. Each prompt must be finished before the next opens, because open_dialog cannot tell two
// visible dialogs apart.
TEST(QtFilePrompt, AnswersLaterWithPathsACancelOrNothing) {
    gui::qt_app();
    App app(make_qt_platform());
    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("gui-prompt-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string file = core::path_to_utf8(dir / "logo.png");
    { std::ofstream(dir / "logo.png") << "x"; }

    auto cancelled = app.prompt_for_paths({true, false, false, "Choose a PNG, JPEG or WebP logo (up to 2 MB)"});
    QFileDialog* d = open_dialog();
    ASSERT_NE(d, nullptr) << "opened without blocking";
    EXPECT_EQ(d->windowTitle(), QString("Choose a PNG, JPEG or WebP logo (up to 2 MB)"));
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(std::holds_alternative<core::RecvError>(cancelled.try_recv())) << "no answer before the user acts";
    d->reject();
    // The answer is already there when reject returns, with no turn of the event loop in between.
    auto answer = cancelled.try_recv();
    ASSERT_TRUE(std::holds_alternative<PathPromptAnswer>(answer));
    // An answer has two layers: the outer one holds a value because the prompt worked, the inner
    // one is empty because the user chose nothing.
    ASSERT_TRUE(std::get<PathPromptAnswer>(answer).has_value());
    EXPECT_FALSE(std::get<PathPromptAnswer>(answer)->has_value()) << "a cancel";

    // The third flag is what differs from the first prompt, and the file mode goes from
    // ExistingFile to ExistingFiles with it.
    auto chosen = app.prompt_for_paths({true, false, true, "Choose background images"});
    d = open_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
    // Emits the dialog's signal directly in place of a user's choice. The dialog therefore stays
    // open and is closed by hand below, before open_dialog is called again.
    Q_EMIT d->filesSelected({QString::fromStdString(file)});
    auto paths = chosen.try_recv();
    ASSERT_TRUE(std::holds_alternative<PathPromptAnswer>(paths));
    ASSERT_TRUE(std::get<PathPromptAnswer>(paths)->has_value());
    EXPECT_EQ(**std::get<PathPromptAnswer>(paths), (std::vector<std::filesystem::path>{core::path_from_utf8(file)}));
    d->close();

    auto dropped = app.prompt_for_paths({});
    d = open_dialog();
    ASSERT_NE(d, nullptr);
    delete d;  // gone without an answer
    // Disconnected, not Empty: the caller learns that no answer will ever come and need not keep
    // waiting.
    EXPECT_EQ(std::get<core::RecvError>(dropped.try_recv()), core::RecvError::Disconnected);
    std::filesystem::remove_all(dir);
}

// The counterpart of open_dialog for colour dialogs, with the same need for just one to be
// visible.
QColorDialog* open_color_dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QColorDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

TEST(QtColorPrompt, OpensWithoutBlockingAndAnswersAColourACancelOrNothing) {
    App app(make_qt_platform());
    auto chosen = app.prompt_for_color({rgb(0x271D35), "Theme colour", false});
    QColorDialog* d = open_color_dialog();
    ASSERT_NE(d, nullptr) << "opened without blocking";
    EXPECT_EQ(d->windowTitle(), QString("Theme colour"));
    EXPECT_TRUE(d->testOption(QColorDialog::DontUseNativeDialog));
    EXPECT_FALSE(d->testOption(QColorDialog::ShowAlphaChannel));
    // The initial colour 0x271D35 split into its red, green and blue bytes.
    EXPECT_EQ(d->currentColor(), QColor(0x27, 0x1D, 0x35));
    // Empty means the answer may still come, as opposed to the Disconnected expected at the end of
    // this test.
    EXPECT_EQ(std::get<core::RecvError>(chosen.try_recv()), core::RecvError::Empty) << "no answer before the user acts";
    d->setCurrentColor(QColor(0xFF, 0xB0, 0xD9));
    d->accept();
    auto answer = chosen.try_recv();
    ASSERT_TRUE(std::holds_alternative<ColorPromptAnswer>(answer));
    ASSERT_TRUE(std::get<ColorPromptAnswer>(answer).has_value());
    // The colour is itself optional inside the answer; the cancel below leaves it empty while the
    // answer still arrives.
    EXPECT_EQ(std::get<ColorPromptAnswer>(answer)->color, std::optional(rgb(0xFFB0D9)));

    auto cancelled = app.prompt_for_color({std::nullopt, "Accent", true});
    d = open_color_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->testOption(QColorDialog::ShowAlphaChannel));
    d->reject();
    answer = cancelled.try_recv();
    ASSERT_TRUE(std::holds_alternative<ColorPromptAnswer>(answer));
    ASSERT_TRUE(std::get<ColorPromptAnswer>(answer).has_value());
    EXPECT_FALSE(std::get<ColorPromptAnswer>(answer)->color.has_value()) << "a cancel";

    auto dropped = app.prompt_for_color({});
    d = open_color_dialog();
    ASSERT_NE(d, nullptr);
    delete d;  // gone without an answer
    EXPECT_EQ(std::get<core::RecvError>(dropped.try_recv()), core::RecvError::Disconnected);
}

// Two prompts in a fixed order: the second relies on the custom colours the first one leaves in
// the dialog, which Qt keeps for the whole process.
TEST(QtColorPrompt, ShowsTheCustomColoursGivenAndAnswersThemAsTheUserLeftThem) {
    App app(make_qt_platform());
    ColorPromptOptions options;
    options.initial = rgb(0x271D35);
    CustomColors offered;
    // Gives each slot its own colour: 0x0F0A05, then 0x1E140A, and so on. No byte overflows into
    // the next for up to 17 slots, as 17 times 0x0F is 0xFF.
    for (std::size_t i = 0; i < offered.size(); ++i) offered[i] = 0x0F0A05 * static_cast<std::uint32_t>(i + 1);
    options.custom_colors = offered;
    auto first = app.prompt_for_color(options);
    QColorDialog* d = open_color_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->windowTitle().isEmpty()) << "no title given keeps the dialog's own";
    for (int i = 0; i < static_cast<int>(offered.size()); ++i) {
        // The mask drops the alpha byte, which QRgb keeps above the 24 colour bits.
        EXPECT_EQ(QColorDialog::customColor(i).rgb() & 0xFFFFFF, offered[i]) << "custom colour " << i;
    }
    d->setCurrentColor(QColor(0xF5, 0x8B, 0xC3));
    add_to_custom_colors(*d);
    d->reject();  // the swatch the user added stays though the dialog was cancelled
    auto got = first.try_recv();
    ASSERT_TRUE(std::holds_alternative<ColorPromptAnswer>(got));
    ASSERT_TRUE(std::get<ColorPromptAnswer>(got).has_value());
    // A copy, because got is overwritten by the second answer while these colours are still
    // needed.
    const ColorChoice left = *std::get<ColorPromptAnswer>(got);
    EXPECT_FALSE(left.color.has_value());
    // The test does not fix which slot the dialog fills, only that exactly one changed and that it
    // holds the added colour.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        if (left.custom_colors[i] != offered[i]) changed.push_back(i);
    }
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(left.custom_colors[changed[0]], 0xF58BC3u);

    // A prompt that brings no custom colours shows the ones the last dialog left.
    auto second = app.prompt_for_color({});
    d = open_color_dialog();
    ASSERT_NE(d, nullptr);
    d->setCurrentColor(QColor(0, 0, 5));
    d->accept();
    got = second.try_recv();
    ASSERT_TRUE(std::holds_alternative<ColorPromptAnswer>(got));
    ASSERT_TRUE(std::get<ColorPromptAnswer>(got).has_value());
    // Compares the whole choice: the new colour and every custom colour, the added swatch among
    // them.
    EXPECT_EQ(*std::get<ColorPromptAnswer>(got), (ColorChoice{rgb(0x000005), left.custom_colors}));
}

TEST(QtWindow, TheNativeHandleSaysWhichSystemItBelongsTo) {
    QtTestApp t;
    Window& w = t.open_window({40, 40}, [](Window&, App&) { return AnyView{}; });
    NativeWindowHandle h = w.native_handle();
    EXPECT_NE(h.value, 0u);
    // The kind depends on the Qt platform in use: X11 under xcb, Other under the offscreen
    // default.
    NativeWindowKind expected = QGuiApplication::platformName() == "xcb" ? NativeWindowKind::X11 : NativeWindowKind::Other;
    EXPECT_EQ(h.kind, expected) << "only the windows plugin gives an HWND";
}

TEST(QtTestKit, AQtWarningFailsTheRunningTest) {
    // The macro catches the failure the warning causes and passes only if there is exactly one and
    // its message contains this text.
    EXPECT_NONFATAL_FAILURE(qWarning("QPaintDevice: a warning of some kind"), "Qt warning: QPaintDevice");
}

TEST(QtWindow, ClosingTheWindowRunsTheHookThatQuits) {
    gui::qt_app();
    App app(make_qt_platform());
    int closed = 0;
    // Adds 1 only if the window has already left the list when the hook runs, so the count checks
    // the order as well as the call.
    app.on_window_closed([&](App& a) { closed += a.windows().empty() ? 1 : 0; });
    // No log is needed, as this test sends the page no input.
    auto page = app.new_entity<Page>([&](auto&) { return Page{nullptr, app.focus_handle()}; });
    auto handle = app.open_window({}, [&](Window&, App&) { return view_of(page); });
    ASSERT_TRUE(handle.has_value());
    auto* qwindow = dynamic_cast<QWindow*>(app.window_by_id(handle->window_id())->platform_window());
    // The pointer is not used after this, since closing may destroy the window behind it.
    qwindow->close();  // as the system's close request
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(app.windows().empty());
}

}  // namespace
