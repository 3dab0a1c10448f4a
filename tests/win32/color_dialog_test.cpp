// The Windows colour dialog under Wine: the checks in their order against real windows, a dialog
// closed from another thread with a colour or a cancel, and the lock refusing a second dialog.
#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <commdlg.h>
// clang-format on

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/color_dialog.h"

namespace {

using namespace std::chrono_literals;

LRESULT CALLBACK plain_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

// A top-level window of this thread, destroyed with the object.
class OwnerWindow {
public:
    // The window is created without WS_VISIBLE, so it never appears on screen. When the class is
    // already registered by an earlier object, CreateWindowExW uses that registration. If creation
    // fails, hwnd_ is null and the destructor does nothing.
    OwnerWindow() {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = plain_window_proc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"OrloColorOwner";
        RegisterClassW(&window_class);  // a second registration fails harmlessly
        hwnd_ = CreateWindowExW(0, L"OrloColorOwner", L"ORLO", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Windows lets only the creating thread destroy a window, so the object must be destroyed on
    // the thread that made it.
    ~OwnerWindow() {
        if (hwnd_) DestroyWindow(hwnd_);
    }
    HWND hwnd() const { return hwnd_; }
    std::uintptr_t handle() const { return reinterpret_cast<std::uintptr_t>(hwnd_); }

private:
    HWND hwnd_ = nullptr;
};

// Runs the dialog on a thread of its own while this thread, the owner's, keeps its messages moving
// (the dialog disables its owner, which the owner's thread must answer).
template <typename Work>
auto while_pumping(Work work) {
    // The explicit async policy guarantees a second thread. A deferred task would run inside get()
    // on this thread, which is the owner's and could not pump messages meanwhile.
    auto done = std::async(std::launch::async, work);
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (done.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < give_up) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Sleeps until a message arrives or 10 ms have passed. The time limit brings the loop back
        // to look at the future, whose completion posts no message here.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // Hands on the result of the work, or rethrows an exception it ended with.
    return done.get();
}

// Carries the owner into the EnumWindows callback and the match back out, through its single
// LPARAM.
struct DialogSearch {
    HWND owner;
    HWND found;
};

// "#32770" is the window class of system dialogs. Other programs may have such dialogs open too,
// so the owner must match as well. Returning FALSE ends the enumeration at the first match. A
// class name too long for the buffer is cut to 15 characters and still cannot equal these six.
BOOL CALLBACK find_owned_dialog(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<DialogSearch*>(context);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (GetWindow(window, GW_OWNER) == search->owner && std::wstring(name) == L"#32770") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Waits for the colour dialog owned by `owner` to appear (it is made by another thread).
HWND wait_for_dialog(HWND owner) {
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    // Each round enumerates the top-level windows afresh, since the dialog may appear at any time.
    // After 30 seconds the answer is null, which callers must check.
    while (std::chrono::steady_clock::now() < give_up) {
        DialogSearch search{owner, nullptr};
        EnumWindows(find_owned_dialog, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        std::this_thread::sleep_for(10ms);
    }
    return nullptr;
}

// What a user would do from the keyboard: press the button `command` of the dialog.
std::thread close_dialog_with(HWND owner, WPARAM command, std::atomic<bool>& seen) {
    // `seen` is captured by reference, so the caller must join the thread before the flag goes out
    // of scope. It stays false when no dialog appeared, which lets the test tell a real button
    // press from a dialog that never opened.
    return std::thread([owner, command, &seen] {
        HWND dialog = wait_for_dialog(owner);
        if (!dialog) return;
        seen = true;
        // The message is posted, not sent, so this thread does not wait for the dialog's thread to
        // handle it. With the button's identifier in the low word and 0 in the high word, it reads
        // as a click.
        PostMessageW(dialog, WM_COMMAND, command, 0);
    });
}

TEST(ColorDialog, ChecksRefuseInTheirOrder) {
    OwnerWindow owner;
    ASSERT_NE(owner.hwnd(), nullptr);
    OwnerWindow gone;
    // The handle is kept as a number and the window destroyed, which gives a non-null value that
    // no longer names a window.
    const auto gone_handle = gone.handle();
    DestroyWindow(gone.hwnd());
    // A case with two faults shows the order: 0x1000000 with a null owner must report the colour,
    // so the colour is checked before the window. The largest valid colour has six hex digits,
    // 0xFFFFFF.
    struct Case {
        const char* name;
        std::uint32_t initial;
        std::uintptr_t owner;
        bool on_owner_thread;
        std::string error;
    } cases[] = {
        {"seven digits", 0x1000000, owner.handle(), false, "Invalid initial color"},
        {"colour before window", 0x1000000, 0, false, "Invalid initial color"},
        {"null owner", 0xF58BC3, 0, false, "The launcher window is no longer available"},
        {"destroyed owner", 0xF58BC3, gone_handle, false, "The launcher window is no longer available"},
        {"desktop of another process", 0xF58BC3, reinterpret_cast<std::uintptr_t>(GetDesktopWindow()), false,
         "The color picker owner is not a launcher window"},
        {"owner's own thread", 0xF58BC3, owner.handle(), true, "Color selection must run on a background thread"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner's thread blocks in get() without pumping messages. That works only because
        // each of these calls is refused before a dialog opens; a case that opens one needs
        // while_pumping.
        const auto answer = c.on_owner_thread ? platform::pick_color(c.initial, c.owner)
                                              : std::async(std::launch::async, [&] {
                                                    return platform::pick_color(c.initial, c.owner);
                                                }).get();
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().message(), c.error);
    }
    EXPECT_EQ(platform::color_owner_error(owner.handle()), std::nullopt);
    EXPECT_EQ(platform::color_owner_error(gone_handle), "The launcher window is no longer available");
}

// OK is pressed without touching the dialog, so the answer must be the initial 0x123456, with its
// bytes in the same order after the trip through the dialog. A cancel is a success holding no
// colour, not an error.
TEST(ColorDialog, ClosedWithOkGivesTheColourAndWithCancelNone) {
    OwnerWindow owner;
    struct Case {
        const char* name;
        WPARAM command;
        std::optional<std::uint32_t> colour;
    } cases[] = {{"ok", IDOK, 0x123456}, {"cancel", IDCANCEL, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> seen = false;
        auto closer = close_dialog_with(owner.hwnd(), c.command, seen);
        const auto answer = while_pumping([&] { return platform::pick_color(0x123456, owner.handle()); });
        closer.join();
        EXPECT_TRUE(seen);
        ASSERT_TRUE(answer) << answer.error().message();
        EXPECT_EQ(*answer, c.colour);
    }
}

TEST(ColorDialog, SecondDialogIsRefusedWhileOneIsOpenAndTheTableIsKept) {
    OwnerWindow owner;
    {
        // The lease lives only in this block. It must be released before pick_color runs, because
        // the dialog needs the same lock.
        auto lease = platform::CUSTOM_COLORS.try_lock();
        ASSERT_TRUE(lease);
        lease->table()[3] = platform::to_colorref(0x00FF00);
    }
    std::optional<platform::ColorAnswer> second;
    std::thread closer([&] {
        HWND dialog = wait_for_dialog(owner.hwnd());
        // The order matters: the second call is made while the first dialog is still open and
        // holding the lock, and only then is the cancel posted. Cancelling first could free the
        // lock and let the second dialog open.
        second = platform::pick_color(0xF58BC3, owner.handle());
        if (dialog) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    const auto first = while_pumping([&] { return platform::pick_color(0xF58BC3, owner.handle()); });
    closer.join();
    ASSERT_TRUE(second);
    ASSERT_FALSE(*second);
    EXPECT_EQ(second->error().message(), "Another color picker is already open");
    EXPECT_TRUE(first);
    auto lease = platform::CUSTOM_COLORS.try_lock();
    ASSERT_TRUE(lease);  // released when the dialog closed
    // The entry set before the dialog is still there after a cancel, and an entry nobody set is
    // white.
    EXPECT_EQ(lease->table()[3], platform::to_colorref(0x00FF00));
    EXPECT_EQ(lease->table()[0], 0xFFFFFFu);
}

TEST(ColorDialog, PoisonedLockIsNeverHandedOutAgain) {
    // A table of its own is used, so the poisoning cannot reach the shared CUSTOM_COLORS that the
    // dialogs of the other tests need.
    platform::CustomColors colors;
    try {
        auto lease = colors.try_lock();
        // The exception leaves the block while the lease is held, so the lease is destroyed during
        // unwinding, and that is what poisons the lock.
        throw 1;
    } catch (int) {
    }
    EXPECT_TRUE(colors.is_poisoned());
    EXPECT_FALSE(colors.try_lock());
}

TEST(ColorDialog, ErrorTextHasAtLeastFourUpperCaseDigits) {
    // Four digits are a minimum, not a fixed width: 2 is padded to 0x0002, while 0x1ABCD keeps all
    // five.
    EXPECT_EQ(platform::color_dialog_error_text(2), "Could not open the color picker (Windows error 0x0002)");
    EXPECT_EQ(platform::color_dialog_error_text(0xFFFF), "Could not open the color picker (Windows error 0xFFFF)");
    EXPECT_EQ(platform::color_dialog_error_text(0x1ABCD), "Could not open the color picker (Windows error 0x1ABCD)");
    // A COLORREF holds red in its lowest byte, so red 0x12 and blue 0x56 change places and green
    // 0x34 stays.
    EXPECT_EQ(platform::to_colorref(0x123456), 0x563412u);
}

}  // namespace
