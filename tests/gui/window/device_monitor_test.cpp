// The device monitor, auto-sync and the status line, against a tablet on loopback that the
// tests plug in and pull out. The monitor's delayed calls (its ticks, the auto-sync start) are
// run by hand on a clock that the tests move, so nothing here waits for time to pass.
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/desktop/device_monitor.h"
#include "gui_test_main.h"
#include "held_credential_store.h"
#include "support/feed_server.h"
#include "support/loopback_tablet.h"
#include "window_fixture.h"

using orvela::ConfigValue;
using orvela::ManualClock;
using orvela::testing::FeedServer;
using orvela::testing::HeldCredentialStore;
using orvela::testing::LoopbackTablet;
using orvela::testing::WindowFixture;
using std::chrono::milliseconds;

namespace {

const QString CONNECTED = QStringLiteral("SUCCESS: \u2713 reMarkable connected via USB");
const QString STARTING = QStringLiteral("INFO: Starting auto-sync in 5 seconds...");
const QString TRIGGERED = QStringLiteral("INFO: Auto-sync triggered...");
const QString WAITS = QStringLiteral("INFO: Auto-sync waits for the run in progress");
const QString DISCONNECTED = QStringLiteral("INFO: Device disconnected");
// What Generate & Sync writes on the window thread when the auto-sync calls it.
const QString SAVED_ONE = QStringLiteral("INFO: Saved 1 calendar(s)");
const QString SYNC_STARTS = QStringLiteral("INFO: Starting sync process...");
const QStringList STARTED{TRIGGERED, SAVED_ONE, SYNC_STARTS};

// Delayed calls held until the test moves time on: each runs when the time reaches it, with
// the clock moved to that moment.
class ManualScheduler {
  public:
    explicit ManualScheduler(std::shared_ptr<ManualClock> clock) : _clock(std::move(clock)) {}

    orvela::app::Scheduler function() {
        return [this](milliseconds delay, std::function<void()> call) {
            _calls.push_back({_now + delay, _order++, std::move(call)});
        };
    }

    // Runs the calls due within `by`, earliest first (calls they make included); `after_each`
    // runs after every call.
    void advance(milliseconds by, const std::function<void()>& after_each) {
        const milliseconds until = _now + by;
        for (int guard = 0; guard < 10000; ++guard) {
            const auto next =
                std::min_element(_calls.begin(), _calls.end(), [](const Call& a, const Call& b) {
                    return a.due != b.due ? a.due < b.due : a.order < b.order;
                });
            if (next == _calls.end() || next->due > until)
                break;
            const Call call = *next;
            _calls.erase(next);
            _clock->advance(call.due - _now);
            _now = call.due;
            call.call();
            after_each();
        }
        _clock->advance(until - _now);
        _now = until;
    }

  private:
    struct Call {
        milliseconds due;
        long order;
        std::function<void()> call;
    };
    std::shared_ptr<ManualClock> _clock;
    milliseconds _now{0};
    long _order = 0;
    std::vector<Call> _calls;
};

ConfigValue settings(bool auto_sync, const std::vector<std::string>& urls) {
    ConfigValue calendars = ConfigValue::array();
    for (const std::string& url : urls)
        calendars.push_back({{"url", url}, {"color", "#2196F3"}, {"name", "Work"}});
    return {{"calendars", calendars},
            {"auto_sync_on_connect", auto_sync},
            {"default_year", 2026},
            {"timezone", "Europe/Berlin"}};
}

// A window whose tablet is `tablet` and whose monitor runs on a manual scheduler.
class MonitorRig {
  public:
    explicit MonitorRig(LoopbackTablet& tablet) : tablet(tablet) {
        window.tablet_endpoint = tablet.endpoint();
        window.schedule = scheduler.function();
    }

    void open(const ConfigValue& stored, bool wait_for_start = true) {
        window.write_settings(stored);
        window.open(wait_for_start);
        if (wait_for_start)
            settle();
    }
    orvela::app::RemarkablePlannerApp& app() { return window.app(); }

    // Waits (bounded) until every probe made so far has been answered on the window thread.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!window.app().device_probe_pending(), 20000); }
    // Moves time on by `by`, running the monitor's ticks and delayed starts that fall due.
    void advance(milliseconds by) {
        scheduler.advance(by, [this] { settle(); });
    }
    // The log's lines from `first` on.
    QStringList lines_from(qsizetype first) const { return window.log_lines().mid(first); }
    // The lines from `first` up to the start of a Sync run, once that run has ended (bounded):
    // what the run itself logs depends on the loopback tablet, not on the monitor.
    QStringList lines_through_sync_start(qsizetype first) {
        if (!QTest::qWaitFor([this] { return window.app().generate_button->isEnabled(); }, 60000))
            return {QStringLiteral("(the Sync run did not end within 60 s)")};
        QStringList lines = lines_from(first);
        const qsizetype start = lines.indexOf(SYNC_STARTS);
        return start < 0 ? lines : lines.mid(0, start + 1);
    }
    qsizetype line_count() const { return window.log_lines().size(); }
    QString status() { return window.app().status_label->text(); }
    bool status_has_color(const char* color) {
        return window.app().status_label->styleSheet().contains(QLatin1String(color),
                                                                Qt::CaseInsensitive);
    }

