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
    // Timed: minutes from midnight of the page's date (end may lie before start).
    int start_minutes = 0;
    int end_minutes = 0;
};

}  // namespace orvela
