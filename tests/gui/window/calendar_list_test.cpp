// The Calendar Feeds list: default colours by position, the scroll hint, what is stored and
// logged, the file and colour dialogs, Test Calendars against feeds served on loopback, and log
// lines written from worker threads.
#include <QTimer>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "gui_test_main.h"
#include "support/feed_server.h"
#include "window_fixture.h"

using orvela::ConfigValue;
using orvela::LogLevel;
using orvela::testing::FeedServer;
using orvela::testing::WindowFixture;

namespace {

// The single VEVENT is what the Test Calendars tests see as "(1 events)". Adding a second event
// here would change those expected log lines.
constexpr const char* ONE_EVENT_FEED =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvela tests//EN\r\n"
    "BEGIN:VEVENT\r\nUID:one@test\r\nDTSTAMP:20260101T000000Z\r\n"
    "DTSTART:20260315T100000Z\r\nDTEND:20260315T110000Z\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";
// A well-formed calendar without a VEVENT. It is served as /empty.ics and also written to disk as
// the file that the file dialog picks.
constexpr const char* EMPTY_FEED =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvela tests//EN\r\nEND:VCALENDAR\r\n";

// /good.ics (one event), /empty.ics (no event), /slow.ics (one event once the test lets it go).
FeedServer feed_server() {
    // /missing.ics is left out on purpose of the map, so that a test can ask for an address the
    // server does not know. The object is built directly in the caller's variable, so no copy or
    // move takes place.
    return FeedServer({{"/good.ics", ONE_EVENT_FEED}, {"/empty.ics", EMPTY_FEED}}, "/slow.ics",
                      ONE_EVENT_FEED);
}

// Reads the colours in row order, so comparing the result checks both the number of rows and the
// colour at each position.
QStringList colors_of(const orvela::app::RemarkablePlannerApp& app) {
    QStringList colors;
    for (const auto* row : app.calendar_rows)
        colors << QString::fromStdString(row->get_color());
    return colors;
}

// The records hold bare pointers, so the strings behind them must live until this call returns. An
// empty name is stored as an empty string, not left out.
ConfigValue calendars_json(const std::vector<std::array<const char*, 3>>& records) {
    ConfigValue list = ConfigValue::array();
    for (const auto& [url, color, name] : records)
        list.push_back({{"url", url}, {"color", color}, {"name", name}});
    return list;
}

}  // namespace

class CalendarListTest : public QObject {
    Q_OBJECT

