// The colour dialog of the theme swatches. On Windows the system dialog runs on a thread of its own,
// owned by the launcher window; elsewhere the UI framework's colour prompt stands in. Both answer on
// the one-message channel of `ColorPick` that the Studio's poll drains, and both keep to the one
// dialog at a time that the custom colour table's lock allows.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/channel.h"
#include "core/error.h"
#include "gui/app.h"
#include "gui/platform.h"
#include "studio/records.h"

namespace studio {

// The colour a dialog starts on when the field's text does not read as one.
inline constexpr std::uint32_t default_initial_color = 0xF58BC3;

// A colour field's text as the dialog's first colour: trimmed, every leading "#" removed, read as
// an unsigned 32-bit hexadecimal number; `default_initial_color` when it does not read. A value
// above 0xFFFFFF reads, and the dialog refuses it.
std::uint32_t initial_color(std::string_view text);

// The Win32 handle that may own the dialog, or why there is none.
core::Result<std::uintptr_t> launcher_window_handle(const gui::NativeWindowHandle& window);

// The body of the Windows dialog's thread: the dialog's one answer, sent.
void color_pick_job(core::Sender<ColorMessage> tx, std::uint32_t initial, std::uintptr_t owner);

// The framework's colour prompt in place of the Windows dialog: the same initial-colour check and
// lock, the run's custom colours offered and, once the prompt closes, written back under that lock;
// its answer forwarded to the returned channel by a task on the UI thread.
core::Receiver<ColorMessage> open_color_prompt(gui::App& app, std::uint32_t initial);

}  // namespace studio
