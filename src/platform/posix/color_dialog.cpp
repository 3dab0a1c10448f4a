// Without Win32 there is no system colour dialog to own: the launcher uses the UI framework's
// colour prompt instead, and these answer what a non-Windows window is told.
#include "platform/color_dialog.h"

namespace platform {

namespace {
constexpr std::string_view no_win32_window = "Color selection requires a Windows launcher window";
}

std::optional<std::string> color_owner_error(std::uintptr_t) { return std::string(no_win32_window); }

ColorAnswer pick_color(std::uint32_t, std::uintptr_t) { return core::fail(std::string(no_win32_window)); }

}  // namespace platform
