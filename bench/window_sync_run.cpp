// The window during Sync runs against the fake tablet, run inside it only:
//   scripts/fake-tablet -- build/bench/window_sync_run [--runs N] [--events N]
// Starts the window with the tablet unplugged (its addresses taken off the loopback device),
// plugs it in and times the auto-sync: from the tablet coming up to the upload's first bytes
// and to the end of the run. Then presses "Generate & Sync" N more times. Throughout, a fast
// timer on the window thread notes the longest time the thread answered nothing.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/remarkable_planner_app.h"
#include "core/config/credential_store.h"

namespace {

// The tick is also the floor of what can be measured: an idle window thread still shows gaps of
// about 2 ms, not zero.
constexpr int TICK_MS = 2;
// One limit for the whole process: start, auto-sync and the extra runs share these two minutes, so
// a large `--runs` can use them up.
constexpr int GIVE_UP_MS = 120000;

// Taking the first address away would take its neighbour with it: the second goes first.
bool tablet_link(bool up) {
    const char* verb = up ? "add" : "del";
    // Both addresses share one /24, so the one added first becomes the primary and the other its
    // secondary. Adding .1 first is what makes the removal order below work.
    const auto addresses = up ? std::vector<const char*>{"10.11.99.1/24", "10.11.99.2/24"}
                              : std::vector<const char*>{"10.11.99.2/24", "10.11.99.1/24"};
    for (const char* address : addresses) {
        const std::string command = std::string("ip addr ") + verb + " " + address + " dev lo";
        if (std::system(command.c_str()) != 0)
            return false;
    }
    return true;
}

// A work calendar: `count` one-hour events spread over the year's working days.
void write_calendar(const std::filesystem::path& path, int count) {
    std::ofstream out(path);
    out << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvela//Bench//EN\r\n";
    for (int i = 0; i < count; ++i) {
        // Days stay within 1 to 28, so each date exists in its month. The hour moves on after
        // every 360 events and wraps after 18 o'clock would be reached: i = 400 gives day_of_year
        // 40, so month 2, day 13, hour 9.
        const int day_of_year = i % 360;
        const int month = day_of_year / 30 + 1;
        const int day = day_of_year % 28 + 1;
        const int hour = 8 + (i / 360) % 10;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026%02d%02dT%02d0000", month, day, hour);
        char end[32];
        std::snprintf(end, sizeof end, "2026%02d%02dT%02d4500", month, day, hour);
        out << "BEGIN:VEVENT\r\nUID:bench-" << i << "@orvela.test\r\nDTSTAMP:20260101T000000Z\r\n"
            << "DTSTART;TZID=Europe/Berlin:" << stamp << "\r\nDTEND;TZID=Europe/Berlin:" << end
            << "\r\nSUMMARY:Meeting " << i << "\r\nEND:VEVENT\r\n";
    }
    out << "END:VCALENDAR\r\n";
}

// Takes a copy, so sorting leaves the caller's run order alone. With an even count it returns the
// upper of the two middle values: index 2 of 4.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const char* inside = std::getenv("ORVELA_FAKE_TABLET");
    // Checked before anything else, because the steps below change the addresses of the loopback
    // device.
    if (!inside || std::string(inside) != "1") {
        std::fprintf(stderr,
                     "run this inside scripts/fake-tablet; it never talks to a real tablet\n");
        return 2;
    }
    int runs = 3;
    int events = 2000;
    // A flag counts only when a value follows it, hence `i + 1 < argc`. Text that is no number
    // becomes 0, and `--runs 0` leaves just the auto-sync.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--runs")
            runs = std::max(0, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--events")
            events = std::max(0, std::atoi(argv[++i]));
    }
    // Qt picks its platform when the application object is made, so this has to come first. A
    // value set by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QTemporaryDir home;
    const std::filesystem::path base = home.path().toStdString();
    ::setenv("HOME", base.c_str(), 1);
    write_calendar(base / "work.ics", events);
    std::filesystem::create_directories(base / ".orvela");
    {
        std::ofstream config(base / ".orvela" / "config.json");
        // `auto_sync_on_connect` is what makes the first run begin without a call to `start_run`.
        config << "{\"calendars\": [{\"url\": \"file://" << (base / "work.ics").string()
               << "\", \"color\": \"#2196F3\", \"name\": \"Work\"}], \"timezone\": "
               << "\"Europe/Berlin\", \"default_year\": 2026, \"sync_folder\": \""
               << (base / "Planners").string() << "\", \"auto_sync_on_connect\": true}";
    }
    if (!tablet_link(false)) {
        std::fprintf(stderr, "could not take the tablet's addresses away\n");
        return 1;
    }

