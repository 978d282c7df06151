// The Generate Planner button: the handler saves what the window shows and starts the run on a
// worker; the run's lines and steps come back to the window thread in order, and the end of the
// run brings the buttons back.
#include <QMetaObject>

#include <algorithm>

#include "app/remarkable_planner_app.h"
#include "core/config/stored_run_settings.h"
#include "core/desktop/friendly_time.h"

namespace orvela::app {

bool RemarkablePlannerApp::_refuse_while_running() {
    if (!_run_in_progress)
        return false;
    _log("A run is already in progress");
    return true;
}

void RemarkablePlannerApp::_generate_planner() {
    // Two runs would write the same planner file.
    if (_refuse_while_running())
        return;
    if (!_save_settings())
        return;
    if (!_save_calendars())
        return;  // its error line is written; the stored list is not what the window shows
    std::vector<CalendarEntry> calendars = config->get_calendars();
    const bool any_address =
        std::any_of(calendars.begin(), calendars.end(),
                    [](const CalendarEntry& entry) { return !entry.url.empty(); });
    if (!any_address) {
        _log("Please add at least one calendar", LogLevel::Warning);
        return;
    }
    if (!calendar_fetcher)
        return;  // the start has not made the fetcher yet

    bool year_read = false;
    int year = year_var->currentText().trimmed().toInt(&year_read);
    if (!year_read)
        year = stored_year(*config);
    GenerateRunInputs inputs{std::move(calendars), year, timezone_var->currentText().toStdString()};

    generate_button->setEnabled(false);
    _run_in_progress = true;
    _log("Starting planner generation...");
    _set_tray_icon_syncing(true);

    if (_run_thread.joinable())
        _run_thread.join();  // the previous run, which has ended
    _stop_run = false;
    // Fetching and rendering take seconds: the window thread does not wait for them.
    _run_thread = std::jthread([this, inputs = std::move(inputs)] {
        GenerateRunControl control;
        control.stop = &_stop_run;
        control.progress = [this](const GenerateProgress& progress) {
            QMetaObject::invokeMethod(
                &_events, [this, step = progress.step] { _show_run_step(step); },
                Qt::QueuedConnection);
        };
        const GenerateRunReport report = run_generate(
            *config, *calendar_fetcher, inputs,
            [this](LogLevel level, const std::string& message) { _log(message, level); }, control);
        const bool generated = report.outcome == GenerateRunOutcome::Generated;
        QMetaObject::invokeMethod(
            &_events, [this, generated] { _finish_generate_run(generated); }, Qt::QueuedConnection);
    });
}

void RemarkablePlannerApp::_show_run_step(GenerateStep step) {
    switch (step) {
        case GenerateStep::Fetching:
            run_step_label->setText(QStringLiteral("Fetching calendars\u2026"));
            break;
        case GenerateStep::Generating:
            run_step_label->setText(QStringLiteral("Generating planner\u2026"));
            break;
        case GenerateStep::Done:
            run_step_label->clear();
            break;
    }
}

void RemarkablePlannerApp::_finish_generate_run(bool generated) {
    if (generated) {
        // Set once; the label is not refreshed as time passes.
        const desktop::LocalTime now = desktop::local_now(*_clock);
        _set_last_sync_text(desktop::format_friendly_time(now, now));
    }
    _set_tray_icon_syncing(false);
    generate_button->setEnabled(true);
    sync_button->setEnabled(true);
    _show_run_step(GenerateStep::Done);
    _run_in_progress = false;
}

}  // namespace orvela::app