    LoopbackTablet& tablet;
    WindowFixture window;
    ManualScheduler scheduler{window.clock};
};

double seconds_now(const ManualClock& clock) {
    return orvela::desktop::wall_seconds(clock);
}

}  // namespace

class DeviceMonitorTest : public QObject {
    Q_OBJECT

  private slots:
    // Each row plugs the tablet in after the start and follows the monitor for the next 9 s.
    void connect_branches_data() {
        QTest::addColumn<bool>("auto_sync");
        QTest::addColumn<bool>("calendars");
        QTest::addColumn<double>("seconds_since_sync");  // negative: never synced
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("starts");
        QTest::newRow("auto-sync off") << false << true << -1.0 << QStringList{CONNECTED} << false;
        QTest::newRow("auto-sync on")
            << true << true << -1.0 << QStringList{CONNECTED, STARTING} << true;
        QTest::newRow("no calendars")
            << true << false << -1.0
            << QStringList{CONNECTED,
                           "WARNING: \u26A0 No calendars configured - skipping auto-sync"}
            << false;
        QTest::newRow("30 s after a sync")
            << true << true << 30.0
            << QStringList{CONNECTED, "INFO: Device reconnected after sync - skipping auto-sync"}
            << false;
        QTest::newRow("45 s after a sync")
            << true << true << 45.0 << QStringList{CONNECTED, STARTING} << true;
    }
    void connect_branches() {
        QFETCH(bool, auto_sync);
        QFETCH(bool, calendars);
        QFETCH(double, seconds_since_sync);
        QFETCH(QStringList, lines);
        QFETCH(bool, starts);
        LoopbackTablet tablet;
        MonitorRig rig(tablet);
        std::vector<std::string> urls;
        if (calendars)
            urls.push_back("http://127.0.0.1:9/work.ics");
        rig.open(settings(auto_sync, urls));
        auto& app = rig.app();
        QCOMPARE(rig.status(), QStringLiteral("Device Not Connected"));
        QVERIFY(!app.device_connected);

        // Absent: the ticks probe every 3 s and say nothing.
        qsizetype first = rig.line_count();
        rig.advance(milliseconds(6000));
        QCOMPARE(rig.lines_from(first), QStringList());

        tablet.plug();
        // The sync "ends" while the probe that will see the tablet is 3 s away.
        if (seconds_since_sync >= 0)
            app.last_sync_completed = seconds_now(*rig.window.clock) + 3 - seconds_since_sync;
        rig.advance(milliseconds(2999));
        QCOMPARE(rig.lines_from(first), QStringList());
        rig.advance(milliseconds(1));
        QCOMPARE(rig.lines_from(first), lines);
        QCOMPARE(rig.status(), QStringLiteral("Device Connected"));
        QVERIFY(rig.status_has_color("#4caf50"));
        QVERIFY(app.device_connected);

        // The auto-sync starts 5 s after the tablet was seen, not earlier; the ticks between
        // see the tablet still there and say nothing.
        first = rig.line_count();
        rig.advance(orvela::desktop::AUTO_SYNC_DELAY - milliseconds(1));
        QCOMPARE(rig.lines_from(first), QStringList());
        rig.advance(milliseconds(1));
        QCOMPARE(rig.lines_through_sync_start(first), starts ? STARTED : QStringList());
        first = rig.line_count();
        rig.advance(milliseconds(10000));
        QCOMPARE(rig.lines_from(first), QStringList());
    }

    void disconnect_before_the_delay_starts_nothing() {
        LoopbackTablet tablet;
        MonitorRig rig(tablet);
        rig.open(settings(true, {"http://127.0.0.1:9/work.ics"}));
        auto& app = rig.app();
        tablet.plug();
        qsizetype first = rig.line_count();
        rig.advance(milliseconds(3000));
        QCOMPARE(rig.lines_from(first), (QStringList{CONNECTED, STARTING}));

        tablet.unplug();
        rig.advance(milliseconds(3000));
        // The status line, the log and (through its default look) the tray.
        QCOMPARE(rig.lines_from(first), (QStringList{CONNECTED, STARTING, DISCONNECTED}));
        QCOMPARE(rig.status(), QStringLiteral("Device Not Connected"));
        QVERIFY(rig.status_has_color("#888888"));
        QVERIFY(!app.device_connected);
        rig.advance(milliseconds(10000));
        QCOMPARE(rig.lines_from(first), (QStringList{CONNECTED, STARTING, DISCONNECTED}));

        // Back again: a new auto-sync, which starts.
        tablet.plug();
        first = rig.line_count();
        rig.advance(milliseconds(3000 + 5000));
        QCOMPARE(rig.lines_through_sync_start(first), (QStringList{CONNECTED, STARTING} + STARTED));
    }

