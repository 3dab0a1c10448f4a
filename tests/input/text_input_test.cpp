// A TextInput in a headless window: key bindings and handlers, typed text and compositions through the
// IME adapter, the element's geometry and paint, and the mouse.
#include "input/text_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/test_platform.h"
#include "gui/window.h"
#include "i18n/i18n.h"
#include "input/ime_handler.h"
#include "input/text_input_element.h"

namespace {

using gui::Bounds;
using gui::Point;
using input::TextRange;
using input::TextInput;

// The window's root: the field at the top left with a fixed width, counting the field's notifications.
struct Root {
    // Handle to the field under test, the same entity that the fixture keeps in its own field
    // member.
    gui::Entity<TextInput> field;
    float width;
    // Shared with the observer that open_with registers, so the callback can count without
    // touching Root and a test reads the total through Root.
    std::shared_ptr<int> notifications;
    // Like a dialog card: Escape is taken in the capture pass, before the focused field sees it.
    std::shared_ptr<int> escapes = std::make_shared<int>(0);

    // Runs for each frame that is rendered. The key handler captures a copy of the shared counter,
    // so the count outlives the element tree built here.
    gui::AnyElement render(gui::Window&, gui::Context<Root>&) {
        return gui::div()
            .flex_col()
            .w(gui::px(width))
            .capture_key_down([escapes = escapes](const gui::KeyDownEvent& e, gui::Window& window, gui::App&) {
                // Other keys pass through untouched and reach the focused field.
                if (e.keystroke.key != "escape") return;
                ++*escapes;
                // Ends the dispatch in the capture pass, so the field gets no chance to act on
                // Escape.
                window.stop_propagation();
            })
            .child(field);
    }
};

// Gives each test its own App on a headless platform. A test calls open or open_with, then focus
// if it needs the keyboard, then the input helpers. Each helper dispatches its events and draws a
// frame, because the geometry and paint assertions look at the last frame and not at the pending
// state.
class TextInputWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The raw pointer is taken before ownership moves into the App, so tests can still look at
        // the clipboard and the platform windows. It is valid as long as app lives.
        auto platform = std::make_unique<gui::TestPlatform>();
        test_platform = platform.get();
        app = std::make_unique<gui::App>(std::move(platform));
        // The bindings have to be in place before key() is used, since the field's editing keys
        // work through them.
        input::bind_text_input_keys(*app);
    }

    void open(std::string_view text, float width = 300) {
        field.emplace(TextInput::new_entity(*app, text));
        open_with(*field, width);
    }

    // The entity is taken by value because open passes the content of field, which the first
    // statement here replaces. A reference would point into the optional while it is being
    // rebuilt.
    void open_with(gui::Entity<TextInput> entity, float width) {
        field.emplace(entity);
        root.emplace(app->new_entity<Root>([&](gui::Context<Root>& cx) {
            auto count = std::make_shared<int>(0);
            // The subscription is not stored anywhere, so it is detached to go on counting after
            // this statement.
            cx.observe(entity, [count](Root&, const gui::Entity<TextInput>&, gui::Context<Root>&) { ++*count; })
                .detach();
            return Root{entity, width, count};
        }));
        gui::WindowOptions options;
        // The window is larger than the 300 px field, which leaves points such as {350, 150} that
        // lie outside it for the hover and drag tests.
        options.bounds = {{0, 0}, {400, 200}};
        auto handle = app->open_window(options, [this](gui::Window&, gui::App&) { return gui::view_of(*root); });
        ASSERT_TRUE(handle);
        // Only the id is kept. ASSERT_TRUE needs a function returning void, so the window reaches
        // the tests through this member and not as a result.
        window_id = handle->window_id();
        // The first frame gives the field its last_layout and last_bounds, which are empty until
        // it has been painted and which presses are measured against.
        draw();
    }

    // Reads the field through a callback. The plain auto return type yields a value, never a
    // reference, so a result stays valid after the entity changes.
    template <typename F>
    auto state_of(F fn) {
        return field->read(*app, [&](const TextInput& t, gui::App&) { return fn(t); });
    }
    // Looks the window up by id at each call. It may be used only after open or open_with has
    // succeeded, as the result is dereferenced unchecked.
    gui::Window& window() { return *app->window_by_id(window_id); }
    void draw() { window().draw(); }

    // Focuses from code, without a press, so the caret stays where it was. The frame drawn
    // afterwards shows the focused look.
    void focus() {
        const gui::FocusHandle handle = state_of([](const TextInput& t) { return t.focus_handle; });
        window().focus(handle);
        draw();
    }

    // Takes the text form of a keystroke, such as "shift-left", and sends a key-down with no
    // key-up. A text that does not parse fails here with its spelling in the message.
    void key(std::string_view keys) {
        auto keystroke = gui::Keystroke::parse(keys);
        ASSERT_TRUE(keystroke) << keys;
        window().dispatch(gui::KeyDownEvent{*keystroke});
        draw();
    }
    // Stands for ordinary typing as well as for the end of a composition, since both arrive as a
    // commit event.
    void commit(std::string text) {
        window().dispatch(gui::ImeCommitEvent{std::move(text), std::nullopt});
        draw();
    }
    void preedit(std::string text, std::optional<std::size_t> cursor) {
        window().dispatch(gui::ImePreeditEvent{std::move(text), cursor, std::nullopt});
        draw();
    }
    // Moves the pointer to the place with no button held, then presses. The button stays down
    // until release is called, so a test can drag in between.
    void press(Point at, bool shift = false) {
        gui::MouseDownEvent e;
        e.position = at;
        e.modifiers.shift = shift;
        window().dispatch(gui::MouseMoveEvent{at, std::nullopt, {}});
        window().dispatch(e);
        draw();
    }
    // A move with the left button held, thus a drag step. Tests of plain hovering dispatch their
    // own move without a button.
    void move(Point at) {
        window().dispatch(gui::MouseMoveEvent{at, gui::MouseButton::Left, {}});
        draw();
    }
    // Drags to the point before letting go, so the selection can still follow the pointer to where
    // the button comes up.
    void release(Point at) {
        gui::MouseUpEvent e;
        e.position = at;
        window().dispatch(gui::MouseMoveEvent{at, gui::MouseButton::Left, {}});
        window().dispatch(e);
        draw();
    }

    // Copies the text, because the view would refer to content that the next edit replaces.
    std::string content() { return state_of([](const TextInput& t) { return std::string(t.content.view()); }); }
    // Offsets are UTF-8 bytes, not characters: a three-byte character composed after "ab" covers 2
    // to 5.
    TextRange selection() { return state_of([](const TextInput& t) { return t.selected_range; }); }
    // The total since the window was opened. Tests compare it before and after a step, as opening
    // and focusing may add to it.
    int notifications() { return *root->read(*app, [](const Root& r, gui::App&) { return r.notifications; }); }

    // The filled rectangles of the last frame with this colour.
    std::vector<Bounds> quads_of(gui::Hsla color) {
        // Results come in the order of the scene's primitives, and an empty result means that
        // nothing has exactly this colour.
        std::vector<Bounds> found;
        for (const gui::Primitive& p : window().scene().primitives) {
            if (const auto* quad = std::get_if<gui::QuadPrimitive>(&p)) {
                // A background may be absent or hold something other than a plain colour. Both are
                // ruled out first, since std::get throws on the wrong alternative.
                if (quad->background && std::holds_alternative<gui::Hsla>(*quad->background) &&
                    std::get<gui::Hsla>(*quad->background) == color)
                    found.push_back(quad->bounds);
            }
        }
        return found;
    }
    // Finds the first text in the scene. The window holds a single field, so this is its content
    // or its placeholder. The pointer leads into the current scene and should be used before the
    // next draw.
    const gui::TextPrimitive* painted_line() {
        for (const gui::Primitive& p : window().scene().primitives) {
            if (const auto* text = std::get_if<gui::TextPrimitive>(&p)) return text;
        }
        return nullptr;
    }
    // Recognises the field by its exact rectangle, so it works only for a field 300 px wide. The
    // 46 px of height are 7 above the line box, 30 for the line and 9 below.
    const gui::QuadPrimitive* field_box() {
        for (const gui::Primitive& p : window().scene().primitives) {
            if (const auto* quad = std::get_if<gui::QuadPrimitive>(&p)) {
                if (quad->bounds == Bounds{{0, 0}, {300, 46}}) return quad;
            }
        }
        return nullptr;
    }

    // Not owned: the App holds the platform.
    gui::TestPlatform* test_platform = nullptr;
    // Declared before the two entity handles and therefore destroyed after them, so they are
    // released while the App still exists.
    std::unique_ptr<gui::App> app;
    // Optional because an entity can be made only once SetUp has created the App.
    std::optional<gui::Entity<TextInput>> field;
    std::optional<gui::Entity<Root>> root;
    std::uint64_t window_id = 0;
};

