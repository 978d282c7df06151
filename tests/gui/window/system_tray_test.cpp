// The tray icon: its looks and titles, its menu, every command through the command queue,
// hiding, showing and quitting, the missing images and the Help box. The offscreen platform has
// no tray, so most tests start the icon with `force_tray`.
#include <QImage>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <thread>

#include "gui_test_main.h"
#include "window_fixture.h"

using orvela::ConfigValue;
using orvela::testing::WindowFixture;

namespace {

// Each state image is one plain colour, so a single pixel tells which image the icon shows. The
// three colours must stay distinct.
const QColor NORMAL_COLOR(Qt::blue);
const QColor SYNC_COLOR(Qt::yellow);
const QColor SUCCESS_COLOR(Qt::green);

// A failed save marks the running test as failed, but QVERIFY returns only from this helper and
// the caller goes on.
void write_image(const std::filesystem::path& file, const QColor& color) {
    std::filesystem::create_directories(file.parent_path());
    QImage image(22, 22, QImage::Format_ARGB32);
    image.fill(color);
    QVERIFY(image.save(QString::fromStdString(file.string())));
}

// The tray images in the window's icon folder: the default one always, the state ones when asked.
void write_tray_images(WindowFixture& window, bool state_images = true) {
    const std::filesystem::path icons = window.resource_base() / "icon";
    write_image(icons / "menuicon.png", NORMAL_COLOR);
    if (state_images) {
        write_image(icons / "menuiconsync.png", SYNC_COLOR);
        write_image(icons / "menuiconsuccess.png", SUCCESS_COLOR);
    }
}

// Opens a window whose tray icon starts.
void open_with_tray(WindowFixture& window, const ConfigValue& settings = ConfigValue::object()) {
    // Images, settings and `force_tray` all come before open(): the icon is set up during the
    // start, and open() copies the flag into the application's options.
    write_tray_images(window);
    window.write_settings(settings);
    window.force_tray = true;
    window.open();
    QVERIFY(window.app().tray_icon);
}

// The centre pixel of a 22 by 22 rendering stands for the whole icon, since the test images are
// filled evenly.
QColor shown_color(const QSystemTrayIcon& icon) {
    return icon.icon().pixmap(22, 22).toImage().pixelColor(11, 11);
}

// Records where the window is moved to.
class MoveRecorder : public QObject {
  public:
    // Only moves after construction are recorded, so where a test creates the recorder decides
    // which moves it sees.
    explicit MoveRecorder(QWidget* window) { window->installEventFilter(this); }
    QList<QPoint> moves;

  protected:
    // The event is noted and then passed to the base filter, which does not consume it, so the
    // window still handles its own move.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move)
            moves << static_cast<QMoveEvent*>(event)->pos();
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until something ends it; a bound ends it with 99 otherwise.
int run_event_loop() {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    return QApplication::exec();
}

}  // namespace

class SystemTrayTest : public QObject {
    Q_OBJECT

  private slots:
    void looks_follow_the_state_data() {
        QTest::addColumn<bool>("state_images");
        QTest::newRow("three images") << true;
        QTest::newRow("only the default image: the title still changes") << false;
    }
    // Runs one list of state changes with and without the state images. The tooltip must follow
    // the state in both cases, while the picture can only follow it when the images exist.
    void looks_follow_the_state() {
        QFETCH(bool, state_images);
        WindowFixture window;
        write_tray_images(window, state_images);
        window.force_tray = true;
        window.open();
        QVERIFY(window.log_lines().contains("INFO: \u2713 System tray icon started"));
        QSystemTrayIcon* icon = window.app().tray_icon.get();
        QVERIFY(icon);
        QVERIFY(icon->isVisible());
        QCOMPARE(icon->objectName(), QStringLiteral("orvela"));
        QCOMPARE(icon->toolTip(), QStringLiteral("Orvela"));
        QCOMPARE(shown_color(*icon), NORMAL_COLOR);

        // One change of state with the title and colour that must be seen right after it.
        struct Step {
            std::function<void()> set;
            const char* title;
            QColor color;
        };
        auto& app = window.app();
        // The order matters: each reset to "Orvela" follows a syncing or success state, so a call
        // that did nothing would leave the earlier title and be noticed. An unknown state name,
        // syncing(false) and a call without an argument all lead back to the default look.
        const std::vector<Step> steps{
            {[&] { app._set_tray_icon_state("syncing"); }, "Orvela (Syncing...)", SYNC_COLOR},
            {[&] { app._set_tray_icon_state("success"); }, "Orvela (Sync Complete)", SUCCESS_COLOR},
            {[&] { app._set_tray_icon_state("no such state"); }, "Orvela", NORMAL_COLOR},
            {[&] { app._set_tray_icon_syncing(); }, "Orvela (Syncing...)", SYNC_COLOR},
            {[&] { app._set_tray_icon_syncing(false); }, "Orvela", NORMAL_COLOR},
            {[&] { app._set_tray_icon_state("success"); }, "Orvela (Sync Complete)", SUCCESS_COLOR},
            {[&] { app._set_tray_icon_state(); }, "Orvela", NORMAL_COLOR},
        };
        for (const Step& step : steps) {
            step.set();
            QCOMPARE(icon->toolTip(), QString::fromUtf8(step.title));
            // In the row with only the default image, a step such as "syncing" must keep the blue
            // icon although its title has changed.
            QCOMPARE(shown_color(*icon), state_images ? step.color : NORMAL_COLOR);
        }

        // A worker's request is carried out on the window thread.
        std::thread([&app] { app._set_tray_icon_state("success"); }).join();
        // join() waits for the worker's call to return, not for its effect, which needs the window
        // thread's event loop; hence the polling. The last step left the title at "Orvela", so the
        // new title can only come from the worker's request.
        QTRY_COMPARE_WITH_TIMEOUT(icon->toolTip(), QStringLiteral("Orvela (Sync Complete)"), 5000);
    }

