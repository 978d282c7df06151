// The four-field form in which the daily page and the timed layout handle a day's events.
#pragma once

#include <optional>
#include <string>

#include "core/utils/date_utils.h"

namespace orvela {

struct DayPageEvent {
    std::string title;
    std::optional<std::string> source_url;
    bool all_day = false;
    // All-day: start is the page's date, end the record's last day.
    Date start_date;
    Date end_date;
    // Timed: minutes from midnight of the page's date (end may lie before start). On a page
    // whose hours run past midnight they span the whole event: the next date's hours lie
    // beyond 1440, an earlier start below 0.
    int start_minutes = 0;
    int end_minutes = 0;
};

}  // namespace orvela