// With the test text system a 15 px character is 7.5 px wide; the element's line starts at x 11
// (1 px border, 10 px padding) and y 7 (1 px border, 6 px padding).
constexpr float advance = 7.5f;
constexpr float line_left = 11;
Point at_index(float index, float y = 20) { return {line_left + index * advance, y}; }

// Nothing is drawn here, so layout and bounds must still be empty. The placeholder is stored as
// its English key and is translated only for painting.
TEST_F(TextInputWindow, NewFieldsStartEmptyHanded) {
    const gui::Entity<TextInput> a = TextInput::new_entity(*app, "abc");
    const gui::Entity<TextInput> search = input::new_search_input(*app);
    a.read(*app, [](const TextInput& t, gui::App&) {
        EXPECT_EQ(t.content, "abc");
        EXPECT_EQ(t.selected_range, (TextRange{0, 0}));
        EXPECT_TRUE(t.placeholder.empty());
        EXPECT_FALSE(t.marked_range);
        EXPECT_FALSE(t.last_layout);
        EXPECT_FALSE(t.last_bounds);
    });
    const gui::FocusHandle first = a.read(*app, [](const TextInput& t, gui::App&) { return t.focus_handle; });
    search.read(*app, [&](const TextInput& t, gui::App&) {
        EXPECT_TRUE(t.content.empty());
        EXPECT_EQ(t.placeholder, "Search servers");
        EXPECT_FALSE(t.focus_handle == first);
    });
}

