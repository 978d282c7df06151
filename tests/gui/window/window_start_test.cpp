// The window's start: size and appearance rules, the start's log, the initialization error,
// closing, the icon and logo images, the appearance toggle and the accessible names.
#include <QAccessible>
#include <QImage>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <iostream>
#include <sstream>

#include "core/desktop/window_start.h"
#include "gui_test_main.h"
#include "window_fixture.h"

using orvela::ConfigValue;
using orvela::testing::WindowFixture;

namespace {

// Captures what is written to standard output while it lives.
class StdoutCapture {
  public:
    // rdbuf() installs the new buffer and returns the old one. `_text` is declared before
    // `_previous` and is thus already constructed when its buffer is handed over here.
    StdoutCapture() : _previous(std::cout.rdbuf(_text.rdbuf())) {}
    // The old buffer has to be back before `_text` is destroyed, or std::cout would write into a
    // buffer that no longer exists.
    ~StdoutCapture() { std::cout.rdbuf(_previous); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string text() const { return _text.str(); }

  private:
    std::ostringstream _text;
    std::streambuf* _previous;
};

// As QVERIFY returns only from this function, a failed save is reported but the calling test runs
// on.
void write_image(const std::filesystem::path& file, int width, int height, Qt::GlobalColor color) {
    std::filesystem::create_directories(file.parent_path());
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QVERIFY(image.save(QString::fromStdString(file.string())));
}

// A widget without an accessible interface gives an empty name, which the callers treat like a
// control that has no name.
QString accessible_name(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The text of the label that names the control.
QString labelled_by(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return QString();
    // Returns inside the first pass: the first related object is taken as the label, and the empty
    // string below is reached only when there is none.
    for (const auto& [other, relation] : face->relations(QAccessible::Label))
        return other->text(QAccessible::Name);
    return QString();
}

QString accessible_description(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Description) : QString();
}

}  // namespace

// Tests that call open(false) look at the window as it was built, before the deferred start has
// run. Those that call open() see it after the start has ended, whether it succeeded or failed.
class WindowStartTest : public QObject {
    Q_OBJECT

  private slots:
    void geometry_data() {
        QTest::addColumn<QString>("stored");  // JSON of window_geometry, empty when absent
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("stores_back");
        // The stored height of 700 is raised to 825 while the width of 1000 is kept, and the
        // corrected pair has to reach the file.
        QTest::newRow("short window gets height 825 and is stored back")
            << "{\"width\": 1000, \"height\": 700}" << QSize(1000, 825) << true;
        QTest::newRow("stored default opens unchanged, nothing stored")
            << "{\"width\": 900, \"height\": 825}" << QSize(900, 825) << false;
        QTest::newRow("no record: 900 by 825, nothing stored") << "" << QSize(900, 825) << false;
        QTest::newRow("no width: 900 wide") << "{\"height\": 825}" << QSize(900, 825) << false;
    }
    // Opens a window on the given record and checks two things: the size on screen, and whether
    // the settings file was changed or left exactly as it was.
    void geometry() {
        QFETCH(QString, stored);
        QFETCH(QSize, size);
        QFETCH(bool, stores_back);
        WindowFixture window;
        // Another setting is always written, so the file exists in every row and "nothing stored"
        // is checked against real content.
        ConfigValue settings = {{"timezone", "UTC"}};
        if (!stored.isEmpty())
            settings["window_geometry"] = ConfigValue::parse(stored.toStdString());
        window.write_settings(settings);
        const std::string before = window.settings_text();
        // The size is set while the window is being built, so there is no need to wait for the
        // deferred start.
        window.open(false);
        QCOMPARE(window.root().size(), size);
        // The minimum height of 700 is lower than the 825 used for opening: the window opens
        // taller but can still be made smaller afterwards.
        QCOMPARE(window.root().minimumSize(), QSize(800, 700));
        if (stores_back) {
            QCOMPARE(window.settings()["window_geometry"]["height"].get<int>(), 825);
            QCOMPARE(window.settings()["window_geometry"]["width"].get<int>(), size.width());
        } else {
            // The whole text is compared, so a rewrite with the same values in another layout
            // would also count as a change.
            QCOMPARE(window.settings_text(), before);
        }
    }

