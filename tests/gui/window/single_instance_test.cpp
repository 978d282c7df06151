// One window per settings folder and one run at a time: a second start of the program shows
// the running window and ends, a window killed without a chance to clean up is followed by a
// new one, orvela-cli sync is refused while the window's run goes; the hidden start and the
// Start at login box.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/desktop/autostart_entry.h"
#include "core/desktop/single_instance_rule.h"
#include "gui_test_main.h"
#include "support/feed_server.h"
#include "support/temp_home.h"
#include "window_fixture.h"

using orvela::ConfigValue;
using orvela::testing::FeedServer;
using orvela::testing::WindowFixture;

namespace {

// Every wait for a child is bounded by this many rounds of 100 ms.
constexpr int WAIT_ROUNDS = 600;

// Whether children can be put in a network namespace of their own, where neither the tablet's
// address nor any other is reachable.
bool isolated_children_possible() {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("true")});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

// A program of the build run in its own network namespace with `home` as HOME; killed when
// the test leaves it behind.
class Child {
  public:
    Child(const QString& program, const QStringList& arguments, const std::filesystem::path& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QString::fromStdString((home / ".config").string()));
        // No session bus: the credential store gives up at once.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent"));
        _process.setProcessEnvironment(environment);
        _process.start(
            QStringLiteral("unshare"),
            QStringList{QStringLiteral("-n"), QStringLiteral("--"), program} + arguments);
    }
    ~Child() {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(10000);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Whether standard output has shown `text` (waits for it, a minute at most).
    bool wait_for_output(const QString& text) {
        for (int round = 0; round < WAIT_ROUNDS && !out().contains(text); ++round) {
            if (_process.state() == QProcess::NotRunning)
                break;
            _process.waitForReadyRead(100);
        }
        return out().contains(text);
    }
    // The exit code; -1 when it had not ended within a minute or crashed.
    int wait_for_exit() {
        if (!_process.waitForFinished(WAIT_ROUNDS * 100))
            return -1;
        return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    }
    void kill() {
        _process.kill();
        _process.waitForFinished(10000);
    }
    qint64 pid() const { return _process.processId(); }
    QString out() {
        _out += QString::fromUtf8(_process.readAllStandardOutput());
        return _out;
    }
    QString err() {
        _err += QString::fromUtf8(_process.readAllStandardError());
        return _err;
    }
    QString both() { return out() + QStringLiteral("\n--- stderr:\n") + err(); }

  private:
    QProcess _process;
    QString _out;
    QString _err;
};