// Compares by position, so the order of registration counts too. The size is asserted first to
// keep the loop inside the table.
TEST_F(TextInputWindow, BindsTwelveKeysInTheTextInputContext) {
    const char* expected[][2] = {
        {"backspace", "text_input::Backspace"}, {"delete", "text_input::Delete"},
        {"left", "text_input::Left"},           {"right", "text_input::Right"},
        {"shift-left", "text_input::SelectLeft"}, {"shift-right", "text_input::SelectRight"},
        {"ctrl-a", "text_input::SelectAll"},    {"ctrl-v", "text_input::Paste"},
        {"ctrl-c", "text_input::Copy"},         {"ctrl-x", "text_input::Cut"},
        {"home", "text_input::Home"},           {"end", "text_input::End"},
    };
    const std::vector<gui::KeyBinding>& bindings = app->key_bindings();
    ASSERT_EQ(bindings.size(), std::size(expected));
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        SCOPED_TRACE(expected[i][0]);
        EXPECT_EQ(bindings[i].keystroke.to_string(), expected[i][0]);
        EXPECT_EQ(bindings[i].action.name, expected[i][1]);
        EXPECT_EQ(bindings[i].context, "TextInput");
    }

    // Two of the three names below have no key in the table above, so registering the actions must
    // cover more than the bound ones.
    input::register_text_input_actions();
    for (const char* name : {"text_input::Quit", "text_input::ShowCharacterPalette", "text_input::Backspace"}) {
        const std::optional<gui::ActionValue> built = gui::build_action(name);
        ASSERT_TRUE(built) << name;
        EXPECT_EQ(built->name, name);
    }
}

