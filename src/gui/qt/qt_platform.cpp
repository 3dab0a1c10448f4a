// The Qt platform: the application object and its event loop, timers, displays, the clipboard and
// the open-file and colour prompts.
#include "gui/qt_platform.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QMimeData>
#include <QScreen>
#include <QTimer>

#include <unordered_map>

#include "core/paths.h"
#include "gui/qt/qt_backend.h"
#include "gui/qt/qt_text_system.h"
#include "gui/qt/qt_window.h"

namespace gui {

namespace {

// Ties the framework to Qt's event loop: run posts the ready callback and then blocks in the loop,
// which goes on to fire the timers and deliver the dialogs' answers. The asset source given to
// set_assets is passed to each window as it is opened. Nothing here locks, so the calls belong on
// the thread that runs the loop.
class QtPlatform final : public Platform {
public:
    QtPlatform() {
        // An application that already exists is used but not owned: app_ then stays null and the
        // destructor leaves it alone.
        if (!QApplication::instance()) {
            // QApplication keeps references to argc and argv for its whole life, so they are
            // static rather than locals of the constructor.
            static int argc = 1;
            static char name[] = "orlo-launcher";
            static char* argv[] = {name, nullptr};
            app_ = std::make_unique<QApplication>(argc, argv);
        }
        // The framework decides when to quit (its window-closed hook), not Qt.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    ~QtPlatform() override {
        // The timers have no parent to delete them, and their callbacks capture this. They go
        // here, before app_ is destroyed with the members.
        for (auto& [id, timer] : timers_) delete timer;
    }

    void set_assets(const AssetSource* assets) override { assets_ = assets; }

    void run(std::function<void()> on_ready) override {
        // A zero timer fires once the loop is running, so on_ready may already call quit(); exit()
        // does nothing while no loop runs.
        QTimer::singleShot(0, [on_ready = std::move(on_ready)] { on_ready(); });
        QApplication::exec();
    }
    void quit() override { QCoreApplication::exit(0); }
    void activate(bool) override {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            w->raise();
            w->requestActivate();
        }
    }
    Clock::time_point now() const override { return Clock::now(); }

    std::uint64_t schedule(Clock::time_point deadline, std::function<void()> fn) override {
        std::uint64_t id = next_timer_++;
        auto* timer = new QTimer();
        timer->setSingleShot(true);
        // Rounded up, so the conversion never shortens the wait: 2.3 ms becomes 3, not 2. A
        // deadline already past gives a negative count, which becomes 0 and fires on the next pass
        // of the loop.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        timer->setInterval(int(std::max<std::int64_t>(0, wait.count())));
        QObject::connect(timer, &QTimer::timeout, [this, id, fn = std::move(fn)] {
            auto it = timers_.find(id);
            if (it == timers_.end()) return;
            // The timer is still emitting the signal that runs this lambda, so deleting it at once
            // would destroy the lambda and fn with it. The entry goes before fn runs, so fn can
            // cancel its own id without effect or schedule anew.
            it->second->deleteLater();
            timers_.erase(it);
            fn();
        });
        timers_[id] = timer;
        timer->start();
        return id;
    }
    // An id that has fired, was cancelled before or was never given out is not in the map and is
    // ignored.
    void cancel(std::uint64_t id) override {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second->stop();
        it->second->deleteLater();
        timers_.erase(it);
    }

    core::Result<std::unique_ptr<PlatformWindow>> open_window(const WindowOptions& options,
                                                              PlatformWindowEvents& events) override {
        if (!QGuiApplication::primaryScreen()) return core::fail("no display to open a window on");
        return std::unique_ptr<PlatformWindow>(std::make_unique<qt::QtWindow>(options, events, assets_));
    }

    std::optional<Bounds> primary_display() const override {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return std::nullopt;
        // The whole screen, including what panels and docks take up, in Qt's device-independent
        // pixels.
        QRect g = screen->geometry();
        return Bounds{{float(g.x()), float(g.y())}, {float(g.width()), float(g.height())}};
    }