    void opens_light_data() {
        QTest::addColumn<bool>("stored_dark");
        QTest::addColumn<bool>("stores_back");
        QTest::newRow("stored dark opens light and stores false") << true << true;
        QTest::newRow("stored light opens light, nothing stored") << false << false;
    }
    // The window opens light whatever was stored. A stored `true` is replaced by `false`, while a
    // stored `false` leaves the file untouched.
    void opens_light() {
        QFETCH(bool, stored_dark);
        QFETCH(bool, stores_back);
        WindowFixture window;
        window.write_settings({{"dark_mode", stored_dark}});
        const std::string before = window.settings_text();
        window.open(false);
        QVERIFY(!window.app().dark_mode);
        // The palette belongs to the whole application and outlives a single window, so it is
        // compared with the light palette itself and not with an earlier state.
        QCOMPARE(QApplication::palette().color(QPalette::Window),
                 orvela::app::light_palette().color(QPalette::Window));
        QCOMPARE(window.settings()["dark_mode"].get<bool>(), false);
        // The text has to differ exactly when the row expects a write: true for stored dark, false
        // for stored light.
        QCOMPARE(window.settings_text() != before, stores_back);
    }

    // Looks at the window twice: right after it was built, when only the first log line exists,
    // and again once the deferred start has filled in the components.
    void start_log_order() {
        WindowFixture window;
        window.open(false);
        QCOMPARE(window.app().root->windowTitle(), QStringLiteral("Orvela"));
        // The window is built; the components come later.
        QCOMPARE(window.log_lines(), QStringList{"INFO: Application started"});
        // The fetcher and the calendar rows are created by the deferred start, so they must still
        // be missing here.
        QVERIFY(!window.app().calendar_fetcher);
        QVERIFY(window.app().calendar_rows.empty());
        QTRY_VERIFY_WITH_TIMEOUT(window.log_lines().contains("SUCCESS: \u2713 Ready!"), 30000);
        // The tray's line comes between; the test's resources hold no tray images.
        const QString base = QString::fromStdString(window.resource_base().string());
        // The complete list is compared, which fixes the order of the lines and rules out extra
        // ones.
        QCOMPARE(window.log_lines(),
                 (QStringList{"INFO: Application started", "INFO: Loading dependencies...",
                              "WARNING: \u26A0 Menu icons not found in " + base + " or " + base +
                                  "/icon, tray icon disabled",
                              "SUCCESS: \u2713 Ready!"}));
        QVERIFY(window.app().calendar_fetcher);
        QVERIFY(window.app().sync_manager);
        QCOMPARE(window.app().status_var(), std::string("Device Not Connected"));
        QVERIFY(!window.app().device_connected);
        // A first start shows one empty blue row and stores no calendar.
        QCOMPARE(window.app().calendar_rows.size(), size_t{1});
        QCOMPARE(window.app().calendar_rows[0]->get_color(), std::string("#2196F3"));
        QVERIFY(window.app().calendar_rows[0]->get_url().empty());
        // The empty row exists only on screen; showing it must not create a "calendars" entry in
        // the settings.
        QVERIFY(!window.settings().contains("calendars"));
        QVERIFY(!window.app().error_box);
    }

