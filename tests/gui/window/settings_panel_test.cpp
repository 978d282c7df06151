// The Settings and Sync panels through their real controls: what they show at build, the hour
// pickers and the 24-hour switch, the save and where it stops, the output folder, and the
// boxes and buttons that store on their own.
#include <QTimer>
#include <QtTest>

#include "gui_test_main.h"
#include "window_fixture.h"

using orvela::ConfigValue;
using orvela::testing::pick;
using orvela::testing::type_into;
using orvela::testing::WindowFixture;

namespace {

// Drives the panels of a real window and compares three results: what the widgets show, what the
// settings hold afterwards and what the log says. Each test builds its own WindowFixture, so no
// settings or widget state pass from one test or row to the next. Stored settings, the clock and
// the folder dialog are prepared before open(), and the widgets are reached through app() after
// it. Input takes two routes: pick() runs the combo's action and so saves, while type_into() only
// changes the text, which lets a test plant an unreadable value and then trigger the save
// elsewhere.
QStringList items_of(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

}  // namespace

// Qt Test pairs slots by name: X_data fills the table and X runs once per row. QFETCH looks a
// column up by the variable's name and type, so a renamed slot, column or variable must be changed
// on both sides.
class SettingsPanelTest : public QObject {
    Q_OBJECT

  private slots:
    void first_start_shows_the_defaults() {
        WindowFixture window;
        // Must come before open(), since the default year and the planner name are read from the
        // clock while the window is built.
        window.clock->set(window.clock->now() - std::chrono::hours(24 * 365));  // in 2025
        window.open();
        auto& app = window.app();
        // The shown year need not be one of the items: 2025 stands in the field while the ten
        // choices begin at 2026.
        QCOMPARE(app.year_var->currentText(), QStringLiteral("2025"));  // outside the list
        QCOMPARE(items_of(app.year_var).first(), QStringLiteral("2026"));
        QCOMPARE(items_of(app.year_var).size(), 10);
        QCOMPARE(app.start_combo->currentText(), QStringLiteral("8am"));
        QCOMPARE(app.end_combo->currentText(), QStringLiteral("6pm"));
        QCOMPARE(app.timezone_var->currentText(), QStringLiteral("Europe/Berlin"));
        QCOMPARE(app.timezone_var->count(), 38);
        QVERIFY(!app.use_24hr_var->isChecked());
        QCOMPARE(app.filename_var->text(), QStringLiteral("2025 Daily Planner"));
        QCOMPARE(app.folder_var->text().toStdString(),
                 (window.home() / "Documents" / "Orvela").string());
        QVERIFY(app.show_todos_var->isChecked());
        QVERIFY(!app.week_starts_sunday_var->isChecked());
        QVERIFY(!app.full_width_events_var->isChecked());
        QCOMPARE(app.daily_note_pages_var->currentText(), QStringLiteral("0"));
        // The box and the flag auto_sync_enabled are separate state, so both are checked.
        QVERIFY(app.auto_sync_var->isChecked());
        QVERIFY(app.auto_sync_enabled);
        QVERIFY(!app.show_sync_success_var->isChecked());
        QVERIFY(app.sync_button->isEnabled());
        QVERIFY(app.generate_button->isEnabled());
        QCOMPARE(app.last_sync_label->text(), QStringLiteral("Never"));
    }

    // The stored column holds JSON source, so a text value carries its own escaped quotes.
    void last_sync_text_data() {
        QTest::addColumn<QString>("stored");  // JSON; empty when absent
        QTest::addColumn<QString>("shown");
        QTest::newRow("absent") << ""
                                << "Never";
        // The next row reads 11:55 as 5 minutes ago, which puts the fixture's clock at noon. This
        // value lies two hours and half a second before that, so two full hours have passed, and
        // it also covers fractions of a second.
        QTest::newRow("two hours before now") << "\"2026-03-10T09:59:59.500000\""
                                              << "2 hours ago";
        QTest::newRow("minutes without seconds") << "\"2026-03-10 11:55\""
                                                 << "5 minutes ago";
        QTest::newRow("a week back shows the date") << "\"2026-03-03T12:00:00\""
                                                    << "mar 3, 2026 at 12:00pm";
        QTest::newRow("no date") << "\"yesterday\""
                                 << "Never";
        // A well-formed time with an offset is not converted: it shows the same text as a value
        // that is no date at all.
        QTest::newRow("with a UTC offset") << "\"2026-03-10T10:00:00+00:00\""
                                           << "Never";
    }
    void last_sync_text() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        WindowFixture window;
        // The absent row writes no settings, so the key is really missing; an empty string could
        // not be parsed as JSON anyway.
        if (!stored.isEmpty())
            window.write_settings({{"last_sync", ConfigValue::parse(stored.toStdString())}});
        window.open(false);
        QCOMPARE(window.app().last_sync_label->text(), shown);
        QCOMPARE(QString::fromStdString(window.app().last_sync_var()), shown);
    }