    // The status line by the table's rows; the stored password wins over the web interface.
    void status_line_table_data() {
        QTest::addColumn<bool>("web_interface");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("status");
        QTest::newRow("password and web interface") << true << "secret"
                                                    << "Device Connected (Developer Mode)";
        QTest::newRow("password, SSH only") << false << "secret"
                                            << "Device Connected (Developer Mode)";
        QTest::newRow("web interface") << true << ""
                                       << "Device Connected (USB Web Interface)";
        QTest::newRow("SSH only") << false << ""
                                  << "Device Connected";
    }
    void status_line_table() {
        QFETCH(bool, web_interface);
        QFETCH(QString, password);
        QFETCH(QString, status);
        LoopbackTablet tablet(web_interface);
        MonitorRig rig(tablet);
        if (!password.isEmpty())
            rig.window.credentials->write("ssh_password", password.toStdString());
        rig.open(settings(false, {}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.app().password_entry->text(), password, 20000);
        tablet.plug();
        rig.advance(milliseconds(3000));
        QCOMPARE(rig.status(), status);
        QVERIFY(rig.status_has_color("#4caf50"));
        // The full check of the start says the same.
        QVERIFY(rig.app()._check_device_status(false));
        rig.settle();
        QCOMPARE(rig.status(), status);
        tablet.unplug();
        rig.advance(milliseconds(3000));
        QCOMPARE(rig.status(), QStringLiteral("Device Not Connected"));
        QVERIFY(rig.status_has_color("#888888"));
    }

    // A keyring that answers late: the status line is first chosen without the password and
    // gets the password's row once the stored password is known.
    void status_line_follows_a_late_stored_password() {
        LoopbackTablet tablet(true);
        MonitorRig rig(tablet);
        auto store = std::make_shared<HeldCredentialStore>("secret");
        rig.window.credentials = store;
        // Let go on every way out, so that a failure does not wait for the store's bound.
        const std::unique_ptr<HeldCredentialStore, void (*)(HeldCredentialStore*)> release_at_end(
            store.get(), [](HeldCredentialStore* held) { held->release(); });
        tablet.plug();
        rig.open(settings(false, {}), false);
        QTRY_VERIFY_WITH_TIMEOUT(rig.window.log_lines().contains("SUCCESS: \u2713 Ready!"), 30000);
        rig.settle();
        QCOMPARE(rig.status(), QStringLiteral("Device Connected (USB Web Interface)"));
        store->release();
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(), QStringLiteral("Device Connected (Developer Mode)"),
                                  20000);
    }

    // A tablet attached at start counts as newly connected: announced before "Ready", and
    // synced 5 s later.
    void tablet_attached_at_start() {
        LoopbackTablet tablet;
        MonitorRig rig(tablet);
        tablet.plug();
        rig.open(settings(true, {"http://127.0.0.1:9/work.ics"}));
        // The tray's warning (the test's resources hold no tray images) comes before the monitor.
        const QString base = QString::fromStdString(rig.window.resource_base().string());
        QCOMPARE(rig.window.log_lines(),
                 (QStringList{"INFO: Application started", "INFO: Loading dependencies...",
                              "WARNING: \u26A0 Menu icons not found in " + base + " or " + base +
                                  "/icon, tray icon disabled",
                              CONNECTED, STARTING, "SUCCESS: \u2713 Ready!"}));
        QCOMPARE(rig.status(), QStringLiteral("Device Connected"));
        QVERIFY(rig.app().device_connected);
        const qsizetype first = rig.line_count();
        rig.advance(orvela::desktop::AUTO_SYNC_DELAY);
        QCOMPARE(rig.lines_through_sync_start(first), STARTED);
    }