    void initialization_error_data() {
        QTest::addColumn<QString>("calendars");
        QTest::addColumn<QStringList>("rows_kept");
        QTest::addColumn<QString>("names");
        // The second record is named by its position, "Calendar 2", although it has the name
        // "Two". The third record is valid but comes after the faulty one, so it must not appear
        // as a row.
        QTest::newRow("second record without an address")
            << "[{\"url\": \"https://a.example/1.ics\", \"color\": \"#F44336\", \"name\": \"One\"},"
               "                  {\"color\": \"#4CAF50\", \"name\": \"Two\"},"
               "                  {\"url\": \"https://a.example/3.ics\", \"color\": \"#4CAF50\", "
               "\"name\": \"Three\"}]"
            << QStringList{"https://a.example/1.ics"} << "Calendar 2";
        // This record does have an address, so the message has to name it by that address, and the
        // two good rows before it stay.
        QTest::newRow("colour that is no #RRGGBB")
            << "[{\"url\": \"https://a.example/1.ics\", \"color\": \"#F44336\", \"name\": \"\"},"
               "                  {\"url\": \"https://a.example/2.ics\", \"color\": \"#F44336\", "
               "\"name\": \"\"},"
               "                  {\"url\": \"https://a.example/3.ics\", \"color\": \"blue\", "
               "\"name\": \"\"}]"
            << QStringList{"https://a.example/1.ics", "https://a.example/2.ics"}
            << "https://a.example/3.ics";
        // The very first record fails, so no row is kept at all.
        QTest::newRow("first record without a colour")
            << "[{\"url\": \"https://a.example/1.ics\", \"name\": \"\"}]" << QStringList{}
            << "Calendar 1";
    }
    // Loads calendars of which one is faulty. The rows before it stay, the ones after it are not
    // built, and the same record has to be named both in the log and in the error box.
    void initialization_error() {
        QFETCH(QString, calendars);
        QFETCH(QStringList, rows_kept);
        QFETCH(QString, names);
        WindowFixture window;
        window.write_settings({{"calendars", ConfigValue::parse(calendars.toStdString())}});
        // This returns for a failed start as well, because the fixture also accepts the
        // "Initialization error" line as the end of the start.
        window.open();
        QStringList urls;
        for (const auto* row : window.app().calendar_rows)
            urls << QString::fromStdString(row->get_url());
        // Equal lists mean that loading stopped exactly at the faulty record: nothing before it
        // was dropped and nothing after it was added.
        QCOMPARE(urls, rows_kept);
        const QStringList lines = window.log_lines();
        // The error ends the start: no ready line, nothing after the error line.
        QVERIFY(!lines.contains("SUCCESS: \u2713 Ready!"));
        QVERIFY2(lines.last().startsWith("ERROR: \u2717 Initialization error: "),
                 qPrintable(lines.last()));
        QVERIFY2(lines.last().contains(names), qPrintable(lines.last()));
        QVERIFY(window.app().error_box);
        QCOMPARE(window.app().error_box->windowTitle(), QStringLiteral("Initialization Error"));
        QVERIFY(window.app().error_box->text().startsWith("Failed to load dependencies: "));
        QVERIFY(window.app().error_box->text().contains(names));
        QVERIFY(window.app().error_box->isVisible());
        // A modal box would block the window behind it; here the window has to stay usable while
        // the error is shown.
        QVERIFY(!window.app().error_box->isModal());
    }

    void closing_ends_the_application_data() {
        QTest::addColumn<bool>("failed_start");
        QTest::newRow("after a normal start") << false;
        QTest::newRow("after a failed start, with the error box up") << true;
    }
    // Closes the window from inside the running event loop and expects a normal exit, also when
    // the error box is still open.
    void closing_ends_the_application() {
        QFETCH(bool, failed_start);
        WindowFixture window;
        if (failed_start)
            window.write_settings({{"calendars", ConfigValue::parse("[{\"name\": \"x\"}]")}});
        window.open();
        // Checks the precondition of the row: the record with only a name, and no address or
        // colour, really made the start fail, or the normal start raised no box.
        QCOMPARE(static_cast<bool>(window.app().error_box), failed_start);
        // Runs once exec() is processing events, so that closing the window has a running loop to
        // end.
        QTimer::singleShot(0, &window.root(), [&window] { window.root().close(); });
        // Bounds the loop should closing not end it.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(60000);
        // An error box left open must not keep the loop alive; in that case the guard would end it
        // and the code would be 99.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(window.app().is_quitting);
    }

    void icon_problems_data() {
        QTest::addColumn<bool>("icon_file");  // an icon.png that is no image, else none
        QTest::newRow("no icon file") << false;
        QTest::newRow("icon file that is no image") << true;
    }
    // Covers a missing icon file and one that cannot be read. Either problem gives one warning on
    // standard output and leaves the window without an icon, but the start still finishes.
    void icon_problems() {
        QFETCH(bool, icon_file);
        WindowFixture window;
        const std::filesystem::path icon = window.resource_base() / "icon" / "icon.png";
        if (icon_file) {
            std::filesystem::create_directories(icon.parent_path());
            std::ofstream(icon) << "not a png";
        }
        // The capture has to begin before open(), as the warning is written while the window is
        // starting.
        StdoutCapture out;
        window.open();
        // Said on standard output only; the start goes on without an icon.
        const std::string expected =
            icon_file ? "Warning: Could not set window icon: cannot read " + icon.string() + "\n"
                      : "Warning: Icon not found at " + icon.string() + "\n";
        // An exact comparison: one line with its line break, and nothing else on standard output
        // during the start.
        QCOMPARE(out.text(), expected);
        QVERIFY(window.root().windowIcon().isNull());
        QVERIFY(window.log_lines().contains("SUCCESS: \u2713 Ready!"));
        // The resource folder holds no logo images either, so the title is shown as text in their
        // place.
        QCOMPARE(window.app().logo_image->text(), QStringLiteral("Orvela"));
    }