// One long editing session in which each step starts from the text, caret and clipboard that the
// step before it left behind.
TEST_F(TextInputWindow, KeysEditTheFocusedField) {
    open("");
    focus();
    commit("hello");
    EXPECT_EQ(content(), "hello");
    key("left");
    key("left");
    EXPECT_EQ(selection(), (TextRange{3, 3}));
    key("shift-left");
    EXPECT_EQ(selection(), (TextRange{2, 3}));
    // Removes the selected byte 2 to 3, the first "l" of "hello", and not the character before the
    // selection.
    key("backspace");
    EXPECT_EQ(content(), "helo");
    key("ctrl-a");
    EXPECT_EQ(selection(), (TextRange{0, 4}));
    key("ctrl-c");
    EXPECT_EQ(test_platform->clipboard, "helo");
    // Drops the selection left by ctrl-a. Without this the paste would replace "helo" by itself
    // and not append a second copy.
    key("end");
    key("ctrl-v");
    EXPECT_EQ(content(), "helohelo");
    key("home");
    key("delete");
    EXPECT_EQ(content(), "elohelo");
    key("right");
    // The caret is at 1 in "elohelo", so this selects 1 to 2, the "l" that the cut then moves to
    // the clipboard.
    key("shift-right");
    key("ctrl-x");
    EXPECT_EQ(content(), "eohelo");
    EXPECT_EQ(test_platform->clipboard, "l");
    // Escape, Enter and Tab are the enclosing views' business.
    key("escape");
    key("enter");
    key("tab");
    EXPECT_EQ(content(), "eohelo");
    EXPECT_EQ(selection(), (TextRange{1, 1}));
    // The root saw exactly one Escape, and the field's text and caret are unchanged by all three
    // keys.
    EXPECT_EQ(*root->read(*app, [](const Root& r, gui::App&) { return r.escapes; }), 1);
}

// The steps depend on each other. From "abc" with the caret at 0, ctrl-a selects 0 to 3, right
// collapses that to 3, shift-left selects 2 to 3, and the last backspace removes the "c".
TEST_F(TextInputWindow, HandlersNotifyAsOftenAsTheyChange) {
    open("abc");
    focus();
    struct Step {
        const char* keys;
        int notifications;
    };
    const Step steps[] = {
        {"backspace", 2},    // at 0: extends nothing, still replaces
        {"ctrl-c", 0},       // nothing selected
        {"ctrl-x", 0},
        {"ctrl-a", 2},
        {"ctrl-c", 0},
        {"right", 1},
        {"shift-left", 1},
        {"backspace", 1},    // a selection: no extension first
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        const int before = notifications();
        key(step.keys);
        EXPECT_EQ(notifications() - before, step.notifications);
    }
    EXPECT_EQ(content(), "ab");
}

// No key is bound to this action, so its handler is called directly. The request must arrive at
// the platform window once and leave the observers alone.
TEST_F(TextInputWindow, ACharacterPaletteRequestReachesTheWindowOnly) {
    open("abc");
    focus();
    const int before = notifications();
    field->update(*app, [&](TextInput& t, TextInput::Cx& cx) {
        t.show_character_palette(text_input::ShowCharacterPalette{}, window(), cx);
    });
    EXPECT_EQ(test_platform->windows.front()->palette_requests, 1);
    EXPECT_EQ(notifications(), before);
}

