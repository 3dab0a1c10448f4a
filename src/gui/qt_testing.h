// The Qt half of the view test kit: the one application object of a Qt test binary (with a Qt
// message handler that fails the running test on any Qt warning), apps on the Qt platform, and
// offscreen renders of a window to a QImage, to PNG and to the screenshots the docs show. Links
// GoogleTest (orlo_gui_qt_testing); a test binary that links orlo_gui_qt_test_main gets the
// application and the handler before its first test.
#pragma once

#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gui/app.h"
#include "gui/assets.h"
#include "gui/element.h"
#include "gui/testing.h"
#include "gui/window.h"

class QApplication;
class QColorDialog;

namespace gui {

// Created on first use, on Qt's offscreen platform unless QT_QPA_PLATFORM names another, and never
// destroyed (Qt does not take a second application object). From then on every Qt warning or
// critical message fails the test that is running.
QApplication& qt_app();

// An app on the real Qt platform, for pixels and Qt's own events.
class QtTestApp : public AppHarness {
public:
    explicit QtTestApp(std::shared_ptr<const AssetSource> assets = nullptr);
    ~QtTestApp();
    // Runs Qt's pending events (timers due, posted calls, decoded images arriving).
    void process_events();
};

// The window's current frame (drawn first when it asked for one) rendered offscreen through the
// same painter the window paints with, images decoded on the spot; `scale` device pixels per px.
QImage render(Window& window, float scale = 1);
// The image files and SVG assets the window's current frame could not draw (unreadable, missing,
// or not valid SVG), images first, as rendering the frame finds them.
std::vector<std::string> undrawable_resources(Window& window);
core::Status write_png(const QImage& image, const std::filesystem::path& file);
core::Status write_png(Window& window, const std::filesystem::path& file);

// The folder screenshots go to: ORLO_SCREENSHOT_DIR when set (the docs' pictures come from a run
// with it pointing at docs/images), else none.
std::optional<std::filesystem::path> screenshot_folder();
// Renders the window as `render` does and, when there is a screenshot folder, writes the picture
// there as "<name>.png" (a failure to write fails the test). Tests check the same image's pixels.
QImage screenshot(Window& window, std::string_view name, float scale = 1);

// Missing glyphs show as boxes: every text of the window's current frame must shape, in the font it
// is drawn with and its fallbacks, without the .notdef glyph. Fails the test for each text that does not.
void expect_every_glyph_present(const Window& window);

// Presses the colour dialog's own "Add to Custom Colors" button, as the user does: the dialog's
// current colour goes into its next custom colour. Fails the test when the dialog has no such button.
void add_to_custom_colors(QColorDialog& dialog);

}  // namespace gui