    // The end picker offers five hours, from 8 to 12 after the start, wrapped at 24, and the
    // middle one, 10 after, is the fallback. Start 8 gives 16 to 20 with fallback 18; start 16
    // gives 24 to 28, which wraps to 0 to 4 with fallback 26 - 24 = 2.
    void stored_hours_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("use_24hr");
        QTest::addColumn<QString>("start_text");
        QTest::addColumn<QString>("end_text");
        QTest::addColumn<QStringList>("end_options");
        // 22 is 14 hours after 8, beyond the last offered hour of 20, so the picker falls back to
        // 8 + 10 = 18.
        QTest::newRow("end outside the span is reset, not stored")
            << 8 << 22 << false << "8am"
            << "6pm" << QStringList{"4pm", "5pm", "6pm", "7pm", "8pm"};
        // Hour 24 has no label of its own. Read as 23 it still lies outside 16 to 20, so the
        // fallback applies here too.
        QTest::newRow("end 24 shows as 11pm, then is reset")
            << 8 << 24 << false << "8am"
            << "6pm" << QStringList{"4pm", "5pm", "6pm", "7pm", "8pm"};
        QTest::newRow("late start ends after midnight")
            << 16 << 2 << false << "4pm"
            << "2am" << QStringList{"12am", "1am", "2am", "3am", "4am"};
        QTest::newRow("24-hour form")
            << 8 << 18 << true << "08:00"
            << "18:00" << QStringList{"16:00", "17:00", "18:00", "19:00", "20:00"};
    }
    // The pickers may correct the end they show, but building the window must not write that
    // correction back: the last check expects the raw stored number, 24 included.
    void stored_hours() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, use_24hr);
        QFETCH(QString, start_text);
        QFETCH(QString, end_text);
        QFETCH(QStringList, end_options);
        WindowFixture window;
        window.write_settings(
            {{"start_hour", start}, {"end_hour", end}, {"use_24hr_clock", use_24hr}});
        window.open();
        QCOMPARE(window.app().start_combo->currentText(), start_text);
        QCOMPARE(window.app().end_combo->currentText(), end_text);
        QCOMPARE(items_of(window.app().end_combo), end_options);
        QCOMPARE(window.settings()["end_hour"].get<int>(), end);  // until the next save
    }

    // The end starts out as the default 18 in each row. It stays if the new start still offers it
    // and otherwise moves to start + 10, wrapped at 24.
    void picking_day_start_data() {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QStringList>("end_options");
        QTest::addColumn<QString>("end_text");
        QTest::addColumn<int>("stored_start");
        QTest::addColumn<int>("stored_end");
        QTest::newRow("noon offers ends up to midnight")
            << "12pm" << QStringList{"8pm", "9pm", "10pm", "11pm", "12am"} << "10pm" << 12 << 22;
        QTest::newRow("4pm ends after midnight")
            << "4pm" << QStringList{"12am", "1am", "2am", "3am", "4am"} << "2am" << 16 << 2;
        // 23 + 8 = 31 wraps to 7 and 23 + 12 = 35 wraps to 11; the fallback is 33 - 24 = 9.
        QTest::newRow("11pm ends next morning")
            << "11pm" << QStringList{"7am", "8am", "9am", "10am", "11am"} << "9am" << 23 << 9;
        // Start 9 offers 17 to 21, which includes 18, so the end stays at 6pm and does not move to
        // 9 + 10 = 19.
        QTest::newRow("9am keeps the end within reach")
            << "9am" << QStringList{"5pm", "6pm", "7pm", "8pm", "9pm"} << "6pm" << 9 << 18;
    }
    // One pick of the start does three things: it rebuilds the end list, adjusts the end if needed
    // and stores both hours.
    void picking_day_start() {
        QFETCH(QString, picked);
        QFETCH(QStringList, end_options);
        QFETCH(QString, end_text);
        QFETCH(int, stored_start);
        QFETCH(int, stored_end);
        WindowFixture window;
        window.open();
        pick(window.app().start_combo, picked);
        QCOMPARE(items_of(window.app().end_combo), end_options);
        QCOMPARE(window.app().end_combo->currentText(), end_text);
        QCOMPARE(window.settings()["start_hour"].get<int>(), stored_start);
        QCOMPARE(window.settings()["end_hour"].get<int>(), stored_end);
    }

    // Picking the end saves the start field's current text as well. 13:30 is accepted though the
    // 12-hour form is in use, and only its hour is kept. The end is stored as picked: 19 is less
    // than 8 hours after 13, so the save does not apply the span rule.
    void typed_start_is_stored_by_the_next_pick() {
        WindowFixture window;
        window.open();
        type_into(window.app().start_combo, "13:30");
        QVERIFY(!window.settings().contains("start_hour"));  // typing stores nothing
        pick(window.app().end_combo, "7pm");
        QCOMPARE(window.settings()["start_hour"].get<int>(), 13);
        QCOMPARE(window.settings()["end_hour"].get<int>(), 19);
    }

    void clock_switch_keeps_both_hours_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("start_24");
        QTest::addColumn<QString>("end_24");
        QTest::addColumn<int>("stored_start");
        QTest::addColumn<int>("stored_end");
        QTest::newRow("8am to 6pm") << "8am"
                                    << "6pm"
                                    << "08:00"
                                    << "18:00" << 8 << 18;
        QTest::newRow("midnight start") << "12am"
                                        << "10am"
                                        << "00:00"
                                        << "10:00" << 0 << 10;
        // 3am is 11 hours after 4pm, not the fallback of 2am, so this row would fail if the switch
        // reset the end instead of converting it.
        QTest::newRow("end after midnight") << "4pm"
                                            << "3am"
                                            << "16:00"
                                            << "03:00" << 16 << 3;
    }
    void clock_switch_keeps_both_hours() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, start_24);
        QFETCH(QString, end_24);
        QFETCH(int, stored_start);
        QFETCH(int, stored_end);
        WindowFixture window;
        window.open();
        auto& app = window.app();
        // The start goes first because picking it rebuilds the end list: 3am can be chosen only
        // once the start is 4pm.
        pick(app.start_combo, start);
        pick(app.end_combo, end);
        app.use_24hr_var->click();
        QCOMPARE(app.start_combo->currentText(), start_24);
        QCOMPARE(app.end_combo->currentText(), end_24);
        // The start list is relabelled too, with all 24 hours from midnight on, not just the
        // selected text.
        QCOMPARE(items_of(app.start_combo).first(), QStringLiteral("00:00"));
        QCOMPARE(app.start_combo->count(), 24);
        QVERIFY(items_of(app.end_combo).contains(end_24));
        QCOMPARE(window.settings()["use_24hr_clock"].get<bool>(), true);
        QCOMPARE(window.settings()["start_hour"].get<int>(), stored_start);
        QCOMPARE(window.settings()["end_hour"].get<int>(), stored_end);
        // Switching back must give the original labels, so the conversion loses nothing in either
        // direction.
        app.use_24hr_var->click();
        QCOMPARE(app.start_combo->currentText(), start);
        QCOMPARE(app.end_combo->currentText(), end);
        QCOMPARE(window.settings()["use_24hr_clock"].get<bool>(), false);
    }

    // The box itself flips, but with one hour unreadable neither list is relabelled and nothing is
    // saved, not even the new clock form.
    void clock_switch_with_an_unreadable_hour_changes_nothing() {
        WindowFixture window;
        window.open();
        auto& app = window.app();
        type_into(app.start_combo, "soon");
        // Both snapshots are taken after the typing, so a difference can only come from the click.
        const QStringList end_options = items_of(app.end_combo);
        const std::string before = window.settings_text();
        app.use_24hr_var->click();
        QVERIFY(app.use_24hr_var->isChecked());
        QCOMPARE(app.start_combo->currentText(), QStringLiteral("soon"));
        QCOMPARE(items_of(app.start_combo).first(), QStringLiteral("12am"));
        QCOMPARE(items_of(app.end_combo), end_options);
        QCOMPARE(window.settings_text(), before);
    }

    // The save writes its keys in a fixed order and ends at the first one it cannot read.
    // stored_keys is therefore the position of the bad key, counted from 0: daily_note_pages has
    // nine keys before it, so 9 take their new values.
    void save_stops_at_an_unreadable_key_data() {
        QTest::addColumn<QString>("bad_key");
        QTest::addColumn<int>("stored_keys");  // how many of the twelve take the new values
        QTest::newRow("all readable") << "" << 12;
        QTest::newRow("year") << "default_year" << 0;
        QTest::newRow("day start") << "start_hour" << 1;
        QTest::newRow("day end") << "end_hour" << 2;
        QTest::newRow("note pages") << "daily_note_pages" << 9;
    }
    // Gives each field but the clock form a value other than its default, triggers a single save
    // through the time zone and checks on which side of the stop each key fell.
    void save_stops_at_an_unreadable_key() {
        QFETCH(QString, bad_key);
        QFETCH(int, stored_keys);
        WindowFixture window;
        window.open();
        auto& app = window.app();
        // New texts everywhere, set without running any action.
        type_into(app.year_var, bad_key == "default_year" ? "20x7" : "2027");
        type_into(app.start_combo, bad_key == "start_hour" ? "early" : "9am");
        type_into(app.end_combo, bad_key == "end_hour" ? "late" : "7pm");
        for (QCheckBox* box : {app.show_todos_var, app.week_starts_sunday_var,
                               app.show_sync_success_var, app.full_width_events_var}) {
            // toggle() would otherwise emit the box's signals and could save early. The blocker
            // lasts for one pass of the loop, so the box works normally afterwards.
            const QSignalBlocker quiet(box);
            box->toggle();
        }
        type_into(app.daily_note_pages_var, bad_key == "daily_note_pages" ? "two" : "2");
        app.folder_var->setText("/srv/planners");
        // The save drops the extension, which is why the table below expects Plan.
        app.filename_var->setText("Plan.pdf");
        // Picking a zone saves.
        pick(app.timezone_var, "Asia/Tokyo");
        const ConfigValue stored = window.settings();
        // The order is part of the test: it must follow the order in which the save writes,
        // because the index is compared with stored_keys. A new key belongs at its place in the
        // save, with the counts in the rows and the loop bound adjusted.
        const std::pair<const char*, ConfigValue> new_values[] = {
            {"default_year", 2027},
            {"start_hour", 9},
            {"end_hour", 19},
            {"timezone", "Asia/Tokyo"},
            {"show_todos", false},
            {"week_starts_sunday", true},
            {"use_24hr_clock", false},
            {"show_sync_success_message", true},
            {"full_width_events", true},
            {"daily_note_pages", 2},
            {"sync_folder", "/srv/planners"},
            {"pdf_filename", "Plan"},
        };
        for (int i = 0; i < 12; ++i) {
            const auto& [key, value] = new_values[i];
            // Keys before the stop must hold the new value. Those from the stop on may be missing
            // or hold an older value, as long as it is not the new one.
            if (i < stored_keys) {
                // stored is const, so [] cannot add a missing key; contains() has to be asked
                // first. The key serves as the failure message, naming the entry that broke.
                QVERIFY2(stored.contains(key) && stored[key] == value, key);
            } else if (std::string_view(key) != "use_24hr_clock") {  // unchanged here
                // use_24hr_clock is left out because its expected value, false, is also its
                // default, so finding it would not show that the save got that far.
                QVERIFY2(!stored.contains(key) || stored[key] != value, key);
            }
        }
    }

    // The suffix match is case-sensitive and removes one .pdf at most: a.pdf.pdf keeps its first.
    void name_field_stores_on_return_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lower-case .pdf is dropped") << "Plan.pdf"
                                                    << "Plan";
        QTest::newRow("upper-case PDF stays") << "Plan.PDF"
                                              << "Plan.PDF";
        QTest::newRow("only the last .pdf goes") << "a.pdf.pdf"
                                                 << "a.pdf";
    }
    void name_field_stores_on_return() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        WindowFixture window;
        window.open();
        window.app().filename_var->setFocus();
        window.app().filename_var->setText(typed);
        // setText() does not count as finished editing; the Return key does, and that is what
        // stores the name.
        QTest::keyClick(window.app().filename_var, Qt::Key_Return);
        QCOMPARE(QString::fromStdString(window.settings()["pdf_filename"].get<std::string>()),
                 stored);
    }

    // The dialog opens in the typed folder if it exists and otherwise in Documents under the home
    // folder.
    void output_folder_dialog_data() {
        QTest::addColumn<bool>("typed_folder_exists");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("picked, opened in the typed folder") << true << false;
        QTest::newRow("picked, opened in Documents") << false << false;
        QTest::newRow("cancelled") << true << true;
    }
    void output_folder_dialog() {
        QFETCH(bool, typed_folder_exists);
        QFETCH(bool, cancel);
        WindowFixture window;
        QString opened_in;
        const QString picked = QString::fromStdString((window.home() / "picked").string());
        // Takes the place of the real dialog: it records the folder it is asked to open in and
        // answers with the picked path, or with nullopt for a cancel.
        window.dialogs.choose_folder = [&](QWidget*,
                                           const QString& start) -> std::optional<QString> {
            opened_in = start;
            if (cancel)
                return std::nullopt;
            return picked;
        };
        window.open();
        const std::filesystem::path typed = window.home() / "typed";
        // Only the folder on disk differs between the rows; the text in the field is the same, so
        // the choice of start folder rests on whether that path exists.
        if (typed_folder_exists)
            std::filesystem::create_directories(typed);
        window.app().folder_var->setText(QString::fromStdString(typed.string()));
        // Counted after the window has opened and the field is filled, so a cancelled dialog must
        // add no line and leave the settings text exactly as it was.
        const qsizetype lines_before = window.log_lines().size();
        const std::string before = window.settings_text();
        window.app().folder_button->click();
        QCOMPARE(opened_in.toStdString(),
                 typed_folder_exists ? typed.string() : (window.home() / "Documents").string());
        if (cancel) {
            QCOMPARE(window.log_lines().size(), lines_before);
            QCOMPARE(window.settings_text(), before);
            return;
        }
        QCOMPARE(window.app().folder_var->text(), picked);
        QCOMPARE(QString::fromStdString(window.settings()["sync_folder"].get<std::string>()),
                 picked);
        QCOMPARE(window.log_lines().last(), "INFO: Output folder changed to: " + picked);
    }

    // This key is not among the twelve of the common save. The click has to store it and change
    // the running window's flag as well.
    void auto_sync_box_stores_its_own_key() {
        WindowFixture window;
        window.open();
        window.app().auto_sync_var->click();
        QCOMPARE(window.settings()["auto_sync_on_connect"].get<bool>(), false);
        QVERIFY(!window.app().auto_sync_enabled);
        QCOMPARE(window.log_lines().last(), QStringLiteral("INFO: Auto-sync disabled"));
    }

    void generate_buttons_store_settings_then_calendars_data() {
        QTest::addColumn<bool>("sync");
        QTest::addColumn<bool>("readable_year");
        QTest::newRow("Generate Planner") << false << true;
        QTest::newRow("Generate & Sync") << true << true;
        QTest::newRow("unreadable year stops before the calendars") << false << false;
    }
    // A click saves the settings, then the calendars, then starts the run. The year is the first
    // key saved, so an unreadable one ends the chain at once and no calendars key appears.
    void generate_buttons_store_settings_then_calendars() {
        QFETCH(bool, sync);
        QFETCH(bool, readable_year);
        WindowFixture window;
        window.open();
        auto& app = window.app();
        // A file that is not there: a Generate run that starts reads nothing off this machine.
        const std::string address = "file://" + (window.home() / "absent.ics").string();
        app.calendar_rows[0]->url_entry->setText(QString::fromStdString(address));
        type_into(app.year_var, readable_year ? "2027" : "next");
        const qsizetype before = window.log_lines().size();
        (sync ? app.sync_button : app.generate_button)->click();
        // Read straight after the click, without waiting for events, so what is found here was
        // stored within the click itself.
        const ConfigValue stored = window.settings();
        QCOMPARE(stored.contains("calendars"), readable_year);
        // Drops the lines logged while the window opened, so index 0 is the first line caused by
        // the click.
        const QStringList lines = window.log_lines().mid(before);
        if (readable_year) {
            QCOMPARE(stored["default_year"].get<int>(), 2027);
            QCOMPARE(stored["calendars"].size(), size_t{1});
            // Stored before the run starts.
            QCOMPARE(lines.value(0), QStringLiteral("INFO: Saved 1 calendar(s)"));
            // value() gives an empty string for a missing index, so a line that was never logged
            // fails the comparison instead of reading past the end of the list.
            QCOMPARE(lines.value(1), sync ? "INFO: Starting sync process..."
                                          : "INFO: Starting planner generation...");
        }
        // Keeps events running until the run is over and the button is enabled again, so the
        // fixture is not destroyed in the middle of a run.
        QTRY_VERIFY_WITH_TIMEOUT(app.generate_button->isEnabled(), 60000);
    }
};

// The .moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
ORVELA_GUI_TEST_MAIN(SettingsPanelTest)
#include "settings_panel_test.moc"