TEST_F(TextInputWindow, FieldGeometryIs46PxWithTheLineBoxInTheMiddle) {
    open("abcd");
    const std::optional<Bounds> painted = state_of([](const TextInput& t) { return t.last_bounds; });
    ASSERT_TRUE(painted);
    // The width is the field's 300 px less 11 px of border and padding on either side.
    EXPECT_EQ(*painted, (Bounds{{11, 7}, {278, 30}}));
    ASSERT_TRUE(field_box());

    struct Case {
        const char* name;
        Point point;
        std::size_t caret;
    };
    // Above the line box a press goes to the start and below it to the end, whatever its x.
    // Inside, the nearest boundary wins: 1.4 gives x 21.5, closer to 18.5 than to 26. The last
    // character differs, as 3.2 already yields 4 although 3 is nearer.
    const Case cases[] = {
        {"top 7 px", {40, 6.5f}, 0},
        {"bottom 9 px", {40, 40}, 4},
        {"left padding", {5, 20}, 0},
        {"right padding", {295, 20}, 4},
        {"nearer the left edge", at_index(1.4f), 1},
        {"nearer the right edge", at_index(1.6f), 2},
        {"half-way goes left", at_index(1.5f), 1},
        {"left half of the last character", at_index(3.2f), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(c.point);
        release(c.point);
        EXPECT_EQ(selection(), (TextRange{c.caret, c.caret}));
    }
}

// Text of a single byte is split at its middle. In longer text, a press in the left half of the
// last character already goes to the end.
TEST_F(TextInputWindow, OneByteTextTakesTheMiddleOfTheLine) {
    open("a");  // 7.5 px wide: its middle is at 3.75
    press({line_left + 3.5f, 20});
    release({line_left + 3.5f, 20});
    EXPECT_EQ(selection(), (TextRange{0, 0}));
    press({line_left + 4, 20});
    release({line_left + 4, 20});
    EXPECT_EQ(selection(), (TextRange{1, 1}));
}

// The first press sets the anchor at 3 and later shift presses move only the other end: 5 gives 3
// to 5, 1 gives 1 to 3 with the caret in front, and 6 gives 3 to 6. The field is never focused
// from code, so the focus must come from the press.
TEST_F(TextInputWindow, PressFocusesAndShiftPressMovesTheCaretEnd) {
    open("abcdefgh");
    press(at_index(3));
    EXPECT_TRUE(window().is_focused(state_of([](const TextInput& t) { return t.focus_handle; })));
    release(at_index(3));
    press(at_index(5), true);
    release(at_index(5));
    EXPECT_EQ(selection(), (TextRange{3, 5}));
    press(at_index(1), true);  // left of the anchor: the selection flips and drops its old end
    release(at_index(1));
    EXPECT_EQ(selection(), (TextRange{1, 3}));
    EXPECT_TRUE(state_of([](const TextInput& t) { return t.selection_reversed; }));
    press(at_index(6), true);
    release(at_index(6));
    EXPECT_EQ(selection(), (TextRange{3, 6}));
}

TEST_F(TextInputWindow, DragSelectsUntilTheReleaseEvenOutsideTheField) {
    open("abcdefgh");
    press(at_index(1));
    move(at_index(4));
    EXPECT_EQ(selection(), (TextRange{1, 4}));
    move({350, 150});  // outside: not delivered, the selection keeps its extent
    EXPECT_EQ(selection(), (TextRange{1, 4}));
    release({350, 150});
    // The release happened outside the field and must still end the drag.
    EXPECT_FALSE(state_of([](const TextInput& t) { return t.is_selecting; }));
    // This move is inside the field and reports the left button as held, so only the cleared
    // is_selecting keeps the selection from growing to 6.
    move(at_index(6));
    EXPECT_EQ(selection(), (TextRange{1, 4}));
}

TEST_F(TextInputWindow, ADoubleClickPlacesTheCaretOnly) {
    open("hello world");
    gui::MouseDownEvent second;
    second.position = at_index(2);
    // The press helper leaves the click count alone, so the second click is built by hand. Word
    // selection would give 0 to 5 here, but the caret simply stays at 2.
    second.click_count = 2;
    press(at_index(2));
    release(at_index(2));
    window().dispatch(second);
    draw();
    EXPECT_EQ(selection(), (TextRange{2, 2}));
}

// The colours tell the parts apart: the text run has the muted colour, and the caret is found as a
// filled rectangle that appears only once the field is focused.
TEST_F(TextInputWindow, PlaceholderIsTranslatedAndMuted) {
    open_with(input::new_search_input(*app), 300);
    const gui::TextPrimitive* line = painted_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->line.text, i18n::translate("Search servers"));
    ASSERT_FALSE(line->line.runs.empty());
    EXPECT_EQ(line->line.runs.front().color, gui::rgb(0xBEAECF));
    EXPECT_TRUE(quads_of(gui::rgb(0xF58BC3)).empty());  // no caret while unfocused

    focus();
    // With no content the caret stands at the start of the line, in front of the placeholder.
    EXPECT_EQ(quads_of(gui::rgb(0xF58BC3)), (std::vector<Bounds>{{{11, 7}, {2, 30}}}));
}

