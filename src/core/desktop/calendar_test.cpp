#include "core/desktop/calendar_test.h"

namespace orvela::desktop {

std::string calendar_display_text(const CalendarEntry& entry) {
    return entry.name;
}
CalendarTestSummary run_calendar_test(const CalendarFetcher&, const std::vector<CalendarEntry>&,
                                      const std::string&, const WorkflowLog&) {
    return {};
}

}  // namespace orvela::desktop
