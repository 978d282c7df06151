// The Generate Planner button: the warning for an empty list, a run against feeds served on
// loopback (its lines, the buttons, the step line, Last Sync, the file), a failed run, and
// presses while a run goes.
#include <QtTest>

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "gui_test_main.h"
#include "support/feed_server.h"
#include "window_fixture.h"

using orvela::ConfigValue;
using orvela::testing::FeedServer;
using orvela::testing::TWO_EVENT_FEED;
using orvela::testing::WindowFixture;

namespace {

// The stamp is what the label shows as "1 day ago", and what the tests compare with to see whether
// a run saved a new one.
ConfigValue settings_with_feed(const std::string& url, const std::string& folder) {
    return {
        {"calendars", ConfigValue::array({{{"url", url}, {"color", "#2196F3"}, {"name", "Work"}}})},
        {"default_year", 2026},
        {"timezone", "Europe/Berlin"},
        {"sync_folder", folder},
        {"last_sync", "2026-03-09T12:00:00.000000"}};
}

}  // namespace

class GeneratePlannerTest : public QObject {
    Q_OBJECT

  private slots:
    // The checks follow the click with no wait, so the warning must come from the click itself and
    // the buttons must never be left disabled.
    void empty_list_only_warns() {
        WindowFixture window;
        window.open();  // no calendars stored: one blank row
        auto& app = window.app();
        app.generate_button->click();
        QCOMPARE(window.log_lines().last(),
                 QStringLiteral("WARNING: Please add at least one calendar"));
        QVERIFY(window.log_lines().filter("Starting planner generation").isEmpty());
        QVERIFY(app.generate_button->isEnabled());
        QVERIFY(app.sync_button->isEnabled());
        QVERIFY(app.run_step_label->text().isEmpty());
    }

    void run_reports_its_steps_and_refuses_a_second_press() {
        FeedServer server({}, "/held.ics", TWO_EVENT_FEED);
        WindowFixture window;
        // The test creates neither of these two folder levels, yet expects the finished file below
        // them.
        const std::filesystem::path folder = window.home() / "out" / "planners";
        window.write_settings(settings_with_feed(server.url("/held.ics"), folder.string()));
        window.open();
        auto& app = window.app();
        QCOMPARE(app.last_sync_label->text(), QStringLiteral("1 day ago"));
        // Marks where the log stood after opening, so that mid(before) keeps only what the press
        // and the run added.
        const qsizetype before = window.log_lines().size();

        app.generate_button->click();
        // Must come before release(): the run is still waiting for its feed here, and once that
        // arrives the run could finish before the extra presses are made.
        orvela::testing::expect_presses_refused_during_a_run(window, server);
        if (QTest::currentTestFailed())
            return;
        server.release();

        QTRY_VERIFY_WITH_TIMEOUT(app.generate_button->isEnabled(), 60000);
        const QString path = QString::fromStdString(app.config->get_pdf_path(2026).string());
        QStringList lines = window.log_lines().mid(before);
        // The refused presses and the saving of the calendar list log lines of their own in
        // between. They are taken out so that the run's steps can be compared exactly and in
        // order.
        lines.removeAll("INFO: A run is already in progress");
        lines.removeAll("INFO: Saved 1 calendar(s)");
        QCOMPARE(lines,
                 (QStringList{"INFO: Starting planner generation...",
                              "INFO: Fetching calendar events...",
                              "INFO: Found 2 events across 2 days", "INFO: Generating PDF...",
                              "SUCCESS: \u2713 Planner generated successfully: " + path}));
        QVERIFY(app.sync_button->isEnabled());
        // The same label read "1 day ago" before the press, so the change comes from this run.
        QCOMPARE(app.last_sync_label->text(), QStringLiteral("Just now"));
        QVERIFY(app.run_step_label->text().isEmpty());
        QVERIFY(std::filesystem::is_regular_file(path.toStdString()));
        QVERIFY(window.settings().at("last_sync") != "2026-03-09T12:00:00.000000");
    }

    void failed_run_keeps_last_sync() {
        FeedServer server({}, "/held.ics", TWO_EVENT_FEED);
        WindowFixture window;
        const std::filesystem::path folder = window.home() / "out";
        // The server was given /held.ics and not this path, so the fetch fails without any
        // release().
        window.write_settings(settings_with_feed(server.url("/missing.ics"), folder.string()));
        window.open();
        auto& app = window.app();
        app.generate_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(app.generate_button->isEnabled(), 60000);
        const QStringList errors = window.log_lines().filter(QStringLiteral("ERROR: "));
        QCOMPARE(errors.size(), 1);
        // Only the start is compared, as the rest is the reason for the failure. The whole line is
        // printed if the check fails.
        QVERIFY2(errors[0].startsWith("ERROR: \u2717 Error generating planner: "),
                 qPrintable(errors[0]));
        QVERIFY(app.sync_button->isEnabled());
        QCOMPARE(app.last_sync_label->text(), QStringLiteral("1 day ago"));
        QVERIFY(app.run_step_label->text().isEmpty());
        // The label and the stored stamp are checked separately, since a failed run could leave
        // one and change the other.
        QCOMPARE(window.settings().at("last_sync"), "2026-03-09T12:00:00.000000");
        QVERIFY(!std::filesystem::exists(app.config->get_pdf_path(2026)));
        // The next press starts a run again.
        app.generate_button->click();
        // Proves that the second run has begun; otherwise the wait below could pass at once on a
        // button that was never disabled.
        QVERIFY(!app.generate_button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(app.generate_button->isEnabled(), 60000);
    }
};

// Expands to main(). The .moc include after it is needed because the Q_OBJECT class is defined in
// this source file and not in a header.
ORVELA_GUI_TEST_MAIN(GeneratePlannerTest)
#include "generate_planner_test.moc"