    // With all images present there is no warning, and the logo follows the appearance. The light
    // logo is white and the dark one black, so one pixel tells them apart.
    void icon_and_logo_present() {
        WindowFixture window;
        write_image(window.resource_base() / "icon" / "icon.png", 64, 64, Qt::red);
        write_image(window.resource_base() / "logo" / "orvela-logo-light.png", 100, 50, Qt::white);
        write_image(window.resource_base() / "logo" / "orvela-logo-dark.png", 100, 50, Qt::black);
        StdoutCapture out;
        window.open();
        QCOMPARE(out.text(), std::string());
        QVERIFY(!window.root().windowIcon().isNull());
        QLabel* logo = window.app().logo_image;
        QVERIFY(logo->text().isEmpty());
        // 32 px high, the light image's width scaled with it.
        QCOMPARE(logo->pixmap().size(), QSize(64, 32));
        QCOMPARE(logo->pixmap().toImage().pixelColor(5, 5), QColor(Qt::white));
        // No event processing follows, so the logo has to be exchanged by the time click()
        // returns.
        window.app().dark_btn->click();
        QCOMPARE(logo->pixmap().toImage().pixelColor(5, 5), QColor(Qt::black));
    }

    // The light image is readable and only the dark one is broken. The text is expected even
    // though the window opens light, so one bad file is enough to give up both images.
    void unreadable_logo_falls_back_to_text() {
        WindowFixture window;
        write_image(window.resource_base() / "logo" / "orvela-logo-light.png", 100, 50, Qt::white);
        // The logo folder already exists here, because write_image() created it for the light
        // image.
        std::ofstream(window.resource_base() / "logo" / "orvela-logo-dark.png") << "not a png";
        window.open(false);
        QCOMPARE(window.app().logo_image->text(), QStringLiteral("Orvela"));
    }

