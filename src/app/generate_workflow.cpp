// The Generate Planner button, and what the Generate and Sync runs share: the handler's first
// steps, the one run at a time, the worker the run goes on, its step line and the end of a run.
// The run's lines and steps come back to the window thread in order.
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "app/remarkable_planner_app.h"
#include "core/config/stored_run_settings.h"
#include "core/desktop/friendly_time.h"
#include "core/desktop/run_step_text.h"

namespace orvela::app {

bool RemarkablePlannerApp::_refuse_while_running() {
    if (!_run_in_progress)
        return false;
    _log("A run is already in progress");
    return true;
}

std::optional<GenerateRunInputs> RemarkablePlannerApp::_prepare_run() {
    if (!_save_settings())
        return std::nullopt;
    if (!_save_calendars())
        return std::nullopt;  // its error line is written; the stored list is not what is shown
    std::vector<CalendarEntry> calendars = config->get_calendars();
    const bool any_address =
        std::any_of(calendars.begin(), calendars.end(),
                    [](const CalendarEntry& entry) { return !entry.url.empty(); });
    if (!any_address) {
        _log("Please add at least one calendar", LogLevel::Warning);
        return std::nullopt;
    }
    if (!calendar_fetcher)
        return std::nullopt;  // the start has not made it yet

    bool year_read = false;
    int year = year_var->currentText().trimmed().toInt(&year_read);
    if (!year_read)
        year = stored_year(*config);
    return GenerateRunInputs{std::move(calendars), year, timezone_var->currentText().toStdString()};
}

void RemarkablePlannerApp::_begin_run(const std::string& start_line) {
    generate_button->setEnabled(false);
    _run_in_progress = true;
    _log(start_line);
}

void RemarkablePlannerApp::_start_run_worker(std::function<void()> body) {
    if (_run_thread.joinable())
        _run_thread.join();  // the previous run, which has ended
    _stop_run = false;
    _run_thread = std::jthread(std::move(body));
}

std::unique_ptr<RunLock> RemarkablePlannerApp::_take_run_lock(const std::string& failure_prefix) {
    // A run of orvela-cli that holds the lock refuses this one at once: two auto-syncs of one
    // tablet would only queue up behind each other.
    try {
        return std::make_unique<RunLock>(config->config_dir());
    } catch (const RunLockError& error) {
        _log(failure_prefix + error.what(), LogLevel::Error);
        return nullptr;
    }
}

RunControl RemarkablePlannerApp::_run_control() {
    RunControl control;
    control.stop = &_stop_run;
    control.progress = [this](const RunProgress& progress) {
        QMetaObject::invokeMethod(
            &_events, [this, progress] { _show_run_step(progress); }, Qt::QueuedConnection);
    };
    return control;
}

void RemarkablePlannerApp::_end_run() {
    generate_button->setEnabled(true);
    sync_button->setEnabled(true);
    _show_run_step({RunStep::Done});
    _run_in_progress = false;
    _on_run_ended();
}

void RemarkablePlannerApp::_show_run_step(const RunProgress& progress) {
    // A step told just before the run ended arrives after the end: the line stays idle.
    if (!_run_in_progress && progress.step != RunStep::Done)
        return;
    run_step_label->setText(QString::fromStdString(desktop::run_step_text(progress)));
}

void RemarkablePlannerApp::_generate_planner() {
    // Two runs would write the same planner file.
    if (_refuse_while_running())
        return;
    std::optional<GenerateRunInputs> inputs = _prepare_run();
    if (!inputs)
        return;
    _begin_run("Starting planner generation...");
    _set_tray_icon_syncing(true);
    // Fetching and rendering take seconds: the window thread does not wait for them.
    _start_run_worker([this, inputs = std::move(*inputs)] {
        // A sync of orvela-cli would upload the file this run writes.
        const std::unique_ptr<RunLock> lock = _take_run_lock("\u2717 Error generating planner: ");
        if (!lock) {
            QMetaObject::invokeMethod(
                &_events, [this] { _finish_generate_run(false); }, Qt::QueuedConnection);
            return;
        }
        const GenerateRunReport report = run_generate(
            *config, *calendar_fetcher, inputs,
            [this](LogLevel level, const std::string& message) { _log(message, level); },
            _run_control());
        const bool generated = report.outcome == GenerateRunOutcome::Generated;
        QMetaObject::invokeMethod(
            &_events, [this, generated] { _finish_generate_run(generated); }, Qt::QueuedConnection);
    });
}

void RemarkablePlannerApp::_finish_generate_run(bool generated) {
    if (generated) {
        // Set once; the label is not refreshed as time passes.
        const desktop::LocalTime now = desktop::local_now(*_clock);
        _set_last_sync_text(desktop::format_friendly_time(now, now));
    }
    _set_tray_icon_syncing(false);
    _end_run();
}

}  // namespace orvela::app
