// The Generate & Sync button: the warning for an empty list, the tablet absent, a sync through a
// web interface served on loopback (its lines, Last Sync, the stored document, the success box),
// a failed upload, and presses while a Sync run goes.
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <httplib.h>

#include <atomic>
#include <thread>

#include "core/utils/file_descriptor.h"
#include "core/workflow/run_lock.h"
#include "gui_test_main.h"
#include "support/feed_server.h"
#include "support/temp_home.h"
#include "window_fixture.h"

using orvela::ConfigValue;
using orvela::FileDescriptor;
using orvela::testing::FeedServer;
using orvela::testing::TWO_EVENT_FEED;
using orvela::testing::WindowFixture;

namespace {

// The tests compare against this stamp and the document id below to tell a run that saved new
// values from one that left the settings alone. By the fixture's clock the stamp shows as "1 day
// ago".
constexpr const char* EARLIER_SYNC = "2026-03-09T12:00:00.000000";
constexpr const char* EARLIER_DOCUMENT = "5a1f0c2e-0000-4000-8000-000000000001";

// The tablet's USB web interface on loopback: its page, and uploads answered with `status`.
class WebInterface {
  public:
    // Both routes are registered and the port is bound before the thread starts, so port() is
    // valid as soon as the constructor returns and no handler is added while requests are being
    // served.
    WebInterface() {
        _server.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html>reMarkable</html>", "text/html");
        });
        // Counts attempts, not successes: an upload with a "file" part raises the counter even
        // when the answer is 500. A request without that part gets the same answer but is not
        // counted.
        _server.Post("/upload",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         if (request.has_file("file"))
                             ++uploads;
                         response.status = status.load();
                     });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // Waits in steps of 1 ms, at most 5000 of them, until the server listens. The destructor
        // relies on this, because stop() acts on a running server and the join would otherwise
        // wait for a loop that nobody ended.
        for (int i = 0; i < 5000 && !_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() makes listen_after_bind() return, which lets the join finish. Destroying a
    // std::thread that is still joinable would terminate the program.
    ~WebInterface() {
        _server.stop();
        _thread.join();
    }
    int port() const { return _port; }

    // Atomic because the handlers run on the server's threads while the test sets the status and
    // reads the count. The status is read anew for each upload.
    std::atomic<int> status{200};
    std::atomic<int> uploads{0};

  private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

// An SSH port that takes connections and closes them at once: the tablet answers there, but
// no upload gets through it.
class ClosingPort {
  public:
    ClosingPort() : _socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // Value initialisation leaves sin_port at 0, so the kernel picks a free port and
        // getsockname() below reads back which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_socket.get(), 8) != 0 ||
            ::getsockname(_socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            qFatal("cannot listen on loopback");
        }
        _port = ntohs(address.sin_port);
        // The jthread's destructor requests a stop and joins. The 50 ms limit on poll() lets the
        // loop notice that request even when nobody connects; a plain blocking accept would hold
        // up the join.
        _thread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                pollfd watch{_socket.get(), POLLIN, 0};
                if (::poll(&watch, 1, 50) == 1)
                    FileDescriptor(::accept4(_socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
            }
        });
    }
    int port() const { return _port; }

  private:
    // Declared before the thread, and so destroyed after it: the loop never polls a descriptor
    // that has already been closed.
    FileDescriptor _socket;
    int _port = 0;
    std::jthread _thread;
};

// Written before open(), so that the window starts with one calendar, an earlier sync and a stored
// document. The year 2026 is also the one the tests pass to get_pdf_path().
ConfigValue settings_with_feed(const std::string& url, const std::string& folder) {
    return {
        {"calendars", ConfigValue::array({{{"url", url}, {"color", "#2196F3"}, {"name", "Work"}}})},
        {"default_year", 2026},
        {"timezone", "Europe/Berlin"},
        {"sync_folder", folder},
        // Runs start by a press only: the device monitor sees this loopback tablet too.
        {"auto_sync_on_connect", false},
        {"last_sync", EARLIER_SYNC},
        {"device_doc_uuid", EARLIER_DOCUMENT}};
}

