// One window for one test: a temporary HOME with its settings file, a clock that stands still,
// a credential store in memory, answers for the dialogs, and the log read back as lines.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/remarkable_planner_app.h"
#include "core/config/config_json.h"
#include "core/config/credential_store.h"
#include "core/device/tablet_endpoint.h"
#include "core/utils/clock.h"
#include "support/feed_server.h"
#include "support/loopback_tablet.h"

namespace orvela::testing {

// A feed of two timed events in March 2026, for the runs' tests.
inline constexpr const char* TWO_EVENT_FEED =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvela tests//EN\r\n"
    "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260315T100000Z\r\n"
    "DTEND:20260315T110000Z\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b@test\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260316T100000Z\r\n"
    "DTEND:20260316T110000Z\r\nSUMMARY:Review\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// 10 March 2026, 12:00 local time.
std::chrono::system_clock::time_point test_now();

class WindowFixture {
  public:
    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    std::filesystem::path home() const;
    std::filesystem::path config_file() const;
    std::filesystem::path resource_base() const;
    // Writes the settings file before the window is built.
    void write_settings(const ConfigValue& settings);
    std::string settings_text() const;
    ConfigValue settings() const;

    // Builds the window; `wait_for_start` waits until the deferred start has ended (ready or
    // failed).
    void open(bool wait_for_start = true);
    app::RemarkablePlannerApp& app() { return *_app; }
    QMainWindow& root() { return *_root; }

    // The log's lines without their time stamps ("INFO: Application started").
    QStringList log_lines() const;
    // The log's full lines.
    QStringList raw_log_lines() const;

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(test_now());
    std::shared_ptr<CredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    app::Dialogs dialogs;
    std::optional<std::string> local_time_zone = std::string("Europe/Berlin");
    // The window's tablet: on loopback, absent unless a test plugs in one of its own.
    LoopbackTablet absent_tablet;
    TabletEndpoint tablet_endpoint = absent_tablet.endpoint();
    // The device monitor's delayed calls; the window's timers when empty.
    app::Scheduler schedule;
    // Starts the tray icon although the offscreen platform has no tray.
    bool force_tray = false;

  private:
    QTemporaryDir _dir;
    QByteArray _previous_home;
    QByteArray _previous_resources;
    std::unique_ptr<QMainWindow> _root;
    std::unique_ptr<app::RemarkablePlannerApp> _app;
};

// Picks the entry `text` from a combo box's list as the user would.
void pick(QComboBox* combo, const QString& text);
// Types `text` into an editable combo box's field (runs nothing).
void type_into(QComboBox* combo, const QString& text);

// Once a run of `window` has asked `feeds` for its held feed: Generate is off, Generate & Sync
// stays on, the step line says the calendars are fetched, and a press of either button is
// refused with its line. Leaves the feed held.
void expect_presses_refused_during_a_run(WindowFixture& window, FeedServer& feeds);

}  // namespace orvela::testing
