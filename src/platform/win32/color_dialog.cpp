// The Windows colour dialog: ChooseColorW owned by the launcher window, run on a thread of its own,
// with the run's custom colours and the one-dialog lock.
#include "platform/color_dialog.h"

// <windows.h> first: the other Win32 headers build on its types.
// clang-format off
#include <windows.h>
#include <commdlg.h>
// clang-format on

namespace platform {

namespace {

// The dialog's layout as this program hands it over: the 64-bit structure, the initial colour used,
// the full dialog open, any colour allowed.
static_assert(sizeof(CHOOSECOLORW) == 72);
constexpr DWORD dialog_flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
static_assert(dialog_flags == 0x103);
static_assert(sizeof(COLORREF) == sizeof(CustomColorTable::value_type));

HWND as_window(std::uintptr_t handle) { return reinterpret_cast<HWND>(handle); }

// Checks 2 and 3 of both the handle check and the dialog: a live window of this process.
std::optional<std::string> owner_refusal(HWND owner, DWORD* owner_thread) {
    if (owner == nullptr || !IsWindow(owner)) return "The launcher window is no longer available";
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(owner, &process);
    if (thread == 0 || process != GetCurrentProcessId()) return "The color picker owner is not a launcher window";
    if (owner_thread) *owner_thread = thread;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> color_owner_error(std::uintptr_t owner) { return owner_refusal(as_window(owner), nullptr); }

ColorAnswer pick_color(std::uint32_t initial, std::uintptr_t owner) {
    if (initial > 0xFFFFFF) return core::fail("Invalid initial color");
    DWORD owner_thread = 0;
    if (auto refused = owner_refusal(as_window(owner), &owner_thread)) return core::fail(std::move(*refused));
    // The dialog is modal to its owner: shown on the owner's own thread it would block the launcher.
    if (owner_thread == GetCurrentThreadId()) return core::fail("Color selection must run on a background thread");
    auto lease = CUSTOM_COLORS.try_lock();
    if (!lease) return core::fail("Another color picker is already open");

    CHOOSECOLORW dialog;
    ZeroMemory(&dialog, sizeof(dialog));
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = as_window(owner);
    dialog.hInstance = nullptr;
    dialog.rgbResult = to_colorref(initial);
    dialog.lpCustColors = reinterpret_cast<COLORREF*>(lease->table().data());
    dialog.Flags = dialog_flags;
    dialog.lCustData = 0;
    dialog.lpfnHook = nullptr;
    dialog.lpTemplateName = nullptr;
    if (ChooseColorW(&dialog)) return std::optional<std::uint32_t>(from_colorref(dialog.rgbResult) & 0xFFFFFF);
    const DWORD code = CommDlgExtendedError();
    if (code == 0) return std::optional<std::uint32_t>();  // the user cancelled
    return core::fail(color_dialog_error_text(code));
}

}  // namespace platform
