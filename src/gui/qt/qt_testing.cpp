// The Qt half of the view test kit.
#include "gui/qt_testing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QPainter>
#include <QGlyphRun>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <cstdlib>

#include "core/paths.h"
#include "gui/qt/qt_backend.h"
#include "gui/qt_platform.h"
#include "gui/testing.h"

namespace gui {

namespace {

// What Qt's offscreen plugin says about itself for any top-level widget (a file or colour dialog);
// it tells nothing about the program.
constexpr std::string_view offscreen_plugin_notes[] = {
    "This plugin does not support propagateSizeHints()",
};

// Prints debug and info output and the plugin's own notes to stderr, and turns a warning, critical
// or fatal message into a failure of the running test.
void fail_on_qt_warning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::string text = message.toStdString();
    // The whole text has to match; a message that merely contains a known note still fails the
    // test.
    bool plugin_note = std::find(std::begin(offscreen_plugin_notes), std::end(offscreen_plugin_notes), text) !=
                       std::end(offscreen_plugin_notes);
    if (type == QtDebugMsg || type == QtInfoMsg || (type == QtWarningMsg && plugin_note)) {
        std::fprintf(stderr, "Qt: %s\n", text.c_str());
        return;
    }
    const char* kind = type == QtWarningMsg ? "warning" : type == QtCriticalMsg ? "critical message" : "fatal message";
    // Before the first test, as while main builds the application, there is no test to fail, so
    // the message is only printed.
    if (::testing::UnitTest::GetInstance()->current_test_info()) ADD_FAILURE() << "Qt " << kind << ": " << text;
    else std::fprintf(stderr, "Qt %s outside a test: %s\n", kind, text.c_str());
    if (type == QtFatalMsg) std::abort();
}

// Shapes a node's text in its own font and size, checks the glyph indexes, then does the same for
// its children. Index 0 is by convention a font's glyph for a character it lacks.
void expect_glyphs_of(const Node& node) {
    if (node.kind == NodeKind::Text && !node.text.empty()) {
        QTextLayout layout(qt::to_qstring(node.text), qt::make_font(node.text_style.font(), node.text_style.font_size));
        layout.beginLayout();
        // glyphRuns covers only lines that were created, so lines are taken until no text is left.
        while (layout.createLine().isValid()) {
        }
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns())
            for (const quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << "a box for a missing glyph in: " << node.text;
    }
    for (const auto& child : node.children) expect_glyphs_of(*child);
}

}  // namespace

// The first call builds the application and later calls return the same one. The variables come
// first because Qt picks its platform plugin while QApplication is constructed.
QApplication& qt_app() {
    static QApplication* app = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Wine hands its programs no QT_ variables: the Windows build's suites name the one folder
        // of fonts that the offscreen platform reads in ORLO_TEST_QT_FONT_DIR instead.
        if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR") && qEnvironmentVariableIsSet("ORLO_TEST_QT_FONT_DIR"))
            qputenv("QT_QPA_FONTDIR", qgetenv("ORLO_TEST_QT_FONT_DIR"));
        // Installed before the application is built, so that messages from its constructor pass
        // through it too.
        qInstallMessageHandler(fail_on_qt_warning);
        // QApplication keeps references to argc and argv, so both are static and outlive this
        // lambda.
        static int argc = 1;
        static char name[] = "gui-tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

QtTestApp::QtTestApp(std::shared_ptr<const AssetSource> assets) {
    qt_app();
    app_ = std::make_unique<App>(make_qt_platform(), std::move(assets));
}

QtTestApp::~QtTestApp() = default;

void QtTestApp::process_events() { QCoreApplication::processEvents(); }

QImage render(Window& window, float scale) {
    window.draw();
    return qt::render_scene(window.scene(), window.app().assets(), scale);
}

// Paints the scene once into a throwaway image, because the renderer finds out what it cannot load
// only by trying to draw it.
std::vector<std::string> undrawable_resources(Window& window) {
    window.draw();
    const Scene& scene = window.scene();
    // At least 1 by 1: a scene 0 wide would give a null image, which QPainter cannot paint on.
    QImage image(QSize(std::max(1, int(scene.size.width)), std::max(1, int(scene.size.height))),
                 QImage::Format_ARGB32_Premultiplied);
    qt::Renderer renderer;
    {
        QPainter painter(&image);
        renderer.render(scene, painter, window.app().assets(), 1);
    }
    std::vector<std::string> out = renderer.images().unreadable();
    const auto& svgs = renderer.svgs().failed();
    out.insert(out.end(), svgs.begin(), svgs.end());
    return out;
}

core::Status write_png(const QImage& image, const std::filesystem::path& file) {
    std::error_code ec;
    // The error code is not looked at here: if the folder cannot be made, the save below fails and
    // reports it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!image.save(qt::to_qstring(core::path_to_utf8(file)), "PNG"))
        return core::fail("could not write " + core::path_to_utf8(file));
    return {};
}

core::Status write_png(Window& window, const std::filesystem::path& file) { return write_png(render(window), file); }

std::optional<std::filesystem::path> screenshot_folder() {
    const char* dir = std::getenv("ORLO_SCREENSHOT_DIR");
    if (!dir || !*dir) return std::nullopt;
    return core::path_from_utf8(dir);
}

// The image is returned whether or not a folder is set; a file that cannot be written fails the
// test but does not stop it.
QImage screenshot(Window& window, std::string_view name, float scale) {
    QImage image = render(window, scale);
    if (auto folder = screenshot_folder()) {
        auto written = write_png(image, *folder / core::path_from_utf8(std::string(name) + ".png"));
        if (!written) ADD_FAILURE() << written.error().message();
    }
    return image;
}

void add_to_custom_colors(QColorDialog& dialog) {
    // The caption may hold an ampersand that marks its shortcut key, so that is removed before the
    // comparison.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text().remove('&') == "Add to Custom Colors") return button->click();
    }
    ADD_FAILURE() << "the colour dialog has no button that adds a custom colour";
}

void expect_every_glyph_present(const Window& window) {
    if (const Node* root = window.root_node()) expect_glyphs_of(*root);
}

}  // namespace gui
