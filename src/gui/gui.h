// The UI framework, all of it: include this from views and entities.
//
// - app.h: App, Task, FocusHandle, WindowHandle, the file and colour prompts; it includes entity.h:
//   Entity<T>/WeakEntity<T> (counted/weak handles), Context<T> (notify, emit, observe, subscribe,
//   defer, listeners, list rows, timer loops) and Subscription.
// - element.h: div(), text(), img(), svg(), custom(), deferred(), uniform_list() (a scrolling column
//   that builds only the rows that show), ElementId, ScrollHandle, listeners and looks.
// - style.h: lengths (px, rem, fraction, percent, full), Style, the fluent style methods (when,
//   when_some, border, shadow with box_shadow), StyleRefinement.
// - color.h: Hsla, rgb(0xRRGGBB), rgba(0xRRGGBBAA), linear_gradient.
// - window.h: Window (focus, rem size, text style, minimise, drag) and the phase contexts of custom
//   elements (RequestLayoutContext, PrepaintContext, PaintContext, on one PhaseContext). What a
//   window keeps between frames has types of its own: frame_tree.h (the rendered frame, hitboxes,
//   hover), pointer_state.h, scroll_memory.h (ScrollMemory, scroll_offset_memory) and ime_bridge.h;
//   damage.h tells the platform which rows of the window a frame changed.
// - input.h: events, Keystroke, actions and KeyBinding, InputHandler (the IME operations);
//   text_range.h: TextRange and TextSelection, shared with the text field.
// - text.h: TextRun, ShapedLine, TextSystem; text_isolation.h: isolate (outside text as one isolated
//   line) and has_visible_character.
// - assets.h: AssetSource. qt_platform.h: the platform to run on. testing.h and qt_testing.h: the
//   view test kit (orlo_gui_testing, orlo_gui_qt_testing; not included here).
#pragma once

#include "gui/app.h"
#include "gui/assets.h"
#include "gui/color.h"
#include "gui/element.h"
#include "gui/entity.h"
#include "gui/geometry.h"
#include "gui/input.h"
#include "gui/layout.h"
#include "gui/scene.h"
#include "gui/style.h"
#include "gui/text.h"
#include "gui/text_isolation.h"
#include "gui/window.h"
