// The custom colour table shared by every colour dialog of the run, and its lock.
#include "platform/color_dialog.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace platform {

CustomColors CUSTOM_COLORS;

CustomColors::Lease::Lease(CustomColors& owner) : owner_(&owner), exceptions_at_start_(std::uncaught_exceptions()) {}

CustomColors::Lease::Lease(Lease&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), exceptions_at_start_(other.exceptions_at_start_) {}

CustomColors::Lease::~Lease() {
    if (!owner_) return;
    std::lock_guard lock(owner_->mutex_);
    // Unwinding past the lease means the dialog's thread ended abnormally while it held the table.
    if (std::uncaught_exceptions() > exceptions_at_start_) owner_->poisoned_ = true;
    owner_->held_ = false;
}

std::optional<CustomColors::Lease> CustomColors::try_lock() {
    std::lock_guard lock(mutex_);
    if (held_ || poisoned_) return std::nullopt;
    held_ = true;
    return Lease(*this);
}

bool CustomColors::is_poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
}

std::string color_dialog_error_text(std::uint32_t code) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(code));
    return std::string("Could not open the color picker (Windows error 0x") + digits + ")";
}

}  // namespace platform
