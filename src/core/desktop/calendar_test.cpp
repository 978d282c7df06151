/*
 * Fetches the calendars one by one and turns each event count into a log line and a tally. The
 * same display text serves both outcomes, and the closing line takes its level from the tally.
 */
#include "core/desktop/calendar_test.h"

#include "core/desktop/first_characters.h"
#include "core/utils/diagnostics.h"

namespace orvela::desktop {

namespace {

constexpr std::size_t DISPLAY_ADDRESS_CHARACTERS = 50;

}  // namespace

std::string calendar_display_text(const CalendarEntry& entry) {
    // A name is shown whole and as it stands; masking and cutting apply to the address only.
    if (!entry.name.empty())
        return entry.name;
    // Masked before it is cut, so no part of a password is left where the mask would go.
    return first_characters(mask_credentials(entry.url), DISPLAY_ADDRESS_CHARACTERS) + "...";
}

CalendarTestSummary run_calendar_test(const CalendarFetcher& fetcher,
                                      const std::vector<CalendarEntry>& calendars,
                                      const std::string& timezone, const WorkflowLog& log) {
    CalendarTestSummary summary;
    // Both counts stay 0 and no "Test complete" line follows.
    if (calendars.empty()) {
        log(LogLevel::Warning, "Please add at least one calendar URL");
        return summary;
    }
    log(LogLevel::Info, "Testing calendar URLs...");
    for (const CalendarEntry& calendar : calendars) {
        const std::string display = calendar_display_text(calendar);
        const std::size_t events = fetcher.fetch_calendar(calendar.url, timezone).size();
        // Only the number of events is looked at, so a calendar that loads but holds no events
        // counts as failed.
        if (events > 0) {
            ++summary.successful;
            log(LogLevel::Success, "✓ " + display + " (" + std::to_string(events) + " events)");
        } else {
            ++summary.failed;
            log(LogLevel::Warning, "✗ " + display + " (no events found)");
        }
    }
    // A single failure is enough to make the closing line a warning.
    log(summary.failed == 0 ? LogLevel::Success : LogLevel::Warning,
        "Test complete: " + std::to_string(summary.successful) + " successful, " +
            std::to_string(summary.failed) + " failed");
    return summary;
}

}  // namespace orvela::desktop