  private slots:
    // The expected lists include the row that the window opens with when nothing is stored. A new
    // row's colour follows from how many rows exist at that moment, not from which colours are
    // still free.
    void default_colours_follow_the_row_count_data() {
        QTest::addColumn<QStringList>("steps");  // "add", or "remove N" (0-based)
        QTest::addColumn<QStringList>("colors");
        // One opening row and four adds make five rows. The adds find 1, 2, 3 and 4 rows, which
        // gives red, green, grey and grey again: past the third position the default stays grey.
        QTest::newRow("blue, red, green, then grey")
            << QStringList{"add", "add", "add", "add"}
            << QStringList{"#2196F3", "#F44336", "#4CAF50", "#4A4A4A", "#4A4A4A"};
        // Blue and red become just red after the removal. The next add finds one row and takes the
        // second colour, so red appears twice although blue is free.
        QTest::newRow("remove the blue one, add: red again")
            << QStringList{"add", "remove 0", "add"} << QStringList{"#F44336", "#F44336"};
        QTest::newRow("remove the only row: empty, then blue")
            << QStringList{"remove 0", "add"} << QStringList{"#2196F3"};
    }
    void default_colours_follow_the_row_count() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, colors);
        WindowFixture window;
        window.open();
        auto& app = window.app();
        for (const QString& step : steps) {
            if (step == "add") {
                app.add_calendar_button->click();
            } else {
                // "remove 0" splits into "remove" and "0". The index refers to the rows as the
                // earlier steps left them, and the bounds-checked at() keeps a wrong table entry
                // from reading past the end.
                app.calendar_rows.at(step.split(' ')[1].toULong())->remove_button->click();
            }
        }
        QCOMPARE(colors_of(app), colors);
    }

    void scroll_hint_beyond_three_rows() {
        WindowFixture window;
        window.open();
        auto& app = window.app();
        app.add_calendar_button->click();
        app.add_calendar_button->click();
        // The opening row plus two added ones: three rows is the largest count that still shows
        // neither scroll bar nor hint.
        QCOMPARE(app.calendar_rows.size(), size_t{3});
        QCOMPARE(app.cal_scroll_frame->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(app.scroll_hint_label->text(), QString());
        app.add_calendar_button->click();
        QCOMPARE(app.cal_scroll_frame->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(app.scroll_hint_label->text(),
                 QStringLiteral("\u2193 Scroll to see all calendars"));
        // Going from four rows back to three must undo both changes, so the bar and the hint
        // follow the current count and do not stay on once shown.
        app.calendar_rows[1]->remove_button->click();
        QCOMPARE(app.cal_scroll_frame->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(app.scroll_hint_label->text(), QString());
        QCOMPARE(app.cal_scroll_frame->height(), 124);
    }

    // An address made of spaces counts as blank, and a filled one is stored without the spaces
    // around it. The last_line column is compared just for rows that expect something stored.
    void blank_rows_are_not_stored_data() {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("stored_url");  // empty: nothing stored
        QTest::addColumn<QString>("last_line");
        QTest::newRow("two blank rows and one filled")
            << QStringList{"", "   ", " https://a.example/c.ics "} << "https://a.example/c.ics"
            << "INFO: Saved 1 calendar(s)";
        QTest::newRow("only blank rows") << QStringList{"", " "} << ""
                                         << "";
    }
    void blank_rows_are_not_stored() {
        QFETCH(QStringList, addresses);
        QFETCH(QString, stored_url);
        QFETCH(QString, last_line);
        WindowFixture window;
        window.open();
        auto& app = window.app();
        // The window already has one row, so three addresses need two clicks and two addresses
        // need one.
        while (app.calendar_rows.size() < static_cast<size_t>(addresses.size()))
            app.add_calendar_button->click();
        for (int i = 0; i < addresses.size(); ++i)
            app.calendar_rows[static_cast<size_t>(i)]->url_entry->setText(addresses[i]);
        // Taken after the rows are filled, so that the comparison below measures what
        // _save_calendars() logs and nothing from the setup.
        const qsizetype before = window.log_lines().size();
        app._save_calendars();
        const ConfigValue stored = window.settings()["calendars"];
        // Blank rows are skipped in the stored list but stay in the window, so the user can still
        // fill them in.
        QCOMPARE(app.calendar_rows.size(), static_cast<size_t>(addresses.size()));
        // With nothing to store, the setting becomes an empty array and no "Saved" line is
        // written, not even one with a count of 0.
        if (stored_url.isEmpty()) {
            QCOMPARE(stored, ConfigValue::array());
            QCOMPARE(window.log_lines().size(), before);
        } else {
            QCOMPARE(stored.size(), size_t{1});
            QCOMPARE(QString::fromStdString(stored[0]["url"].get<std::string>()), stored_url);
            QCOMPARE(window.log_lines().last(), last_line);
        }
    }

    void removing_the_only_row_stores_an_empty_list() {
        WindowFixture window;
        // Written before open(), so the window builds its row from the stored record instead of
        // starting with a blank one.
        window.write_settings(
            {{"calendars", calendars_json({{"https://a.example/c.ics", "#F44336", "Work"}})}});
        window.open();
        QCOMPARE(window.app().calendar_rows.size(), size_t{1});
        QCOMPARE(window.app().calendar_rows[0]->get_name(), std::string("Work"));
        const qsizetype before = window.log_lines().size();
        window.app().calendar_rows[0]->remove_button->click();
        QVERIFY(window.app().calendar_rows.empty());
        // The removal is stored at once, without a separate save. An entry left behind here would
        // bring the calendar back at the next start.
        QCOMPARE(window.settings()["calendars"], ConfigValue::array());
        QCOMPARE(window.log_lines().size(), before);
    }

    void picked_file_gives_a_file_address_data() {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("space") << "my calendar.ics"
                               << "my%20calendar.ics";
        // The letter U+00E4 is the two bytes C3 A4 in UTF-8, and each byte is escaped by itself,
        // which gives %C3%A4.
        QTest::newRow("non-ASCII") << QString::fromUtf8("K\u00e4lender.ics") << "K%C3%A4lender.ics";
    }
    void picked_file_gives_a_file_address() {
        QFETCH(QString, file_name);
        QFETCH(QString, encoded);
        WindowFixture window;
        const std::filesystem::path file =
            window.home() / "cal dir" / std::filesystem::path(file_name.toStdString());
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the window is opened.
        std::ofstream(file) << EMPTY_FEED;
        window.dialogs.open_calendar_file =
            [&file](QWidget*) -> std::optional<std::filesystem::path> { return file; };
        window.open();
        auto& app = window.app();
        app.calendar_rows[0]->browse_button->click();
        // The directory name has a space too, which shows that the whole path is encoded and not
        // just the file name. The home part is inserted as it is, so the expectation holds for a
        // home path that needs no escaping.
        const std::string expected =
            "file://" + (window.home() / "cal%20dir").string() + "/" + encoded.toStdString();
        QCOMPARE(app.calendar_rows[0]->get_url(), expected);
        const ConfigValue stored = window.settings()["calendars"];
        QCOMPARE(stored[0]["url"].get<std::string>(), expected);
        const QStringList lines = window.log_lines();
        QCOMPARE(lines[lines.size() - 2],
                 QString::fromStdString("INFO: Color changed for " + expected.substr(0, 30) +
                                        "... to #2196F3"));
        QCOMPARE(lines.last(), QStringLiteral("INFO: Saved 1 calendar(s)"));
    }

    // The hover colour is the picked one with 30 taken off each channel. For #4CAF50 that is 76,
    // 175, 80 becoming 46, 145, 50, or #2e9132; for #101010, 16 minus 30 would be negative and
    // stops at 0.
    void picked_colour_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QColor>("picked");
        QTest::addColumn<QString>("hover");
        QTest::newRow("empty address") << "" << QColor("#4CAF50") << "#2e9132";
        QTest::newRow("dark colour floors at zero")
            << "https://a.example/c.ics" << QColor("#101010") << "#000000";
    }
    void picked_colour() {
        QFETCH(QString, address);
        QFETCH(QColor, picked);
        QFETCH(QString, hover);
        WindowFixture window;
        QColor opened_at;
        window.dialogs.choose_color = [&](QWidget*,
                                          const QColor& initial) -> std::optional<QColor> {
            opened_at = initial;
            return picked;
        };
        window.open();
        auto* row = window.app().calendar_rows[0];
        row->url_entry->setText(address);
        row->color_button->click();
        // The dialog must open at the row's present colour, here the default blue of a first row.
        QCOMPARE(opened_at, QColor("#2196F3"));
        // QColor::name() writes lower-case hex, so #4CAF50 is expected back as #4caf50, while the
        // built-in defaults keep their upper-case letters.
        const std::string color = picked.name().toStdString();
        QCOMPARE(row->get_color(), color);
        QVERIFY(row->color_button->styleSheet().contains(QString::fromStdString(color)));
        QVERIFY(row->color_button->styleSheet().contains(hover));
        const QStringList lines = window.log_lines();
        // The 23-character address fits within the 30 and appears whole, still followed by the
        // dots. An empty address leaves "for ... to".
        const QString change = "INFO: Color changed for " + address.left(30) + "... to " +
                               QString::fromStdString(color);
        QVERIFY2(lines.contains(change), qPrintable(lines.join('\n')));
    }

    void cancelled_dialogs_change_nothing() {
        WindowFixture window;
        window.dialogs.choose_color = [](QWidget*, const QColor&) -> std::optional<QColor> {
            return std::nullopt;
        };
        window.dialogs.open_calendar_file = [](QWidget*) -> std::optional<std::filesystem::path> {
            return std::nullopt;
        };
        window.open();
        const qsizetype before = window.log_lines().size();
        // Comparing the raw text of the settings also catches a rewrite that changes just the
        // layout and not the values.
        const std::string settings = window.settings_text();
        window.app().calendar_rows[0]->color_button->click();
        window.app().calendar_rows[0]->browse_button->click();
        QCOMPARE(window.log_lines().size(), before);
        QCOMPARE(window.settings_text(), settings);
        QCOMPARE(window.app().calendar_rows[0]->get_color(), std::string("#2196F3"));
    }

    void test_calendars_reports_each_feed() {
        FeedServer server = feed_server();
        WindowFixture window;
        // The strings from server.url() are temporaries that live until the end of this full
        // statement, so the pointers from c_str() are valid throughout the write_settings() call.
        // Moving the list into a variable of pointers first would leave them dangling.
        window.write_settings(
            {{"calendars", calendars_json({{server.url("/good.ics").c_str(), "#2196F3", "Work"},
                                           {server.url("/missing.ics").c_str(), "#F44336", ""},
                                           {server.url("/empty.ics").c_str(), "#4CAF50", ""}})}});
        window.open();
        const qsizetype before = window.log_lines().size();
        window.app().test_calendars_button->click();
        // The button is disabled for the length of the check, so its return to enabled marks the
        // end. The wait also runs the event loop, which the results need to reach the log.
        QTRY_VERIFY_WITH_TIMEOUT(window.app().test_calendars_button->isEnabled(), 60000);
        // Results come in the order of the stored list. A named feed is reported by name, an
        // unnamed one by address, and a missing feed reads the same as an empty one. One failure
        // is enough to make the summary a WARNING.
        QCOMPARE(
            window.log_lines().mid(before),
            (QStringList{"INFO: Saved 3 calendar(s)", "INFO: Testing calendar URLs...",
                         "SUCCESS: \u2713 Work (1 events)",
                         QString::fromStdString("WARNING: \u2717 " + server.url("/missing.ics") +
                                                "... (no events found)"),
                         QString::fromStdString("WARNING: \u2717 " + server.url("/empty.ics") +
                                                "... (no events found)"),
                         "WARNING: Test complete: 1 successful, 2 failed"}));
    }

    void test_calendars_without_any() {
        WindowFixture window;
        window.open();
        const qsizetype before = window.log_lines().size();
        window.app().test_calendars_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.app().test_calendars_button->isEnabled(), 60000);
        // The whole list is compared, so neither a "Saved" nor a "Testing" line may appear when
        // there is no address to check.
        QCOMPARE(window.log_lines().mid(before),
                 QStringList{"WARNING: Please add at least one calendar URL"});
    }

    void slow_feed_leaves_the_window_answering() {
        // Declared before the window and so destroyed after it: the server is still there while
        // the window is torn down.
        FeedServer server = feed_server();
        WindowFixture window;
        window.write_settings({{"calendars", calendars_json({{server.url("/slow.ics").c_str(),
                                                              "#2196F3", "Slow"}})}});
        window.open();
        auto& app = window.app();
        app.test_calendars_button->click();
        QVERIFY(!app.test_calendars_button->isEnabled());
        // Waiting until the server has the request makes sure that the checks below run in the
        // middle of a fetch and not before it began.
        QTRY_VERIFY_WITH_TIMEOUT(server.held_requested(), 60000);
        // The feed is held; the window thread still runs its timers and takes input.
        bool fired = false;
        // A zero timer fires from the event loop and not from this call, so it proves that the
        // window thread is not blocked by the held request.
        QTimer::singleShot(0, [&fired] { fired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fired, 30000);
        app.add_calendar_button->click();
        QCOMPARE(app.calendar_rows.size(), size_t{2});
        // Adding a row during the check must not enable the button again, or a second check could
        // start beside the first.
        QVERIFY(!app.test_calendars_button->isEnabled());
        QVERIFY(window.log_lines().contains("INFO: Testing calendar URLs..."));
        server.release();
        QTRY_VERIFY_WITH_TIMEOUT(app.test_calendars_button->isEnabled(), 60000);
        QCOMPARE(window.log_lines().mid(window.log_lines().size() - 2),
                 (QStringList{"SUCCESS: \u2713 Slow (1 events)",
                              "SUCCESS: Test complete: 1 successful, 0 failed"}));
    }

    void worker_lines_keep_their_order() {
        WindowFixture window;
        window.open();
        auto& app = window.app();
        const qsizetype before = window.log_lines().size();
        constexpr int LINES = 200;
        // Each worker's last act is a window action queued after its lines; it counts the
        // worker's lines already in the pane.
        std::atomic<int> seen_a{-1};
        // The value -1 means that the queued action has not run yet, which keeps it apart from an
        // action that ran and found 0 lines.
        std::atomic<int> seen_b{-1};
        auto worker = [&](const QString& tag, std::atomic<int>& seen) {
            for (int i = 0; i < LINES; ++i)
                app._log(QStringLiteral("%1 %2").arg(tag).arg(i).toStdString());
            // The action goes through the window's event queue, behind the lines logged before it.
            // It copies the tag, because the thread's own copy is gone once the thread ends, while
            // the counter it refers to belongs to the test and outlives the wait below.
            QMetaObject::invokeMethod(
                &window.root(),
                [&, tag] {
                    // The space after the tag matters: without it, "INFO: Application started"
                    // would count as a line of worker A.
                    seen = static_cast<int>(window.log_lines()
                                                .filter(QRegularExpression("^INFO: " + tag + " "))
                                                .size());
                },
                Qt::QueuedConnection);
        };
        // std::thread copies its arguments, so std::ref is needed for the worker to write to the
        // test's own counters.
        std::thread a(worker, QStringLiteral("A"), std::ref(seen_a));
        std::thread b(worker, QStringLiteral("B"), std::ref(seen_b));
        // The joins hold up the window thread, so what the workers queued there waits until the
        // next statement runs the event loop.
        a.join();
        b.join();
        QTRY_VERIFY_WITH_TIMEOUT(seen_a >= 0 && seen_b >= 0, 30000);
        // A full count of 200 shows that no line was overtaken by the action its worker queued
        // last.
        QCOMPARE(seen_a.load(), LINES);
        QCOMPARE(seen_b.load(), LINES);
        QStringList a_lines;
        QStringList b_lines;
        // Whatever is not from A lands in the B list, so a stray line from elsewhere would shift
        // the B lines and fail the comparison.
        for (const QString& line : window.log_lines().mid(before))
            (line.startsWith("INFO: A ") ? a_lines : b_lines) << line;
        // The two workers may interleave freely; what must hold is the order within each one. The
        // counts checked above guarantee 200 entries in both lists, so the indexing stays in
        // range.
        for (int i = 0; i < LINES; ++i) {
            QCOMPARE(a_lines[i], QStringLiteral("INFO: A %1").arg(i));
            QCOMPARE(b_lines[i], QStringLiteral("INFO: B %1").arg(i));
        }
    }

    void worker_line_carries_the_time_of_its_call() {
        WindowFixture window;
        window.open();
        std::thread worker([&window] { window.app()._log("from a worker", LogLevel::Warning); });
        worker.join();
        // The worker has finished, but this thread has not been back in its event loop. A time
        // taken when the line is shown would read 13:00:00 instead of 12:00:00.
        window.clock->advance(std::chrono::hours(1));  // before the window shows the line
        QTRY_VERIFY_WITH_TIMEOUT(window.log_lines().last() == "WARNING: from a worker", 30000);
        // The raw lines keep the time stamp, which log_lines() leaves out.
        QCOMPARE(window.raw_log_lines().last(),
                 QStringLiteral("[12:00:00] WARNING: from a worker"));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the generated moc code has to be included after
// it, where the full class is known.
ORVELA_GUI_TEST_MAIN(CalendarListTest)
#include "calendar_list_test.moc"