TEST_F(TextInputWindow, PlaceholderFollowsTheLanguageFromTheNextFrame) {
    open_with(input::new_search_input(*app), 300);
    EXPECT_EQ(painted_line()->line.text, "Search servers");
    // The second argument is a callback that supplies nothing, so the language named first
    // decides.
    i18n::detect_language("th", [] { return std::optional<std::string>(); });
    // Nothing in the field itself has changed, so the window is asked for a new frame explicitly.
    window().refresh();
    draw();
    EXPECT_EQ(painted_line()->line.text, "ค้นหาเซิร์ฟเวอร์");
    // The language is shared by the whole process. It is set back so that later tests find English
    // texts again.
    i18n::detect_language("en", [] { return std::optional<std::string>(); });
}

// Losing the focus keeps the selection and its rectangle, 6 * 7.5 = 45 px wide, and changes only
// its colour.
TEST_F(TextInputWindow, SelectionColourFollowsFocus) {
    open("abcdef");
    focus();
    key("ctrl-a");
    const Bounds selected{{11, 7}, {6 * advance, 30}};
    EXPECT_EQ(quads_of(gui::rgba(0xF58BC340)), std::vector<Bounds>{selected});
    window().blur();
    draw();
    EXPECT_EQ(quads_of(gui::rgb(0x503D62)), std::vector<Bounds>{selected});
    EXPECT_TRUE(quads_of(gui::rgba(0xF58BC340)).empty());
}

TEST_F(TextInputWindow, LookFollowsHoverAndFocus) {
    open("abc");
    // Starts with the pointer off the field, so the first look is neither hovered nor focused.
    window().dispatch(gui::MouseMoveEvent{{350, 150}, std::nullopt, {}});
    draw();
    ASSERT_TRUE(field_box());
    EXPECT_EQ(field_box()->border_color, gui::rgb(0x503D62));
    EXPECT_EQ(std::get<gui::Hsla>(*field_box()->background), gui::rgb(0x1B1426));

    window().dispatch(gui::MouseMoveEvent{{40, 20}, std::nullopt, {}});
    draw();
    EXPECT_EQ(field_box()->border_color, gui::rgb(0xF58BC3));
    EXPECT_EQ(std::get<gui::Hsla>(*field_box()->background), gui::rgb(0x1B1426));
    EXPECT_EQ(window().cursor(), gui::CursorStyle::IBeam);

    window().dispatch(gui::MouseMoveEvent{{350, 150}, std::nullopt, {}});
    // The pointer is outside again, so the highlighted border now comes from the focus alone. The
    // background is what separates focus from hover, which keeps the plain one.
    focus();
    EXPECT_EQ(field_box()->border_color, gui::rgb(0xF58BC3));
    EXPECT_EQ(std::get<gui::Hsla>(*field_box()->background), gui::rgb(0x382039));
}

