// The swatch click, the owner-window checks and the two ways a colour dialog is shown.
#include "studio/color.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/answer.h"
#include "core/jobs.h"
#include "core/unicode.h"
#include "gui/await_answer.h"
#include "gui/window.h"
#include "platform/color_dialog.h"
#include "studio/roles.h"
#include "studio/studio.h"
#include "ui/color_text.h"

namespace studio {

namespace {

std::uint32_t to_rgb(gui::Hsla color) {
    const gui::Rgba c = color.to_rgba();
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

ColorMessage from_prompt_answer(const gui::ColorPromptAnswer& answer) {
    if (!answer) return std::unexpected(answer.error());
    if (!answer->color) return std::optional<std::uint32_t>();
    return std::optional(to_rgb(*answer->color));
}

static_assert(gui::custom_color_count == platform::custom_color_count);

// The table holds the Windows dialog's COLORREF order; the framework's prompt takes 0x00RRGGBB.
gui::CustomColors offered_custom_colors(const platform::CustomColorTable& table) {
    gui::CustomColors colors{};
    std::transform(table.begin(), table.end(), colors.begin(), platform::from_colorref);
    return colors;
}

void keep_custom_colors(platform::CustomColorTable& table, const gui::CustomColors& edited) {
    std::transform(edited.begin(), edited.end(), table.begin(),
                   [](std::uint32_t rgb) { return platform::to_colorref(rgb & 0xFFFFFF); });
}

}  // namespace

std::uint32_t initial_color(std::string_view text) {
    return ui::parse_hex_color(core::trim(text), default_initial_color);
}

core::Result<std::uintptr_t> launcher_window_handle(const gui::NativeWindowHandle& window) {
    if (window.kind == gui::NativeWindowKind::None) return core::fail("Could not access the launcher window");
    if (window.kind != gui::NativeWindowKind::Win32) {
        return core::fail("Color selection requires a Windows launcher window");
    }
    if (auto refused = platform::color_owner_error(window.value)) return core::fail(std::move(*refused));
    return window.value;
}

void color_pick_job(core::Sender<ColorMessage> tx, std::uint32_t initial, std::uintptr_t owner) {
    (void)tx.send(platform::pick_color(initial, owner));
}

core::Receiver<ColorMessage> open_color_prompt(gui::App& app, std::uint32_t initial) {
    auto [tx, rx] = core::channel<ColorMessage>();
    if (initial > 0xFFFFFF) {
        (void)tx.send(core::fail("Invalid initial color"));
        return std::move(rx);
    }
    auto lease = platform::CUSTOM_COLORS.try_lock();
    if (!lease) {
        (void)tx.send(core::fail("Another color picker is already open"));
        return std::move(rx);
    }
    gui::ColorPromptOptions options;
    options.initial = gui::rgb(initial);
    // No title of our own: the texts the launcher translates have none for this dialog, and the
    // platform's dialog brings its own.
    options.custom_colors = offered_custom_colors(lease->table());
    // The lock is held until the dialog closes, whether or not the Studio is still there to hear it.
    struct Waiting {
        core::Sender<ColorMessage> tx;
        platform::CustomColors::Lease lease;
    };
    auto waiting = std::make_shared<std::optional<Waiting>>(Waiting{std::move(tx), std::move(*lease)});
    gui::await_answer(
        app, app.prompt_for_color(std::move(options)),
        [waiting](gui::App&, std::optional<gui::ColorPromptAnswer> answer) {
            // A dialog that went away without an answer leaves the sender unused, as a dying thread's would.
            if (answer) {
                // Kept for the next dialog whether the user chose a colour or cancelled, as the Windows
                // dialog keeps the swatches edited in its table either way.
                if (*answer) keep_custom_colors((*waiting)->lease.table(), (*answer)->custom_colors);
                (void)(*waiting)->tx.send(from_prompt_answer(*answer));
            }
            waiting->reset();
        },
        [](gui::App&) { return true; });
    return std::move(rx);
}

void Studio::choose_color(FormKey key, gui::Window& window, Cx& cx) {
    if (job || color_pick || !form) return;
    if (!can_manage(form_role())) return;
    if (std::find(color_keys.begin(), color_keys.end(), key) == color_keys.end()) return;
    const std::uint32_t initial = initial_color(form_text(*form, key, cx));
    const gui::NativeWindowHandle native = window.native_handle();
    std::optional<core::Receiver<ColorMessage>> answer;
    if (native.kind == gui::NativeWindowKind::None || native.kind == gui::NativeWindowKind::Win32) {
        auto owner = launcher_window_handle(native);
        if (!owner) {
            status = owner.error().message();
            return;
        }
        core::start_job([tx = core::fresh_channel(answer), initial, handle = *owner]() mutable {
            color_pick_job(std::move(tx), initial, handle);
        });
    } else {
        answer.emplace(open_color_prompt(cx.app(), initial));
    }
    color_pick = ColorPick{std::move(*answer), form->draft.id, key};
}

}  // namespace studio