// The log from the run's start line on.
QStringList run_lines(const WindowFixture& window) {
    // Searches from the end, so after a second press in the same window the result holds the
    // second run alone.
    const QStringList lines = window.log_lines();
    const qsizetype start = lines.lastIndexOf(QStringLiteral("INFO: Starting sync process..."));
    // Without the check a start of -1 would make mid() return the whole list, and a window that
    // never ran would seem to have run lines.
    return start < 0 ? QStringList() : lines.mid(start);
}

struct ShownBox {
    QString title;
    QString text;
};

}  // namespace

// Tests that start a run press sync_button and take generate_button being enabled again as the
// sign that the run is over; the log, labels, settings and files are checked after that.
class GenerateAndSyncTest : public QObject {
    Q_OBJECT

  private slots:
    void empty_list_only_warns() {
        WindowFixture window;
        window.open();  // no calendars stored: one blank row
        auto& app = window.app();
        app.sync_button->click();
        // There is no wait here: click() calls its slots directly, so the warning has to be logged
        // before it returns.
        QCOMPARE(window.log_lines().last(),
                 QStringLiteral("WARNING: Please add at least one calendar"));
        QVERIFY(run_lines(window).isEmpty());
        QVERIFY(app.generate_button->isEnabled());
        QVERIFY(app.sync_button->isEnabled());
        QVERIFY(app.run_step_label->text().isEmpty());
    }

