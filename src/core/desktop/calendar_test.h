// Test Calendars: loads each calendar once and reports how many events each gave.
#pragma once

#include <string>
#include <vector>

#include "core/calendar/calendar_fetcher.h"
#include "core/config/config_manager.h"
#include "core/workflow/workflow_log.h"

namespace orvela::desktop {

struct CalendarTestSummary {
    int successful = 0;
    int failed = 0;
    bool operator==(const CalendarTestSummary&) const = default;
};

// The calendar's name, else the first 50 characters of its address and "..." (credentials
// masked).
std::string calendar_display_text(const CalendarEntry& entry);

// Writes the test's lines through `log` in order: a WARNING "Please add at least one calendar
// URL" when `calendars` is empty; else "Testing calendar URLs...", one line per calendar and
// "Test complete: {s} successful, {f} failed". Runs the fetches one after another.
CalendarTestSummary run_calendar_test(const CalendarFetcher& fetcher,
                                      const std::vector<CalendarEntry>& calendars,
                                      const std::string& timezone, const WorkflowLog& log);

}  // namespace orvela::desktop
