// The Generate & Sync button (and the device monitor's auto-sync): the handler stores what the
// window shows and starts the Sync run on the run's worker with the window's sync manager; the
// end of the run sets Last Sync, the tray's look and the optional success box on the window
// thread, then brings the buttons back.
#include <QMetaObject>

#include <chrono>

#include "app/remarkable_planner_app.h"
#include "core/desktop/friendly_time.h"
#include "core/workflow/sync_run.h"

namespace orvela::app {

void RemarkablePlannerApp::_generate_and_sync() {
    // Two runs would write the same planner file and share the tablet connection.
    if (_refuse_while_running())
        return;
    std::optional<GenerateRunInputs> prepared = _prepare_run();
    if (!prepared || !sync_manager)
        return;
    _begin_run("Starting sync process...");
    _set_tray_icon_state("syncing");
    SyncRunInputs inputs;
    inputs.calendars = std::move(prepared->calendars);
    inputs.year = prepared->year;
    inputs.time_zone = std::move(prepared->time_zone);
    // The field holds what is stored; a save still queued on the password's worker is not
    // missed this way.
    if (_stored_password_known())
        inputs.password = password_entry->text().toStdString();
    // Detecting, fetching, rendering and uploading take seconds: the window does not wait.
    _start_run_worker([this, inputs = std::move(inputs)] {
        // One sync at a time per settings folder, with orvela-cli's runs too.
        const std::unique_ptr<RunLock> lock = _take_run_lock("\u2717 Error during sync: ");
        if (!lock) {
            QMetaObject::invokeMethod(
                &_events, [this] { _finish_sync_run(SyncRunOutcome::Failed); },
                Qt::QueuedConnection);
            return;
        }
        const SyncRunReport report = run_sync(
            *config, *calendar_fetcher, *sync_manager, inputs,
            [this](LogLevel level, const std::string& message) { _log(message, level); },
            _run_control());
        QMetaObject::invokeMethod(
            &_events, [this, outcome = report.outcome] { _finish_sync_run(outcome); },
            Qt::QueuedConnection);
    });
}

void RemarkablePlannerApp::_finish_sync_run(SyncRunOutcome outcome) {
    if (outcome == SyncRunOutcome::Synced) {
        // Read by the device monitor's cool-down on this thread.
        last_sync_completed =
            std::chrono::duration<double>(_clock->now().time_since_epoch()).count();
        const desktop::LocalTime now = desktop::local_now(*_clock);
        _set_last_sync_text(desktop::format_friendly_time(now, now));
        _set_tray_icon_state("success");
        const std::optional<ConfigValue> show_box = config->get("show_sync_success_message");
        if (show_box && show_box->is_boolean() && show_box->get<bool>() && _dialogs.show_info) {
            _dialogs.show_info(root, QStringLiteral("Sync Successful"),
                               QStringLiteral("Your calendar was successfully generated and is now "
                                              "available on your device!"));
        }
    } else {
        _set_tray_icon_state("default");
    }
    _end_run();
}

}  // namespace orvela::app
