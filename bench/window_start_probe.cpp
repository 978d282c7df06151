#include "window_start_probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QObject>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "app/deferred_credential_store.h"
#include "app/remarkable_planner_app.h"
#include "platform/keychain_credential_store.h"

namespace orvela::bench {

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

namespace {

constexpr int GIVE_UP_MS = 20000;
constexpr std::string_view FIGURES_MARK = "window-start-figures:";
constexpr double WindowStartFigures::*FIGURE_FIELDS[] = {
    &WindowStartFigures::main_entered, &WindowStartFigures::toolkit_ready,
    &WindowStartFigures::window_built, &WindowStartFigures::first_paint,
    &WindowStartFigures::first_frame,  &WindowStartFigures::cpu_at_first_frame,
    &WindowStartFigures::loading_line, &WindowStartFigures::ready_line,
    &WindowStartFigures::longest_stall};
// The stall watch ticks this often; a longer gap between ticks is time the thread was held.
constexpr int TICK_MS = 2;
// How long the probe keeps watching after the ready line, so a late stall is still seen.
constexpr int AFTER_READY_MS = 300;

// Processor time of all the process's threads so far: the start's cost without the waits
// for a busy machine.
double cpu_seconds() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

double seconds_since(std::int64_t origin) {
    return static_cast<double>(monotonic_ns() - origin) / 1e9;
}

// Notes the first paint of any widget of the main window, and when that paint has been
// delivered: a zero timer runs once the paint and the flush that follows it are done.
class FirstFrameWatch final : public QObject {
  public:
    FirstFrameWatch(QWidget* window, std::int64_t origin, WindowStartFigures& figures)
        : _window(window), _origin(origin), _figures(figures) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == _window) {
            _seen = true;
            _figures.first_paint = seconds_since(_origin);
            QTimer::singleShot(0, this, [this] {
                _figures.first_frame = seconds_since(_origin);
                _figures.cpu_at_first_frame = cpu_seconds();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QWidget* _window;
    std::int64_t _origin;
    WindowStartFigures& _figures;
    bool _seen = false;
};

}  // namespace

std::string format_figures(const WindowStartFigures& f) {
    // The fields in a fixed order; the figures are only read back by the same program.
    std::ostringstream out;
    out << FIGURES_MARK;
    for (const auto field : FIGURE_FIELDS)
        out << ' ' << f.*field;
    return out.str();
}

std::optional<WindowStartFigures> parse_figures(const std::string& output) {
    // The window writes lines of its own to standard output; the figures are on the marked one.
    const auto mark = output.rfind(FIGURES_MARK);
    if (mark == std::string::npos)
        return std::nullopt;
    std::istringstream in(output.substr(mark + FIGURES_MARK.size()));
    WindowStartFigures f;
    for (const auto field : FIGURE_FIELDS)
        in >> f.*field;
    if (!in)
        return std::nullopt;
    return f;
}

int run_window_start_probe(int argc, char** argv, const ProbeSettings& settings) {
    WindowStartFigures figures;
    const std::int64_t origin = settings.spawned_at_ns;
    figures.main_entered = seconds_since(origin);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvela"));
    figures.toolkit_ready = seconds_since(origin);
    QMainWindow root;
    FirstFrameWatch frame_watch(&root, origin, figures);
    application.installEventFilter(&frame_watch);

    app::AppOptions options;
    options.config_file = settings.config_file;
    options.program_folder = settings.program_folder;
    // As the program does: the platform's store, made off the window thread.
    options.credentials = std::make_shared<app::DeferredCredentialStore>(
        [] { return platform::make_platform_credential_store(); });
    app::RemarkablePlannerApp window(&root, std::move(options));
    figures.window_built = seconds_since(origin);
    root.show();

    // The stall watch: a fast timer whose longest gap after the first frame is the longest time
    // the window thread was held.
    QElapsedTimer since_tick;
    since_tick.start();
    QTimer stall_watch;
    stall_watch.setTimerType(Qt::PreciseTimer);
    const auto note_gap = [&] {
        const double gap = static_cast<double>(since_tick.nsecsElapsed()) / 1e9;
        since_tick.restart();
        if (figures.first_frame > 0)
            figures.longest_stall = std::max(figures.longest_stall, gap);
    };
    QObject::connect(&stall_watch, &QTimer::timeout, note_gap);
    stall_watch.start(TICK_MS);

    int status = 0;
    bool finishing = false;
    QObject::connect(window.log_text, &QPlainTextEdit::textChanged, [&] {
        const QString text = window.log_text->toPlainText();
        if (figures.loading_line == 0 && text.contains(QStringLiteral("Loading dependencies...")))
            figures.loading_line = seconds_since(origin);
        const bool ready = text.contains(QStringLiteral("✓ Ready!"));
        const bool failed = text.contains(QStringLiteral("Initialization error"));
        if (figures.ready_line == 0 && (ready || failed)) {
            figures.ready_line = seconds_since(origin);
            status = failed ? 1 : 0;
        }
        if ((ready || failed) && !finishing) {
            finishing = true;
            // A hold that ends just now is noted here: the watch's own tick may come after.
            QTimer::singleShot(AFTER_READY_MS, &application, [&] {
                note_gap();
                QApplication::quit();
            });
        }
    });
    QTimer::singleShot(GIVE_UP_MS, &application, [&] {
        status = 2;
        QApplication::quit();
    });

    application.exec();
    std::printf("\n%s\n", format_figures(figures).c_str());
    std::fflush(stdout);
    // The figures are out; the window's teardown is not part of what is measured.
    ::_exit(status);
}

}  // namespace orvela::bench