QString window_program() {
    return QStringLiteral(ORVELA_WINDOW_PROGRAM);
}
QString cli_program() {
    return QStringLiteral(ORVELA_CLI_PROGRAM);
}
const QString READY = QStringLiteral("SUCCESS: \u2713 Ready!");

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { _isolated = isolated_children_possible(); }

    // A second start, hidden or not, asks the running window to come forward and ends at once
    // with status 0; the running window says so in its log.
    void a_second_start_shows_the_running_window() {
        if (!_isolated)
            QSKIP("children cannot get a network namespace of their own (needs unshare -n)");
        const orvela::testing::TempDir home;
        Child first(window_program(), {}, home.path());
        QVERIFY2(first.wait_for_output(READY), qPrintable(first.both()));
        for (const QStringList& arguments : {QStringList{}, QStringList{"--hidden"}}) {
            Child second(window_program(), arguments, home.path());
            QCOMPARE(second.wait_for_exit(), 0);
            QCOMPARE(second.out().trimmed(),
                     QString::fromUtf8(orvela::desktop::ALREADY_RUNNING_LINE.data(),
                                       orvela::desktop::ALREADY_RUNNING_LINE.size()));
        }
        QVERIFY2(first.wait_for_output(QStringLiteral("INFO: Shown by a second start")),
                 qPrintable(first.both()));
        QCOMPARE(first.out().count(QStringLiteral("INFO: Shown by a second start")), 2);

        // A window of another settings folder is a window of its own.
        const orvela::testing::TempDir other_home;
        Child other(window_program(), {}, other_home.path());
        QVERIFY2(other.wait_for_output(READY), qPrintable(other.both()));
    }

    // A window killed outright leaves its lock file and socket behind: the next start takes
    // both over and is itself the window a later start finds.
    void a_killed_windows_lock_is_taken_over() {
        if (!_isolated)
            QSKIP("children cannot get a network namespace of their own (needs unshare -n)");
        const orvela::testing::TempDir home;
        {
            Child killed(window_program(), {}, home.path());
            QVERIFY2(killed.wait_for_output(READY), qPrintable(killed.both()));
            killed.kill();
        }
        QVERIFY(std::filesystem::exists(home.path() / ".orvela" /
                                        orvela::desktop::INSTANCE_LOCK_FILE_NAME));
        Child next(window_program(), {}, home.path());
        QVERIFY2(next.wait_for_output(READY), qPrintable(next.both()));
        Child second(window_program(), {}, home.path());
        QCOMPARE(second.wait_for_exit(), 0);
        QVERIFY2(next.wait_for_output(QStringLiteral("INFO: Shown by a second start")),
                 qPrintable(next.both()));
    }

    // The window's Generate run holds the settings folder's run lock while it waits for a feed:
    // orvela-cli sync with the same settings is refused at once, naming the window's process.
    void cli_sync_is_refused_while_the_windows_run_goes() {
        if (!_isolated)
            QSKIP("children cannot get a network namespace of their own (needs unshare -n)");
        FeedServer feeds({}, "/held.ics", orvela::testing::TWO_EVENT_FEED);
        WindowFixture window;
        window.write_settings(
            {{"calendars",
              {{{"url", feeds.url("/held.ics")}, {"color", "#2196F3"}, {"name", "Held"}}}},
             {"default_year", 2026},
             {"sync_folder", (window.home() / "out").string()},
             {"auto_sync_on_connect", false}});
        window.open();
        window.app().generate_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(feeds.held_requested(), 60000);

        Child cli(cli_program(), {QStringLiteral("sync")}, window.home());
        const int code = cli.wait_for_exit();
        feeds.release();
        QCOMPARE(code, 1);
        QCOMPARE(cli.err(),
                 QStringLiteral("orvela-cli: error: Another sync run (process %1) is going on "
                                "with these settings; try again when it has finished.\n")
                     .arg(QCoreApplication::applicationPid()));
        QTRY_VERIFY_WITH_TIMEOUT(window.app().generate_button->isEnabled(), 60000);
    }

    // --hidden leaves the window hidden when a tray icon can bring it back, and shows it with a
    // line saying why when there is none (the offscreen platform has no tray).
    void hidden_start_data() {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("line");
        QTest::newRow("hidden with a tray")
            << true << true << false << QStringLiteral("INFO: Started hidden to the tray");
        QTest::newRow("hidden without a tray")
            << true << false << true
            << QStringLiteral(
                   "INFO: Window shown: started hidden, but no system tray is "
                   "available to bring it back");
        QTest::newRow("plain start") << false << true << true << QString();
    }
    void hidden_start() {
        QFETCH(bool, hidden);
        QFETCH(bool, tray);
        QFETCH(bool, visible);
        QFETCH(QString, line);
        WindowFixture window;
        window.force_tray = tray;
        std::filesystem::create_directories(window.resource_base() / "icon");
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QVERIFY(image.save(
            QString::fromStdString((window.resource_base() / "icon" / "menuicon.png").string())));
        window.open(false);
        // As the program does: the window is not up before the start decides.
        window.root().hide();
        window.app()._show_at_start(hidden);
        QTRY_VERIFY_WITH_TIMEOUT(window.log_lines().contains(READY), 30000);
        QCOMPARE(window.root().isVisible(), visible);
        if (!line.isEmpty())
            QVERIFY2(window.log_lines().contains(line), qPrintable(window.log_lines().join('\n')));
        QCOMPARE(static_cast<bool>(window.app().tray_icon), tray);

        // A second start's request brings a hidden window back as the tray's Show Window does.
        window.app()._show_for_second_start();
        QTRY_VERIFY_WITH_TIMEOUT(window.root().isVisible(), 30000);
        QVERIFY(window.log_lines().contains(QStringLiteral("INFO: Shown by a second start")));
    }

    // The box writes the autostart entry that runs this program hidden, and removes it; a
    // folder that cannot be written puts the box back with an ERROR line.
    void start_at_login_box_writes_and_removes_the_entry() {
        WindowFixture window;
        const std::filesystem::path config_home = window.home() / "xdg";
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_home.string()));
        const auto restore = qScopeGuard([&previous] {
            if (previous.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", previous);
        });
        window.open();
        auto& app = window.app();
        QVERIFY(!app.start_at_login_var->isChecked());
        QCOMPARE(app.start_at_login_var->accessibleName(), QStringLiteral("Start at login"));
        const std::filesystem::path entry =
            config_home / "autostart" / orvela::desktop::AUTOSTART_FILE_NAME;

        app.start_at_login_var->click();
        QVERIFY(std::filesystem::exists(entry));
        QCOMPARE(orvela::testing::read_file(entry),
                 orvela::desktop::autostart_entry_text(
                     QCoreApplication::applicationFilePath().toStdString()));
        QCOMPARE(window.settings().at("start_at_login"), true);
        QCOMPARE(window.log_lines().last(), QStringLiteral("INFO: Start at login enabled"));
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (!validator.isEmpty()) {
            QProcess validate;
            validate.start(validator, {QString::fromStdString(entry.string())});
            QVERIFY(validate.waitForFinished(30000));
            QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
        }

        app.start_at_login_var->click();
        QVERIFY(!std::filesystem::exists(entry));
        QCOMPARE(window.settings().at("start_at_login"), false);
        QCOMPARE(window.log_lines().last(), QStringLiteral("INFO: Start at login disabled"));

        // "autostart" taken by a file: nothing can be written below it.
        std::filesystem::remove_all(config_home / "autostart");
        orvela::testing::write_file(config_home / "autostart", "");
        app.start_at_login_var->click();
        QVERIFY(!app.start_at_login_var->isChecked());
        QCOMPARE(window.settings().at("start_at_login"), false);
        QVERIFY2(window.log_lines().last().startsWith(
                     QStringLiteral("ERROR: \u2717 Could not enable start at login: ")),
                 qPrintable(window.log_lines().last()));

        // The stored choice is what the box shows at the next start.
        std::filesystem::remove(config_home / "autostart");
        app.start_at_login_var->click();
        WindowFixture reopened;
        reopened.write_settings(window.settings());
        reopened.open();
        QVERIFY(reopened.app().start_at_login_var->isChecked());
    }

  private:
    bool _isolated = false;
};

ORVELA_GUI_TEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