    // Each row lists the clicks, the log lines they have to add and the final appearance. A click
    // on the appearance already in use must add no line.
    void appearance_toggle_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light while light does nothing")
            << QStringList{"light"} << QStringList{} << false;
        QTest::newRow("dark") << QStringList{"dark"} << QStringList{"INFO: Switched to dark mode"}
                              << true;
        QTest::newRow("dark twice logs once")
            << QStringList{"dark", "dark"} << QStringList{"INFO: Switched to dark mode"} << true;
        QTest::newRow("dark and back")
            << QStringList{"dark", "light"}
            << QStringList{"INFO: Switched to dark mode", "INFO: Switched to light mode"} << false;
    }
    // Presses the light and dark buttons in the order given and compares the new log lines, the
    // flag, the application's palette and the stored setting.
    void appearance_toggle() {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, lines);
        QFETCH(bool, dark);
        WindowFixture window;
        window.open();
        // The start's own lines are counted first, so that only the lines added by the clicks are
        // compared later.
        const qsizetype before = window.log_lines().size();
        for (const QString& click : clicks)
            (click == "dark" ? window.app().dark_btn : window.app().light_btn)->click();
        QCoreApplication::processEvents();
        QCOMPARE(window.log_lines().mid(before), lines);
        QCOMPARE(window.app().dark_mode, dark);
        const auto palette = dark ? orvela::app::dark_palette() : orvela::app::light_palette();
        QCOMPARE(QApplication::palette().color(QPalette::Window), palette.color(QPalette::Window));
        // Colour pairs follow the appearance: the log pane's text colour.
        QVERIFY(window.app().log_text->styleSheet().contains(dark ? "#999999" : "#777777"));
        // The stored value is read only if a switch took place; without one, the file need not
        // contain "dark_mode" at all.
        if (!lines.isEmpty())
            QCOMPARE(window.settings()["dark_mode"].get<bool>(), dark);
    }

    // First looks for focusable controls without any accessible name, then compares the names of
    // known controls one by one, and last follows the focus chain through the panels.
    void accessible_names() {
        WindowFixture window;
        window.open();
        auto& app = window.app();
        // Every control that takes the keyboard focus has a name a screen reader can read.
        for (QWidget* widget : window.root().findChildren<QWidget*>()) {
            // Leaves out widgets that cannot take the focus or would not be visible with the
            // window, and the inner parts of scroll areas and combo boxes, which are reached
            // through the control they belong to.
            if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&window.root()) ||
                qobject_cast<QAbstractScrollArea*>(widget->parentWidget()) ||
                widget->inherits("QComboBoxPrivateContainer") ||
                widget->parentWidget()->inherits("QComboBox"))
                continue;
            QVERIFY2(!accessible_name(widget).isEmpty(),
                     qPrintable(QStringLiteral("%1 has no accessible name")
                                    .arg(widget->metaObject()->className())));
        }
        // The expected names are the texts a user hears, so rewording a label or a button means
        // changing this table as well. The two status labels at the end are listed with the text
        // they show right after a first start.
        const std::pair<QWidget*, QString> named[] = {
            {app.log_text, "Activity Log"},
            {app.calendar_rows[0]->name_entry, "Calendar name"},
            {app.calendar_rows[0]->url_entry, "Calendar address"},
            {app.calendar_rows[0]->browse_button, "Browse for calendar file"},
            {app.calendar_rows[0]->color_button, "Calendar colour"},
            {app.calendar_rows[0]->remove_button, "Remove calendar"},
            {app.folder_button, "Browse for output folder"},
            {app.light_btn, "Light appearance"},
            {app.dark_btn, "Dark appearance"},
            {app.password_entry, "SSH Password"},
            {app.show_btn, "Show"},
            {app.sync_button, "Generate & Sync"},
            {app.generate_button, "Generate Planner"},
            {app.add_calendar_button, "+ Add Calendar"},
            {app.test_calendars_button, "Test Calendars"},
            {app.year_var, "Year"},
            {app.start_combo, "Day Start"},
            {app.end_combo, "Day End"},
            {app.timezone_var, "Timezone"},
            {app.use_24hr_var, "Use 24hr clock"},
            {app.folder_var, "Output"},
            {app.filename_var, "Name"},
            {app.auto_sync_var, "Auto-sync when USB connected"},
            {app.start_at_login_var, "Start at login"},
            {app.daily_note_pages_var, "Add Daily Note Pages"},
            {app.status_label, "Device Not Connected"},
            {app.last_sync_label, "Never"},
        };
        for (const auto& [widget, name] : named) {
            if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                // Qt names a combo box on Linux by its value and points at its label through
                // the label relation, which screen readers read.
                QCOMPARE(combo->accessibleName(), name);
                // The visible label ends with a colon and the accessible name does not: "Year" has
                // to be labelled by "Year:".
                QCOMPARE(labelled_by(widget), name + ":");
            } else {
                QCOMPARE(accessible_name(widget), name);
            }
        }
        // These labels are named by their changing value, such as "Never", so the fixed
        // description has to say what the value is about.
        QCOMPARE(accessible_description(app.status_label), QStringLiteral("Device status"));
        QCOMPARE(accessible_description(app.last_sync_label), QStringLiteral("Last sync"));

        // Tab goes top to bottom through the panels.
        const std::vector<QWidget*> order = {app.light_btn,
                                             app.dark_btn,
                                             app.calendar_rows[0]->name_entry,
                                             app.calendar_rows[0]->remove_button,
                                             app.add_calendar_button,
                                             app.test_calendars_button,
                                             app.year_var,
                                             app.timezone_var,
                                             app.folder_var,
                                             app.filename_var,
                                             app.show_todos_var,
                                             app.auto_sync_var,
                                             app.start_at_login_var,
                                             app.show_sync_success_var,
                                             app.password_entry,
                                             app.sync_button,
                                             app.generate_button,
                                             app.log_text};
        QWidget* current = order.front();
        for (size_t i = 1; i < order.size(); ++i) {
            int steps = 0;
            while (current != order[i] && steps++ < 200)
                current = current->nextInFocusChain();
            QVERIFY2(current == order[i],
                     qPrintable(QStringLiteral("tab stop %1 out of order").arg(i)));
        }
    }
};

// The test class is declared in this source file and uses Q_OBJECT, so the generated moc file has
// to be included below for its slots to be found and linked.
ORVELA_GUI_TEST_MAIN(WindowStartTest)
#include "window_start_test.moc"