    // The tick hands the probe to a worker and returns; a tick while that probe is out does
    // not probe again; the start's full check does not wait either.
    void probes_leave_the_window_thread_free() {
        LoopbackTablet tablet(true);
        MonitorRig rig(tablet);
        rig.open(settings(false, {}));
        auto& app = rig.app();
        tablet.plug();
        rig.window.clock->advance(std::chrono::seconds(3));
        const qsizetype first = rig.line_count();
        app._usb_monitor_loop();
        // Nothing is applied before the window thread is back in its event loop.
        QVERIFY(app.device_probe_pending());
        QVERIFY(!app.device_connected);
        const double probed_at = app.last_connection_check;
        QCOMPARE(probed_at, seconds_now(*rig.window.clock));
        rig.window.clock->advance(std::chrono::seconds(3));
        app._usb_monitor_loop();
        QCOMPARE(app.last_connection_check, probed_at);
        rig.settle();
        QCOMPARE(rig.lines_from(first), QStringList{CONNECTED});
        QVERIFY(app.device_connected);
        QCOMPARE(tablet.web_requests(), 1);

        tablet.unplug();
        QVERIFY(app._check_device_status(false));
        QCOMPARE(rig.status(), QStringLiteral("Device Connected (USB Web Interface)"));
        rig.settle();
        QCOMPARE(rig.status(), QStringLiteral("Device Not Connected"));
    }

    void auto_sync_box_twice() {
        LoopbackTablet tablet;
        MonitorRig rig(tablet);
        rig.open(settings(true, {"http://127.0.0.1:9/work.ics"}));
        auto& app = rig.app();
        QVERIFY(app.auto_sync_var->isChecked());
        const qsizetype first = rig.line_count();
        app.auto_sync_var->click();
        QCOMPARE(rig.lines_from(first), QStringList{"INFO: Auto-sync disabled"});
        QCOMPARE(rig.window.settings().at("auto_sync_on_connect"), false);
        QVERIFY(!app.auto_sync_enabled);

        // Switched off, the monitor announces the tablet and starts nothing.
        tablet.plug();
        rig.advance(milliseconds(3000 + 5000));
        QCOMPARE(rig.lines_from(first), (QStringList{"INFO: Auto-sync disabled", CONNECTED}));

        app.auto_sync_var->click();
        QCOMPARE(rig.lines_from(first),
                 (QStringList{"INFO: Auto-sync disabled", CONNECTED, "INFO: Auto-sync enabled"}));
        QCOMPARE(rig.window.settings().at("auto_sync_on_connect"), true);
        QVERIFY(app.auto_sync_enabled);
    }

    // An auto-sync that comes while a Generate run goes: one line, then it starts at the run's
    // end if the tablet is still there, else it is dropped.
    void auto_sync_during_a_run_data() {
        QTest::addColumn<bool>("attached_at_end");
        QTest::newRow("still attached") << true;
        QTest::newRow("pulled out during the run") << false;
    }
    void auto_sync_during_a_run() {
        QFETCH(bool, attached_at_end);
        // With a web interface, a Sync run that the auto-sync starts has a quick route.
        LoopbackTablet tablet(true);
        MonitorRig rig(tablet);
        // Declared after the window, so it goes first and lets a held run end at once.
        FeedServer server({}, "/held.ics",
                          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvela tests//EN\r\n"
                          "END:VCALENDAR\r\n");
        ConfigValue stored = settings(true, {server.url("/held.ics")});
        stored["sync_folder"] = (rig.window.home() / "planners").string();
        rig.open(stored);
        auto& app = rig.app();
        app.generate_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(server.held_requested(), 30000);

        // The run's own lines come in between; these are the monitor's.
        const auto monitor_lines = [&rig](qsizetype first) {
            const QStringList watched{CONNECTED,    STARTING,  WAITS,
                                      DISCONNECTED, TRIGGERED, SAVED_ONE};
            QStringList seen;
            for (const QString& line : rig.lines_from(first)) {
                if (watched.contains(line))
                    seen << line;
            }
            return seen;
        };
        tablet.plug();
        const qsizetype first = rig.line_count();
        rig.advance(milliseconds(3000 + 5000));
        QStringList expected{CONNECTED, STARTING, WAITS};
        QCOMPARE(monitor_lines(first), expected);
        // A second trigger while one waits adds nothing.
        app._trigger_auto_sync();
        QCOMPARE(monitor_lines(first), expected);
        if (!attached_at_end) {
            tablet.unplug();
            rig.advance(milliseconds(3000));
            expected << DISCONNECTED;
        }
        QCOMPARE(monitor_lines(first), expected);

        server.release();
        QTRY_VERIFY_WITH_TIMEOUT(app.generate_button->isEnabled(), 60000);
        // Every run's end calls this; more calls than one change nothing.
        app._on_run_ended();
        app._on_run_ended();
        if (attached_at_end)
            expected << TRIGGERED << SAVED_ONE;
        QCOMPARE(monitor_lines(first), expected);
    }
};

ORVELA_GUI_TEST_MAIN(DeviceMonitorTest)
#include "device_monitor_test.moc"