    // Compares the whole menu as lists, so an added, missing or moved entry fails the test. The
    // settings turn auto-sync on beforehand to show that the check mark starts from the stored
    // value.
    void menu_items_in_order() {
        WindowFixture window;
        open_with_tray(window, {{"auto_sync_on_connect", true}});
        auto& app = window.app();
        QMenu* menu = app.tray_menu.get();
        QCOMPARE(app.tray_icon->contextMenu(), menu);
        QStringList texts;
        QStringList names;
        // Separators are written as "---" in the texts and have an empty object name, which keeps
        // both lists aligned with the menu's positions.
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
            names << action->objectName();
        }
        QCOMPARE(texts,
                 (QStringList{"Show Window", "Hide to Tray", "---", "Auto-sync", "---", "Quit"}));
        QCOMPARE(names,
                 (QStringList{"show_window", "hide_window", "", "toggle_autosync", "", "quit"}));
        QCOMPARE(menu->defaultAction(), app.tray_show_action);
        QVERIFY(app.tray_auto_sync_action->isCheckable());
        QVERIFY(app.tray_auto_sync_action->isChecked());
        QVERIFY(!app.tray_show_action->isCheckable());
        // The button that hides to the tray is only in the Windows and macOS window.
        QVERIFY(!app.minimize_to_tray_button);
    }

    void hide_and_show_through_the_queue_data() {
        QTest::addColumn<bool>("by_click");
        QTest::newRow("Show Window item") << false;
        QTest::newRow("click on the icon") << true;
    }
    // Hides the window from the menu, then shows it by the menu item or by a click on the icon.
    // Both ways must end with the same visible window at the same place.
    void hide_and_show_through_the_queue() {
        QFETCH(bool, by_click);
        WindowFixture window;
        open_with_tray(window);
        auto& app = window.app();
        window.root().move(120, 80);
        // Waits until the move has taken effect; the position read next is the reference for the
        // nudge and for the final place.
        QTRY_COMPARE_WITH_TIMEOUT(window.root().pos(), QPoint(120, 80), 5000);
        const QPoint before = window.root().pos();

        app.tray_hide_action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!window.root().isVisible(), 5000);
        // A right click only opens the menu.
        emit app.tray_icon->activated(QSystemTrayIcon::Context);

