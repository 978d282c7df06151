// Events grouped under day keys (YYYY-MM-DD), each day's list ordered all-day first, then
// by start time; ties keep the order of the sources and of each source's list.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/calendar/event.h"

namespace orvela {

// Keys are YYYY-MM-DD; lists share records (a multi-day all-day event is one record in
// several lists).
using DayMap = std::map<std::string, EventList>;

// Days past the end of a year that its planner still shows: its last week page may reach
// into the next year.
inline constexpr int DAYS_SHOWN_AFTER_YEAR = 7;

// The days under which a record is listed: every day of a multi-day all-day event up to the
// last day the planner of its start year shows, otherwise its start date alone. Empty when
// the record has no start date.
std::vector<Date> get_event_dates(const Event& event);

// One source's loaded list, in the user's order of sources.
struct SourceEvents {
    std::string source;
    EventList events;
};

// Fills a missing `source_url`, groups by day and sorts each day (stable).
DayMap build_day_map(const std::vector<SourceEvents>& sources);

// Sorts one day's list: all-day first, then by start-time text; stable.
void sort_day_events(EventList& events);

}  // namespace orvela