TEST_F(TextInputWindow, ScrollKeepsTheCaretTwelvePxInside) {
    open(std::string(60, 'x'));  // 450 px of text in a 278 px element
    focus();
    key("end");
    // The caret at 450 px has to land at 278 - 12 = 266 px inside the element, so the text is
    // shifted left by 450 - 266 = 184 px.
    const float scroll = 60 * advance - 278 + 12;
    EXPECT_EQ(quads_of(gui::rgb(0xF58BC3)), (std::vector<Bounds>{{{11 + 278 - 12, 7}, {2, 30}}}));
    EXPECT_EQ(state_of([](const TextInput& t) { return t.last_bounds->origin.x; }), 11 - scroll);

    key("left");  // the text moves right by one character, the caret stays
    EXPECT_EQ(state_of([](const TextInput& t) { return t.last_bounds->origin.x; }), 11 - scroll + advance);
    EXPECT_EQ(quads_of(gui::rgb(0xF58BC3)), (std::vector<Bounds>{{{11 + 278 - 12, 7}, {2, 30}}}));

    // A press hits the characters where they are drawn.
    press({11 + 278 - 12 - 2 * advance, 20});
    // The press is at x 262 and the text now starts at -165.5, so it hits 427.5 px into the text,
    // which is 57 characters.
    EXPECT_EQ(selection(), (TextRange{57, 57}));

    // At the start there is nothing to scroll, and the text is back at the element's left edge.
    key("home");
    EXPECT_EQ(state_of([](const TextInput& t) { return t.last_bounds->origin.x; }), 11);
}

// The text has 6 bytes in UTF-8 but 4 units in UTF-16, where the emoji takes units 1 and 2. Two
// steps left from the end select bytes 1 to 6, which the adapter reports as 1 to 4 with the caret
// in front.
TEST_F(TextInputWindow, ImeAdapterAnswersInUtf16) {
    open("a\U0001F600b");
    focus();
    gui::InputHandler* ime = window().focused_input_handler();
    ASSERT_TRUE(ime);
    key("end");
    key("shift-left");
    key("shift-left");
    // Each key has drawn a new frame, so the handler is fetched again and the earlier pointer is
    // not reused.
    ime = window().focused_input_handler();
    EXPECT_EQ(ime->selected_text_range(false, window(), *app), (gui::TextSelection{{1, 4}, true}));
    EXPECT_FALSE(ime->marked_text_range(window(), *app));

    std::optional<gui::TextRange> adjusted;
    // The range ends between the two halves of the emoji's surrogate pair. It is widened to whole
    // characters, and the range really used comes back through adjusted.
    EXPECT_EQ(ime->text_for_range({0, 2}, adjusted, window(), *app), "a\U0001F600");
    EXPECT_EQ(adjusted, (gui::TextRange{0, 3}));

    // The rectangle of the last character, and the point at its left edge back to its offset.
    const std::optional<Bounds> last = ime->bounds_for_range({3, 4}, window(), *app);
    ASSERT_TRUE(last);
    // The emoji is one character wide in the test text system, so "b" starts two advances into the
    // line.
    EXPECT_EQ(*last, (Bounds{{11 + 2 * advance, 7}, {advance, 30}}));
    EXPECT_EQ(ime->character_index_for_point(last->origin, window(), *app), 3u);
    // Only x matters here. A point far above the line gives the same index, and points left or
    // right of the text give its start or end.
    EXPECT_EQ(ime->character_index_for_point({last->origin.x, -100}, window(), *app), 3u);
    EXPECT_EQ(ime->character_index_for_point({0, 20}, window(), *app), 0u);
    EXPECT_EQ(ime->character_index_for_point({390, 20}, window(), *app), 4u);
    EXPECT_TRUE(ime->accepts_text_input(window(), *app));
}