        // Created after the window is hidden, so that the list holds the moves made while showing
        // it and not the move to (120, 80).
        MoveRecorder recorder(&window.root());
        if (by_click)
            emit app.tray_icon->activated(QSystemTrayIcon::Trigger);
        else
            app.tray_show_action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.root().isVisible(), 5000);
        QVERIFY(!window.root().isMinimized());
        // Nudged by 5 px and back to where it was.
        const QPoint nudged = before + QPoint(5, 5);
        // Both conditions are needed: the window already stood at (120, 80), so its position alone
        // would not prove a nudge. The recorder has to see (125, 85) and then (120, 80) as the
        // last move.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.moves.contains(nudged) && recorder.moves.last() == before,
                                 5000);
        QCOMPARE(window.root().pos(), before);

        // Show Window also brings back a minimised window.
        window.root().showMinimized();
        app.tray_show_action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!window.root().isMinimized() && window.root().isVisible(), 5000);
    }

    void hide_window_without_tray_hides_at_once() {
        WindowFixture window;
        open_with_tray(window);
        // The checks that follow do not poll, so the window has to be hidden by the time this call
        // returns.
        window.app()._hide_window();  // the window's own button: no queue, no poll
        QVERIFY(!window.root().isVisible());
        // An empty queue shows that the window was hidden directly and not by a command still to
        // be carried out.
        QVERIFY(window.app().command_queue.take_all().empty());
    }

    // Switches auto-sync in three ways: by the tray's callback, by clicks on the menu item and by
    // the window's own box. After each of them the flag, the log and the menu's check mark have to
    // agree.
    void toggle_auto_sync_from_the_tray() {
        WindowFixture window;
        open_with_tray(window, {{"auto_sync_on_connect", false}});
        auto& app = window.app();
        QVERIFY(!app.auto_sync_var->isChecked());
        // Keeps only the lines about auto-sync, so that the list and count checks below are not
        // disturbed by other log output.
        const auto auto_sync_lines = [&window] {
            return window.log_lines().filter(QStringLiteral("Auto-sync"));
        };
        // The setting starts as false, so the first pass switches it on and the second one off
        // again.
        for (const bool on : {true, false}) {
            // Queued as the tray does, without touching the menu's own check mark.
            app._toggle_autosync_from_tray(app.tray_icon.get(), app.tray_auto_sync_action);
            const QString line =
                on ? "INFO: Auto-sync enabled (from tray)" : "INFO: Auto-sync disabled (from tray)";
            // The log line is the signal that the queued command has run; the flag, the box and
            // the settings file are then compared without further waiting.
            QTRY_VERIFY_WITH_TIMEOUT(auto_sync_lines().contains(line), 5000);
            QCOMPARE(app.auto_sync_enabled, on);
            QCOMPARE(app.auto_sync_var->isChecked(), on);
            QCOMPARE(window.settings()["auto_sync_on_connect"], ConfigValue(on));
            // The callback was called directly, so the action did not flip its own mark. A
            // matching mark shows that the application updated the menu.
            QTRY_COMPARE_WITH_TIMEOUT(app.tray_auto_sync_action->isChecked(), on, 5000);
        }
        // One line per switch: the box's own handler stays quiet.
        QCOMPARE(auto_sync_lines(), (QStringList{"INFO: Auto-sync enabled (from tray)",
                                                 "INFO: Auto-sync disabled (from tray)"}));

        // Two clicks on the menu item before a poll: both are carried out, in order.
        app.tray_auto_sync_action->trigger();
        app.tray_auto_sync_action->trigger();
        // Two lines from the loop above and two from these clicks make four. If two waiting
        // commands were merged into one, the count would stop at three.
        QTRY_COMPARE_WITH_TIMEOUT(auto_sync_lines().size(), 4, 5000);
        QVERIFY(!app.auto_sync_enabled);
        // trigger() also flips a checkable action by itself, so after false, true, false the mark
        // has to agree with the flag again.
        QTRY_VERIFY_WITH_TIMEOUT(!app.tray_auto_sync_action->isChecked(), 5000);
        QCOMPARE(window.settings()["auto_sync_on_connect"], ConfigValue(false));

        // The window's own box moves the menu's check mark too.
        app.auto_sync_var->click();
        // No polling here: click() runs the box's handler before it returns, so flag and menu have
        // to be up to date at once.
        QVERIFY(app.auto_sync_enabled);
        QVERIFY(app.tray_auto_sync_action->isChecked());
        // The line lacks "(from tray)", which tells a switch in the window from one in the menu.
        QCOMPARE(auto_sync_lines().last(), QStringLiteral("INFO: Auto-sync enabled"));
    }

    void quit_data() {
        QTest::addColumn<bool>("from_tray");
        QTest::newRow("tray Quit while the window is hidden") << true;
        QTest::newRow("the window's close button") << false;
    }
    // Both ways out have to end the event loop with code 0. The tray row hides the window first,
    // because quitting must also work when no window is on screen.
    void quit() {
        QFETCH(bool, from_tray);
        WindowFixture window;
        open_with_tray(window);
        auto& app = window.app();
        if (from_tray) {
            app.tray_hide_action->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!window.root().isVisible(), 5000);
            // The zero timer delays the action until run_event_loop() is running; quitting has to
            // end that loop, so it must not be asked for before the loop exists.
            QTimer::singleShot(0, &window.root(), [&app] { app.tray_quit_action->trigger(); });
        } else {
            QTimer::singleShot(0, &window.root(), [&window] { window.root().close(); });
        }
        // A quit that does not end the loop would give 99 from the guard instead of 0.
        QCOMPARE(run_event_loop(), 0);
        QVERIFY(app.is_quitting);
        // The icon has left the tray.
        QVERIFY(!app.tray_icon->isVisible());
    }

    void no_tray_icon_data() {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<QString>("warning");  // {base} and {icons} stand for the folders
        QTest::newRow("no image anywhere")
            << "none"
            << "WARNING: \u26A0 Menu icons not found in {base} or {icons}, tray icon disabled";
        QTest::newRow("icon folder without the default image")
            << "state images only"
            << "WARNING: \u26A0 Menu icon not found at {icons}/menuicon.png, "
               "tray icon disabled";
        // The one row in which the icon starts: the default image is also found directly in the
        // base folder. Its `warning` column therefore holds an INFO line.
        QTest::newRow("default image in the base folder")
            << "base folder"
            << "INFO: \u2713 System tray icon started";
        QTest::newRow("default image that is no picture")
            << "unreadable"
            << "WARNING: \u26A0 Failed to setup system tray: cannot read "
               "{icons}/menuicon.png";
    }
    // Prepares the image files for the row, opens the window and expects exactly one log line
    // about the tray. Without an icon it goes on to check that the tray methods can still be
    // called and that quitting works.
    void no_tray_icon() {
        QFETCH(QString, case_name);
        QFETCH(QString, warning);
        WindowFixture window;
        const std::filesystem::path base = window.resource_base();
        const std::filesystem::path icons = base / "icon";
        if (case_name == "state images only") {
            write_image(icons / "menuiconsync.png", SYNC_COLOR);
            write_image(icons / "menuiconsuccess.png", SUCCESS_COLOR);
        } else if (case_name == "base folder") {
            write_image(base / "menuicon.png", NORMAL_COLOR);
        } else if (case_name == "unreadable") {
            std::filesystem::create_directories(icons);
            // The file exists under the right name but holds no image data, so looking it up
            // succeeds and reading it fails.
            std::ofstream(icons / "menuicon.png") << "not a picture";
        }
        // Forced, so that the image files and not the platform decide whether the icon starts.
        window.force_tray = true;
        window.open();
        const QStringList lines = window.log_lines();
        // Fills in this run's temporary folders: "{icons}/menuicon.png" becomes the icon folder's
        // path followed by "/menuicon.png". The copy leaves the fetched text unchanged.
        const QString expected = QString(warning)
                                     .replace("{base}", QString::fromStdString(base.string()))
                                     .replace("{icons}", QString::fromStdString(icons.string()));
        // Compares the full list of tray lines, so a second warning about the same problem would
        // fail as well.
        QCOMPARE(lines.filter(QStringLiteral("tray")), QStringList{expected});
        // A missing or broken tray image must not stop the start.
        QCOMPARE(lines.last(), QStringLiteral("SUCCESS: \u2713 Ready!"));
        if (case_name == "base folder") {
            QVERIFY(window.app().tray_icon);
            return;
        }
        auto& app = window.app();
        // Icon and menu go together: when the icon cannot start, no menu is left behind.
        QVERIFY(!app.tray_icon);
        QVERIFY(!app.tray_menu);
        // Every tray operation does nothing; the rest works as usual, quitting too.
        app._set_tray_icon_state("syncing");
        app._set_tray_icon_syncing(true);
        app._safe_update_tray_menu();
        QTimer::singleShot(0, &window.root(), [&app] { app._quit_app(); });
        QCOMPARE(run_event_loop(), 0);
    }

    void platform_without_tray() {
        // The warning expected below can only appear where the platform offers no tray, so the
        // test is skipped elsewhere.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this platform has a system tray");
        WindowFixture window;
        write_tray_images(window);
        // The images are present and `force_tray` keeps its default of false, which leaves the
        // platform as the only reason for the missing icon.
        window.open();
        QVERIFY(!window.app().tray_icon);
        QCOMPARE(window.log_lines().filter(QStringLiteral("tray")),
                 QStringList{"WARNING: \u26A0 Failed to setup system tray: no system tray is "
                             "available"});
    }

    void help_box() {
        WindowFixture window;
        window.open();
        // The call has to return while the box is still open, since the box is inspected right
        // after it; a blocking dialog would hang the test here.
        window.app()._show_help();
        QVERIFY(window.app().help_box);
        QCOMPARE(window.app().help_box->windowTitle(), QStringLiteral("Orvela Help"));
        QCOMPARE(window.app().help_box->text(),
                 QStringLiteral("For questions or support, please contact:\nsupport@orvela.app"));
        QVERIFY(window.app().help_box->isVisible());
    }
};

ORVELA_GUI_TEST_MAIN(SystemTrayTest)
#include "system_tray_test.moc"
