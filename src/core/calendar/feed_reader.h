// A calendar's data turned into the Event records of one year: the validity check, tolerant
// parsing, single events, recurring events and their replacements.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/calendar/event.h"
#include "core/calendar/import_report.h"

namespace orvela {

// The data does not begin with BEGIN:VCALENDAR (an HTML page, an image).
class NotACalendarError : public std::runtime_error {
  public:
    NotACalendarError()
        : std::runtime_error(
              "File does not appear to be a valid ICS calendar (missing BEGIN:VCALENDAR)") {}
};

// Whether the data, read as UTF-8 with undecodable bytes dropped, a leading byte-order mark
// removed and white space trimmed, begins with BEGIN:VCALENDAR.
bool looks_like_calendar(std::string_view data);

// The records of the events that start in `year`, in feed order, with moved and cancelled
// occurrences applied. `zone_name` is an IANA name (America/New_York when unknown); `source`
// is written into every record. Throws NotACalendarError, or std::runtime_error when the data
// cannot be read at all (too large). Problems with single events are diagnostic lines.
// `counts`, when given, receives what became of the feed's events.
EventList read_calendar_data(std::string_view data, std::string_view zone_name, int year,
                             const std::string& source, FeedCounts* counts = nullptr);

}  // namespace orvela
