/*
 * Runs one planner generation from fetch to stored sync time, filling a single report on the way.
 * The fetched day map and the calendar colours go straight to the generator, while the layout
 * settings and output path come from config. The stop flag is checked before each costly step, and
 * a stop returns at once without the Done step. Failures and exceptions go through one helper, so
 * they end with an error line and Done.
 */
#include "core/workflow/generate_run.h"

#include <exception>

#include "core/config/stored_run_settings.h"
#include "core/planner/enhanced_planner_generator.h"

namespace orvela {

GenerateRunReport run_generate(ConfigManager& config, const CalendarFetcher& fetcher,
                               const GenerateRunInputs& inputs, const WorkflowLog& log,
                               const RunControl& control) {
    GenerateRunReport report;
    // Callers set report.outcome themselves; this only logs the message and ends the progress
    // display.
    const auto fail = [&](const std::string& message) {
        log(LogLevel::Error, "\u2717 Error generating planner: " + message);
        control.tell({RunStep::Done});
    };
    try {
        if (control.stop_requested()) {
            report.outcome = GenerateRunOutcome::Stopped;
            return report;
        }
        const StoredCalendars calendars = calendar_sources_of(inputs.calendars);
        control.tell({RunStep::Fetching});
        log(LogLevel::Info, "Fetching calendar events...");
        CalendarFetchResult fetched =
            fetcher.fetch_calendars(calendars.sources, inputs.time_zone, inputs.year,
                                    [&control](size_t read, size_t total) {
                                        control.tell({RunStep::Fetching, read, total});
                                    });
        if (control.stop_requested()) {
            report.outcome = GenerateRunOutcome::Stopped;
            return report;
        }
        // Checked before the output path is even worked out, so an existing planner stays
        // untouched.
        if (fetched.all_failed()) {
            report.outcome = GenerateRunOutcome::NoCalendarData;
            fail("no calendar could be loaded (" + fetched.failed_source_list() +
                 "); nothing was written");
            return report;
        }
        // With only some sources failed the run goes on, with one warning for each.
        for (const std::string& source : fetched.failed_sources) {
            log(LogLevel::Warning,
                "Calendar " + source + " could not be loaded; the planner leaves out its events");
        }
        // Sums the entries per day, so an event listed under two days counts twice; days with 3
        // and 2 entries give 5 events across 2 days.
        for (const auto& [day, events] : fetched.day_map)
            report.event_total += static_cast<int>(events.size());
        report.day_total = static_cast<int>(fetched.day_map.size());
        log(LogLevel::Info, "Found " + std::to_string(report.event_total) + " events across " +
                                std::to_string(report.day_total) + " days");

        if (control.stop_requested()) {
            report.outcome = GenerateRunOutcome::Stopped;
            return report;
        }
        control.tell({RunStep::Generating});
        log(LogLevel::Info, "Generating PDF...");
        EnhancedPlannerGenerator generator(stored_planner_settings(
            config, inputs.year,
            [&log](const std::string& line) { log(LogLevel::Warning, line); }));
        report.path = config.get_pdf_path(inputs.year);
        // A bare file name has no folder to create. Folders that exist already are fine, and a
        // real failure throws into the handler below.
        if (report.path.has_parent_path())
            std::filesystem::create_directories(report.path.parent_path());
        // Last chance to stop: once generate starts, the run goes on to its end. The report
        // already carries the path here, though this run has written no file.
        if (control.stop_requested()) {
            report.outcome = GenerateRunOutcome::Stopped;
            return report;
        }
        generator.generate(report.path, &fetched.day_map, &calendars.colors);
        log(LogLevel::Success, "\u2713 Planner generated successfully: " + report.path.string());
        // A run without upload counts as a sync for the Last Sync time.
        config.update_last_sync();
        report.outcome = GenerateRunOutcome::Generated;
        control.tell({RunStep::Done});
    } catch (const std::exception& error) {
        // Covers everything thrown above, update_last_sync included, so report.path may already be
        // set when the outcome is Failed.
        report.outcome = GenerateRunOutcome::Failed;
        fail(error.what());
    } catch (...) {
        report.outcome = GenerateRunOutcome::Failed;
        fail("unknown error");
    }
    return report;
}

}  // namespace orvela