    void absent_tablet_gives_the_hint_and_brings_the_buttons_back() {
        // Declared before the window, so the feed file is deleted only after the window is gone.
        const orvela::testing::TempDir feeds;
        orvela::testing::write_file(feeds.path() / "work.ics", TWO_EVENT_FEED);
        WindowFixture window;  // its tablet endpoint: a closed port on loopback
        const std::filesystem::path folder = window.home() / "out";
        window.write_settings(
            settings_with_feed("file://" + (feeds.path() / "work.ics").string(), folder.string()));
        window.open();
        auto& app = window.app();
        app.sync_button->click();
        // Checked straight after the click, because the wait on the next line would pass at once
        // if the button had not been disabled yet.
        QVERIFY(!app.generate_button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(app.generate_button->isEnabled(), 60000);
        // The exact list also shows that detection comes first: with no tablet there is no line
        // about fetching events or generating a PDF.
        QCOMPARE(
            run_lines(window),
            (QStringList{"INFO: Starting sync process...", "INFO: Detecting reMarkable device...",
                         "ERROR: \u274c reMarkable not detected",
                         "INFO: Please connect device via USB and power it on"}));
        QVERIFY(app.sync_button->isEnabled());
        QVERIFY(app.run_step_label->text().isEmpty());
        QCOMPARE(app.last_sync_label->text(), QStringLiteral("1 day ago"));
        // The stored stamp feeds the label but not this field, which stays at 0 until a run
        // completes in this window.
        QCOMPARE(app.last_sync_completed, 0.0);
        QVERIFY(!std::filesystem::exists(app.config->get_pdf_path(2026)));
        QCOMPARE(window.settings().at("last_sync"), EARLIER_SYNC);
    }

    // A sync of orvela-cli holds the settings folder's run lock: the window's run is refused at
    // once with a line naming it, and the next press runs once the lock is free.
    void a_held_run_lock_refuses_the_run() {
        const orvela::testing::TempDir feeds;
        orvela::testing::write_file(feeds.path() / "work.ics", TWO_EVENT_FEED);
        WindowFixture window;
        window.write_settings(settings_with_feed("file://" + (feeds.path() / "work.ics").string(),
                                                 (window.home() / "out").string()));
        window.open();
        auto& app = window.app();
        // flock(2) locks belong to the open file: this one blocks the window's own.
        auto held = std::make_unique<orvela::RunLock>(app.config->config_dir());
        app.sync_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(app.generate_button->isEnabled(), 60000);
        // The process named is the test itself, since the lock that blocks the run was taken in
        // this same process.
        const QString refused =
            QStringLiteral(
                "ERROR: \u2717 Error during sync: Another sync run (process %1) is going on with "
                "these settings; try again when it has finished.")
                .arg(QCoreApplication::applicationPid());
        QCOMPARE(run_lines(window), (QStringList{"INFO: Starting sync process...", refused}));
        QVERIFY(app.run_step_label->text().isEmpty());
        QVERIFY(!std::filesystem::exists(app.config->get_pdf_path(2026)));

        // The lock sits in a unique_ptr so that it can be dropped here, in mid-test, before the
        // second press.
        held.reset();
        app.sync_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(app.generate_button->isEnabled(), 60000);
        // Two lines are enough: reaching detection proves that the run got past the lock. The
        // absent tablet ends it soon after.
        QCOMPARE(run_lines(window).mid(0, 2),
                 (QStringList{"INFO: Starting sync process...",
                              "INFO: Detecting reMarkable device..."}));
    }

    void web_interface_sync_data() {
        QTest::addColumn<int>("upload_status");
        QTest::addColumn<bool>("success_box_ticked");
        QTest::newRow("synced, success box off") << 200 << false;
        QTest::newRow("synced, success box ticked") << 200 << true;
        // The box is ticked in this row so that its absence can only come from the failed upload,
        // not from the setting.
        QTest::newRow("upload refused") << 500 << true;
    }
    void web_interface_sync() {
        QFETCH(int, upload_status);
        QFETCH(bool, success_box_ticked);
        const bool synced = upload_status == 200;
        const orvela::testing::TempDir feeds;
        orvela::testing::write_file(feeds.path() / "work.ics", TWO_EVENT_FEED);
        // Both servers are declared before the window, so they outlive it and stay reachable for
        // as long as it exists.
        WebInterface web;
        web.status = upload_status;
        const ClosingPort ssh;
        WindowFixture window;
        // Set before open(). Both ports accept connections, but only the web one gives an answer,
        // hence the "USB Web Interface" line expected below.
        window.tablet_endpoint = {"127.0.0.1", ssh.port(), web.port()};
        std::vector<ShownBox> boxes;
        // Records the texts instead of opening a box, so nothing has to be closed for the run to
        // go on.
        window.dialogs.show_info = [&boxes](QWidget*, const QString& title, const QString& text) {
            boxes.push_back({title, text});
        };
        ConfigValue settings = settings_with_feed("file://" + (feeds.path() / "work.ics").string(),
                                                  (window.home() / "out").string());
        settings["show_sync_success_message"] = success_box_ticked;
        window.write_settings(settings);
        window.open();
        auto& app = window.app();
        // Makes sure the stored choice reached the checkbox, since the number of boxes expected at
        // the end depends on it.
        QCOMPARE(app.show_sync_success_var->isChecked(), success_box_ticked);
        // The SSH port drops every connection; a reset is retried at once.
        app.sync_manager->set_retry_wait([](std::chrono::seconds) {});

        app.sync_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(app.generate_button->isEnabled(), 120000);
        const QString file = QString::fromStdString(app.config->get_pdf_filename(2026));
        // Shared by all three rows, because the upload status can make a difference only after the
        // last of these lines.
        const QStringList up_to_upload{"INFO: Starting sync process...",
                                       "INFO: Detecting reMarkable device...",
                                       "SUCCESS: \u2713 Device detected: USB Web Interface",
                                       "INFO: Fetching latest calendar events...",
                                       "INFO: Found 2 events across 2 days",
                                       "INFO: Generating updated planner PDF...",
                                       "SUCCESS: PDF generated: " + file,
                                       "INFO: Syncing to reMarkable device..."};
        const QStringList lines = run_lines(window);
        QCOMPARE(lines.mid(0, up_to_upload.size()), up_to_upload);
        QVERIFY(app.sync_button->isEnabled());
        QVERIFY(app.run_step_label->text().isEmpty());
        // A web upload makes a new document: the stored one stays as it was.
        QCOMPARE(window.settings().at("device_doc_uuid"), EARLIER_DOCUMENT);
        // Holds for the refused upload too: the PDF is written before the upload is tried, and a
        // failure leaves it in place.
        QVERIFY(std::filesystem::is_regular_file(app.config->get_pdf_path(2026)));
        if (synced) {
            QCOMPARE(lines.mid(up_to_upload.size()),
                     (QStringList{"SUCCESS: \u2713 Successfully synced to device!",
                                  "INFO: File: " + file + " | Events: 2",
                                  "INFO: \u2713 Document synced successfully"}));
            QCOMPARE(web.uploads.load(), 1);
            QCOMPARE(app.last_sync_label->text(), QStringLiteral("Just now"));
            QVERIFY(window.settings().at("last_sync") != EARLIER_SYNC);
            // Seconds since the epoch, taken from the test clock, so the expected value does not
            // depend on how long the run took.
            QCOMPARE(app.last_sync_completed,
                     std::chrono::duration<double>(orvela::testing::test_now().time_since_epoch())
                         .count());
        } else {
            // One ERROR entry, which carries the whole text over several lines.
            QCOMPARE(lines.value(up_to_upload.size()),
                     QStringLiteral("ERROR: \u2717 Sync failed: USB Web Interface Upload Failed"));
            // Counts over the window's whole log, not just this run, so an error logged while
            // opening would also fail the test.
            QCOMPARE(window.log_lines().filter(QStringLiteral("ERROR: ")).size(), 1);
            QVERIFY(lines.filter(QStringLiteral("Successfully synced")).isEmpty());
            // The end of the error text is also the last line of the log, so nothing was logged
            // after the failure.
            QCOMPARE(window.raw_log_lines().last(),
                     QStringLiteral("Try refreshing the connection by unplugging and reconnecting "
                                    "the USB cable."));
            QCOMPARE(app.last_sync_label->text(), QStringLiteral("1 day ago"));
            QCOMPARE(window.settings().at("last_sync"), EARLIER_SYNC);
            QCOMPARE(app.last_sync_completed, 0.0);
        }
        const bool box_expected = synced && success_box_ticked;
        // The rows give 0, 1 and 0 boxes. The braces produce a size_t because QCOMPARE wants the
        // same type on both sides.
        QCOMPARE(boxes.size(), size_t{box_expected ? 1u : 0u});
        if (box_expected) {
            QCOMPARE(boxes[0].title, QStringLiteral("Sync Successful"));
            QCOMPARE(boxes[0].text, QStringLiteral("Your calendar was successfully generated and "
                                                   "is now available on your device!"));
        }
    }

    void presses_during_a_sync_run_are_refused() {
        // The server holds back /held.ics until release(), which keeps the run in its fetch step
        // while the presses are tried.
        FeedServer feeds({}, "/held.ics", TWO_EVENT_FEED);
        WebInterface web;
        const ClosingPort ssh;
        WindowFixture window;
        window.tablet_endpoint = {"127.0.0.1", ssh.port(), web.port()};
        window.write_settings(
            settings_with_feed(feeds.url("/held.ics"), (window.home() / "out").string()));
        window.open();
        auto& app = window.app();

        app.sync_button->click();
        orvela::testing::expect_presses_refused_during_a_run(window, feeds);
        // A failed check inside the helper returns from the helper only, so the test has to ask
        // for the failure and stop here itself.
        if (QTest::currentTestFailed())
            return;
        feeds.release();

        QTRY_VERIFY_WITH_TIMEOUT(app.generate_button->isEnabled(), 120000);
        // A single upload shows that the refused presses were dropped, not queued to run later.
        QCOMPARE(web.uploads.load(), 1);
        QCOMPARE(window.log_lines().count(QStringLiteral("INFO: Starting sync process...")), 1);
        QCOMPARE(app.last_sync_label->text(), QStringLiteral("Just now"));
        // The next press starts a run again.
        app.sync_button->click();
        QVERIFY(!app.generate_button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(app.generate_button->isEnabled(), 120000);
        // The counter covers both runs, so 2 means one more upload. The feed was already released,
        // so this run is not held.
        QCOMPARE(web.uploads.load(), 2);
    }
};

ORVELA_GUI_TEST_MAIN(GenerateAndSyncTest)
#include "generate_and_sync_test.moc"
