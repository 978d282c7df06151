// One Generate run: fetch the calendars, write the planner PDF into the sync folder and store
// the time of the run. The caller hands in the calendars, the year and the zone; the layout,
// the tablet profile and the output path come from the configuration store.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/calendar/calendar_fetcher.h"
#include "core/config/config_manager.h"
#include "core/workflow/workflow_log.h"

namespace orvela {

struct GenerateRunInputs {
    // In list order; entries without an address are left out.
    std::vector<CalendarEntry> calendars;
    int year = 0;
    std::string time_zone;
};

enum class GenerateStep { Fetching, Generating, Done };

// Told when the run enters a step; Done comes once at the end of every run that was not
// stopped, whatever its outcome.
struct GenerateProgress {
    GenerateStep step = GenerateStep::Fetching;
};

using GenerateProgressSink = std::function<void(const GenerateProgress&)>;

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

struct GenerateRunControl {
    GenerateProgressSink progress;
    // Looked at between steps; when set the run ends without another line or file.
    const std::atomic<bool>* stop = nullptr;
};

// Runs every step and reports it through `log`; a failure gives exactly one ERROR line
// "✗ Error generating planner: {message}". Never throws.
GenerateRunReport run_generate(ConfigManager& config, const CalendarFetcher& fetcher,
                               const GenerateRunInputs& inputs, const WorkflowLog& log,
                               const GenerateRunControl& control = {});

}  // namespace orvela
