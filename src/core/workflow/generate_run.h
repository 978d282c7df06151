// One Generate run: fetch the calendars, write the planner PDF into the sync folder and store
// the time of the run. The caller hands in the calendars, the year and the zone; the layout,
// the tablet profile and the output path come from the configuration store.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/calendar/calendar_fetcher.h"
#include "core/config/config_manager.h"
#include "core/workflow/run_progress.h"
#include "core/workflow/workflow_log.h"

namespace orvela {

struct GenerateRunInputs {
    // In list order; entries without an address are left out.
    std::vector<CalendarEntry> calendars;
    int year = 0;
    std::string time_zone;
};

enum class GenerateRunOutcome {
    Generated,
    // Calendars were asked for and not one could be loaded: an empty planner must not replace
    // a full one, so nothing was written.
    NoCalendarData,
    Failed,
    // The stop flag was seen between two steps: no file was written by this run.
    Stopped,
};

struct GenerateRunReport {
    GenerateRunOutcome outcome = GenerateRunOutcome::Failed;
    // The planner file, once it is known.
    std::filesystem::path path;
    int event_total = 0;
    int day_total = 0;
};

// Runs every step and reports it through `log`, and its steps (Fetching with the calendars
// read of all, Generating, Done) through `control`; a failure gives exactly one ERROR line
// "✗ Error generating planner: {message}". A stop seen between steps ends the run without
// another line or file. Never throws.
GenerateRunReport run_generate(ConfigManager& config, const CalendarFetcher& fetcher,
                               const GenerateRunInputs& inputs, const WorkflowLog& log,
                               const RunControl& control = {});

}  // namespace orvela