// The handler is built by hand for an entity that no window has painted. Questions about geometry
// need a layout and get no answer, while the selection comes from the field's state and is
// available.
TEST_F(TextInputWindow, ImeAdapterBeforeTheFirstPaint) {
    const gui::Entity<TextInput> entity = TextInput::new_entity(*app, "abc");
    gui::WindowOptions options;
    auto handle = app->open_window(options, [](gui::Window&, gui::App&) { return gui::AnyView{}; });
    ASSERT_TRUE(handle);
    gui::Window& w = *app->window_by_id(handle->window_id());
    input::ImeHandler ime(entity, {{10, 10}, {100, 30}});
    EXPECT_FALSE(ime.bounds_for_range({0, 1}, w, *app));
    EXPECT_FALSE(ime.character_index_for_point({20, 20}, w, *app));
    EXPECT_EQ(ime.selected_text_range(false, w, *app), (gui::TextSelection{{0, 0}, false}));
}

TEST_F(TextInputWindow, CompositionIsUnderlinedAndCommitted) {
    open("ab");
    focus();
    key("end");
    preedit("\u304B", 1);
    EXPECT_EQ(content(), "ab\u304B");
    EXPECT_EQ(state_of([](const TextInput& t) { return t.marked_range; }), (TextRange{2, 5}));
    const gui::TextPrimitive* line = painted_line();
    ASSERT_TRUE(line);
    // The text is split where the composition begins: "ab" is plain and the composed character
    // carries the underline.
    ASSERT_EQ(line->line.runs.size(), 2u);
    EXPECT_FALSE(line->line.runs[0].underline);
    ASSERT_TRUE(line->line.runs[1].underline);
    EXPECT_EQ(line->line.runs[1].underline->color, gui::rgb(0xF7F0FC));
    EXPECT_EQ(line->line.runs[1].underline->thickness, 1.0f);
    EXPECT_FALSE(line->line.runs[1].underline->wavy);

    // A new preedit replaces the earlier one, and the commit replaces the whole composition. The
    // result has 2 + 3 bytes, so the caret ends at 5.
    preedit("\u304B\u3093", 2);
    commit("\u6F22");
    EXPECT_EQ(content(), "ab\u6F22");
    EXPECT_FALSE(state_of([](const TextInput& t) { return t.marked_range; }));
    EXPECT_EQ(selection(), (TextRange{5, 5}));
}

// The field opens with the caret at 0, so the composition stands before "ab". Ending it without a
// commit drops only the mark, and the observers are not told.
TEST_F(TextInputWindow, EndingTheCompositionKeepsItsText) {
    open("ab");
    focus();
    preedit("xy", std::nullopt);
    const int before = notifications();
    window().focused_input_handler()->unmark_text(window(), *app);
    EXPECT_EQ(content(), "xyab");
    EXPECT_FALSE(state_of([](const TextInput& t) { return t.marked_range; }));
    EXPECT_EQ(notifications(), before);
}

TEST_F(TextInputWindow, APressAfterTheTextShrankStaysOnTheText) {
    open("abcdefgh");
    focus();
    // The text changes without a new frame: the last layout still shows eight characters.
    field->update(*app, [&](TextInput& t, TextInput::Cx& cx) {
        // The new text is one character of two bytes, far shorter than the eight characters of the
        // old layout.
        t.replace_text(TextRange{0, 8}, "\u00E9", window(), cx);
    });
    gui::MouseDownEvent e;
    e.position = at_index(6);
    // Dispatched without a draw in between, so the press is measured against the old layout. Index
    // 6 no longer exists and is brought back to 2, the end of the text.
    window().dispatch(e);
    EXPECT_EQ(selection(), (TextRange{2, 2}));
    // With no range given the text goes in at the caret, which shows that the caret is at a usable
    // position in the new text.
    field->update(*app, [&](TextInput& t, TextInput::Cx& cx) { t.replace_text(std::nullopt, "!", window(), cx); });
    EXPECT_EQ(content(), "\u00E9!");
}

}  // namespace
