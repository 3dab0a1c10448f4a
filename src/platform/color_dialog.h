// The system colour dialog and the custom colours it keeps for the whole run: one process-wide table
// of 16 colours behind a lock that is only ever tried, so at most one colour dialog is open at a time.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/error.h"

namespace platform {

inline constexpr std::size_t custom_color_count = 16;
// COLORREF order: 0x00BBGGRR.
using CustomColorTable = std::array<std::uint32_t, custom_color_count>;

// The table and its lock. A holder that ends by an exception marks the lock poisoned, and a poisoned
// lock is never handed out again.
class CustomColors {
public:
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        ~Lease();
        CustomColorTable& table() { return owner_->table_; }

    private:
        friend class CustomColors;
        explicit Lease(CustomColors& owner);
        CustomColors* owner_;
        int exceptions_at_start_;
    };

    // The lock without waiting: none while another dialog holds it or after it was poisoned.
    std::optional<Lease> try_lock();
    bool is_poisoned() const;

private:
    mutable std::mutex mutex_;
    bool held_ = false;
    bool poisoned_ = false;
    CustomColorTable table_ = [] {
        CustomColorTable white{};
        white.fill(0xFFFFFF);
        return white;
    }();
};

extern CustomColors CUSTOM_COLORS;

// 0x00RRGGBB to COLORREF and back: red and blue swapped.
constexpr std::uint32_t to_colorref(std::uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
constexpr std::uint32_t from_colorref(std::uint32_t colorref) { return to_colorref(colorref); }

// A chosen colour 0x00RRGGBB, none when the user cancelled, or an error.
using ColorAnswer = core::Result<std::optional<std::uint32_t>>;

// Why `owner` (an HWND) cannot own the colour dialog, in the order the checks run: it is not a
// window any more, or it belongs to another process. None when it can.
std::optional<std::string> color_owner_error(std::uintptr_t owner);

// Shows the colour dialog owned by `owner`, starting on `initial`, and blocks until it closes. Must
// run on a thread other than the owner's. Only Windows has this dialog; elsewhere it answers an error.
ColorAnswer pick_color(std::uint32_t initial, std::uintptr_t owner);

// "Could not open the color picker (Windows error 0x0002)": at least four upper-case digits.
std::string color_dialog_error_text(std::uint32_t code);

}  // namespace platform