    QApplication application(argc, argv);
    QMainWindow root;
    orvela::app::AppOptions options;
    options.config_file = base / ".orvela" / "config.json";
    // `applicationDirPath` needs the application object to exist already.
    options.program_folder = QCoreApplication::applicationDirPath().toStdString() + "/../src/app";
    options.credentials = std::make_shared<orvela::InMemoryCredentialStore>();
    // Must happen before `options` is moved into the window below.
    if (const char* password = std::getenv("ORVELA_FAKE_TABLET_PASSWORD"))
        options.credentials->write("ssh_password", password);
    orvela::app::RemarkablePlannerApp window(&root, std::move(options));
    root.show();

    // The longest gap between two ticks of a fast timer: time the window thread was held.
    QElapsedTimer since_tick;
    since_tick.start();
    double longest_stall = 0;
    QTimer stall_watch;
    stall_watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stall_watch, &QTimer::timeout, [&] {
        longest_stall = std::max(longest_stall, since_tick.nsecsElapsed() / 1e9);
        since_tick.restart();
    });
    stall_watch.start(TICK_MS);

    QElapsedTimer clock;
    clock.start();
    // Negative means "not happened yet"; `plugged_at` also tells the watch below which stage it is
    // in.
    double plugged_at = -1;
    double upload_at = -1;
    double run_started = 0;
    int synced_seen = 0;
    std::vector<double> run_seconds;
    std::vector<double> run_stalls;
    int status = 0;

    const auto count_lines = [&](const QString& needle) {
        return window.log_text->toPlainText().count(needle);
    };
    // Both resets come before the call, so time the call itself holds the window thread counts
    // towards the run.
    const auto start_run = [&] {
        run_started = clock.nsecsElapsed() / 1e9;
        longest_stall = 0;
        window._generate_and_sync();
    };

    QTimer watch;
    // Polls the window's log and widgets every 10 ms, which is also how finely run times are
    // resolved. The stages are: wait for the ready line, plug in, then wait for each run's success
    // line.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e9;
        if (plugged_at < 0) {
            if (count_lines(QStringLiteral("✓ Ready!")) == 0)
                return;
            tablet_link(true);
            plugged_at = now;
            // Drops the stalls seen while the window was starting, so they don't count towards the
            // auto-sync.
            longest_stall = 0;
            run_started = now;
            return;
        }
        // Set once, during the auto-sync; later uploads leave it alone.
        if (upload_at < 0 && window.run_step_label &&
            window.run_step_label->text().startsWith(QStringLiteral("Uploading")))
            upload_at = now;
        // Looked for before success, so a log holding both ends as a failure.
        if (count_lines(QStringLiteral("✗")) > 0 || count_lines(QStringLiteral("❌")) > 0) {
            std::fprintf(stderr, "a run failed:\n%s\n",
                         window.log_text->toPlainText().toUtf8().constData());
            status = 1;
            QApplication::quit();
            return;
        }
        const int synced = count_lines(QStringLiteral("✓ Successfully synced to device!"));
        // A success line alone isn't enough: until the button is enabled again `synced_seen` stays
        // as it was, and the next poll tries again.
        if (synced == synced_seen || !window.generate_button->isEnabled())
            return;
        synced_seen = synced;
        run_seconds.push_back(now - run_started);
        run_stalls.push_back(longest_stall);
        if (synced_seen == 1) {
            std::printf(
                "auto-sync: tablet up -> upload start %.2f s, -> run end %.2f s, longest "
                "window-thread stall %.1f ms\n",
                upload_at - plugged_at, now - plugged_at, longest_stall * 1000);
        } else {
            std::printf("run %d: %.2f s, longest window-thread stall %.1f ms\n", synced_seen - 1,
                        now - run_started, longest_stall * 1000);
        }
        std::fflush(stdout);
        // The auto-sync is counted too: with runs = 3, new runs start at counts 1, 2 and 3, and
        // count 4 quits.
        if (synced_seen <= runs)
            start_run();
        else
            QApplication::quit();
    });
    watch.start(10);
    QTimer::singleShot(GIVE_UP_MS, &application, [&] {
        std::fprintf(stderr, "gave up after %d s\n", GIVE_UP_MS / 1000);
        status = 2;
        QApplication::quit();
    });
    application.exec();
    // Both vectors grow together, so one emptiness check covers every `min_element` and
    // `max_element` dereferenced here.
    if (status == 0 && !run_stalls.empty()) {
        std::printf(
            "%zu runs: time min/median/max %.2f/%.2f/%.2f s; longest stall "
            "min/median/max %.1f/%.1f/%.1f ms\n",
            run_seconds.size(), *std::min_element(run_seconds.begin(), run_seconds.end()),
            median(run_seconds), *std::max_element(run_seconds.begin(), run_seconds.end()),
            *std::min_element(run_stalls.begin(), run_stalls.end()) * 1000,
            median(run_stalls) * 1000,
            *std::max_element(run_stalls.begin(), run_stalls.end()) * 1000);
    }
    // `_exit` doesn't flush stdio buffers, so without this, output sent to a pipe or file could be
    // lost.
    std::fflush(stdout);
    ::_exit(status);
}