    std::unique_ptr<PlatformTextSystem> create_text_system() override { return qt::make_text_system(); }

    void write_to_clipboard(const std::string& text) override {
        QGuiApplication::clipboard()->setText(qt::to_qstring(text));
    }
    std::optional<std::string> read_from_clipboard() override {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // Nothing is returned when the clipboard holds no text, an image for instance, which
        // differs from an empty string.
        if (!data || !data->hasText()) return std::nullopt;
        return qt::from_qstring(data->text());
    }

    void prompt_for_paths(const PathPromptOptions& options, core::Sender<PathPromptAnswer> answer) override {
        auto* dialog = new QFileDialog(nullptr, qt::to_qstring(options.prompt));
        if (!dialog) {
            answer.send(std::unexpected(core::Error("Could not open the file picker")));
            return;
        }
        // The dialog has no parent and outlives this call, so it deletes itself once closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (options.directories && !options.files) dialog->setFileMode(QFileDialog::Directory);
        else dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        // The sender lives as long as the dialog's connections: a dialog that goes away without an
        // answer drops it, and the receiver sees Disconnected.
        auto sender = std::make_shared<std::optional<core::Sender<PathPromptAnswer>>>(std::move(answer));
        // Both handlers share the one sender, and whichever runs first empties it, so at most one
        // answer is sent.
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [sender](const QStringList& files) {
            if (!*sender) return;
            std::vector<std::filesystem::path> paths;
            for (const QString& f : files) paths.push_back(core::path_from_utf8(qt::from_qstring(f)));
            (*sender)->send(std::optional(std::move(paths)));
            sender->reset();
        });
        // Cancelling is an answer of its own: an empty optional, neither a list of paths nor an
        // error.
        QObject::connect(dialog, &QFileDialog::rejected, dialog, [sender] {
            if (!*sender) return;
            (*sender)->send(std::optional<std::vector<std::filesystem::path>>());
            sender->reset();
        });
        // Returns at once; the answer comes later through the signals above.
        dialog->open();
    }

    void prompt_for_color(const ColorPromptOptions& options, core::Sender<ColorPromptAnswer> answer) override {
        // Never exec() or getColor(): a nested event loop would run the framework's updates and
        // frames from inside the handler that asked. Qt's own dialog looks the same everywhere.
        auto* dialog = new QColorDialog(options.initial ? qt::to_qcolor(*options.initial) : QColor(Qt::white));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(qt::to_qstring(options.prompt));
        dialog->setOption(QColorDialog::DontUseNativeDialog, true);
        dialog->setOption(QColorDialog::ShowAlphaChannel, options.alpha);
        auto sender = std::make_shared<std::optional<core::Sender<ColorPromptAnswer>>>(std::move(answer));
        QObject::connect(dialog, &QColorDialog::colorSelected, dialog, [sender](const QColor& color) {
            if (!*sender) return;
            if (color.isValid()) (*sender)->send(std::optional(qt::from_qcolor(color)));
            else (*sender)->send(std::unexpected(core::Error("The colour picker gave no colour")));
            sender->reset();
        });
        // As with the paths, cancelling sends an empty optional, while a colour Qt calls invalid
        // is sent as an error.
        QObject::connect(dialog, &QColorDialog::rejected, dialog, [sender] {
            if (!*sender) return;
            (*sender)->send(std::optional<Hsla>());
            sender->reset();
        });
        dialog->open();
    }

private:
    // Declared first and so destroyed last of the members; null when the application existed
    // already.
    std::unique_ptr<QApplication> app_;
    const AssetSource* assets_ = nullptr;
    // Owns its timers through raw pointers: firing, cancel and the destructor each delete a timer
    // and are the places that must.
    std::unordered_map<std::uint64_t, QTimer*> timers_;
    std::uint64_t next_timer_ = 1;
};

}  // namespace

std::unique_ptr<Platform> make_qt_platform() { return std::make_unique<QtPlatform>(); }

}  // namespace gui
