// A TextInput in a real Qt window under the offscreen platform: Qt's key, mouse and input-method
// events and the system clipboard reach the field as a user's would.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <memory>
#include <optional>
#include <string>

#include "gui/qt_platform.h"
#include "gui/qt_testing.h"
#include "gui/window.h"
#include "input/text_input.h"

namespace {

using input::TextRange;
using input::TextInput;

// Drives one field through a single long editing session and reads the results back from its
// entity. The fixture creates the App, the key bindings, the field, this root view and the window,
// in that order. Events go through send, which delivers them and then draws, so state and painted
// layout are current before the next step. In the test, each step starts from the text, selection
// and clipboard that the step before it left, so inserting or reordering steps changes the byte
// offsets expected later.
struct Root {
    gui::Entity<TextInput> field;
    gui::AnyElement render(gui::Window&, gui::Context<Root>&) {
        return gui::div().flex_col().w(gui::px(300)).child(field);
    }
};

class TextInputQtWindow : public ::testing::Test {
protected:
    // root has to hold its entity before open_window, because the window's view callback
    // dereferences it. A failed ASSERT here leaves SetUp early, and gtest then skips the test
    // body, so the body never runs without a window.
    void SetUp() override {
        gui::qt_app();
        app = std::make_unique<gui::App>(gui::make_qt_platform());
        input::bind_text_input_keys(*app);
        field.emplace(TextInput::new_entity(*app, ""));
        root.emplace(app->new_entity<Root>([&](gui::Context<Root>&) { return Root{*field}; }));
        gui::WindowOptions options;
        options.bounds = {{0, 0}, {400, 200}};
        auto handle = app->open_window(options, [this](gui::Window&, gui::App&) { return gui::view_of(*root); });
        ASSERT_TRUE(handle);
        window_id = handle->window_id();
        // Calling front() on an empty list is undefined, hence the check. Events go to whichever
        // window is listed first, so the fixture counts on no other top-level window being alive
        // in the process.
        ASSERT_FALSE(QGuiApplication::topLevelWindows().isEmpty());
        qwindow = QGuiApplication::topLevelWindows().front();
        settle();
    }

    // The entity handles are released before the App they were created in, so none of them
    // outlives it.
    void TearDown() override {
        root.reset();
        field.reset();
        app.reset();
    }

    gui::Window& window() { return *app->window_by_id(window_id); }

    // Lets Qt deliver what it queued, then draws the frame the events asked for.
    void settle() {
        QCoreApplication::processEvents();
        // at_index reads the layout of the painted line, so a position is current only after this
        // draw.
        window().draw();
    }

    // sendEvent delivers synchronously and does not take ownership, which is why callers can pass
    // events that live on the stack.
    void send(QEvent& event) {
        QCoreApplication::sendEvent(qwindow, &event);
        settle();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
        send(press);
        QKeyEvent release(QEvent::KeyRelease, k, modifiers, text);
        send(release);
    }
    void type(const QString& text) {
        // Qt's key codes for letters and the space equal their upper-case Latin-1 codes, so 'h' is
        // sent as Key_H with the text "h". Characters outside that range would need another
        // mapping.
        for (QChar c : text) key(Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
    }
    // button is the one that caused the event and held is the state after it. A release therefore
    // names the left button but holds none, and a drag move names none but holds the left.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, qwindow->mapToGlobal(at), button, held, Qt::NoModifier);
        send(event);
    }

    template <typename F>
    auto state_of(F fn) {
        // The result is returned by value, so nothing refers into the entity once the read ends.
        return field->read(*app, [&](const TextInput& t, gui::App&) { return fn(t); });
    }
    std::string content() { return state_of([](const TextInput& t) { return std::string(t.content.view()); }); }
    TextRange selection() { return state_of([](const TextInput& t) { return t.selected_range; }); }
    // Where the character at byte `index` starts on the painted line, in window pixels.
    QPointF at_index(std::size_t index) {
        return state_of([&](const TextInput& t) {
            // x_for_index counts from the start of the line, so the field's left edge is added.
            // Both optionals are dereferenced, so the field must have been painted once.
            return QPointF(t.last_bounds->origin.x + t.last_layout->x_for_index(index), 22);
        });
    }

    std::unique_ptr<gui::App> app;
    std::optional<gui::Entity<TextInput>> field;
    std::optional<gui::Entity<Root>> root;
    std::uint64_t window_id = 0;
    QWindow* qwindow = nullptr;
};

TEST_F(TextInputQtWindow, TypingBindingsMouseCompositionAndClipboard) {
    // A press focuses the field; typed keys arrive as text.
    mouse(QEvent::MouseButtonPress, {40, 22}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {40, 22}, Qt::LeftButton, Qt::NoButton);
    type("hello world");
    EXPECT_EQ(content(), "hello world");

    // The bindings.
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    key(Qt::Key_Right, Qt::ShiftModifier);
    // Home and Right put the caret at 1, and the shifted step selects the "e" that Backspace then
    // removes.
    EXPECT_EQ(selection(), (TextRange{1, 2}));
    key(Qt::Key_Backspace);
    EXPECT_EQ(content(), "hllo world");
    key(Qt::Key_End);
    key(Qt::Key_Left);
    key(Qt::Key_Delete);
    EXPECT_EQ(content(), "hllo worl");
    // Ctrl with a letter carries a control character as its text, here U+0001. The range {0, 9}
    // also shows that it was not inserted, since "hllo worl" is nine bytes.
    key(Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    EXPECT_EQ(selection(), (TextRange{0, 9}));

    // Copy and paste through the system clipboard; a line feed arrives as a space.
    key(Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "hllo worl");
    QGuiApplication::clipboard()->setText("one\ntwo");
    // End collapses the select-all first; otherwise the paste would replace the whole text instead
    // of adding to it.
    key(Qt::Key_End);
    key(Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    EXPECT_EQ(content(), "hllo worlone two");
    key(Qt::Key_Home);
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_X, Qt::ControlModifier, QString(QChar(24)));
    EXPECT_EQ(content(), "llo worlone two");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "h");

    // A drag selection released outside the field ends there.
    mouse(QEvent::MouseButtonPress, at_index(1), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, at_index(4), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(selection(), (TextRange{1, 4}));
    // The column is 300 pixels wide, so x = 350 lies to its right.
    mouse(QEvent::MouseMove, {350, 150}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {350, 150}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(state_of([](const TextInput& t) { return t.is_selecting; }));
    // With the release seen, a move without a held button must not extend the selection, even over
    // the text.
    mouse(QEvent::MouseMove, at_index(6), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(selection(), (TextRange{1, 4}));

    // A composition shows underlined, then its commit replaces it.
    key(Qt::Key_End);
    QList<QInputMethodEvent::Attribute> attributes;
    // A Cursor attribute's start is the caret position within the preedit, here after its one
    // character; a nonzero length makes the caret visible.
    attributes.append(QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 1, 1, QVariant()));
    QInputMethodEvent preedit(QString::fromUtf8("\u304B"), attributes);
    send(preedit);
    EXPECT_EQ(content(), "llo worlone two\u304B");
    // The text before it is 15 bytes and U+304B takes three in UTF-8, so the composition spans 15
    // to 18.
    EXPECT_EQ(state_of([](const TextInput& t) { return t.marked_range; }), (TextRange{15, 18}));
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\u6F22"));
    send(commit);
    EXPECT_EQ(content(), "llo worlone two\u6F22");
    EXPECT_FALSE(state_of([](const TextInput& t) { return t.marked_range; }));
    EXPECT_EQ(selection(), (TextRange{18, 18}));
}

}  // namespace
