// A busy, deterministic day map for benchmarks and visual checks: about 3,000 events over a
// year from four calendars, timed and all-day, overlapping, some crossing midnight, some with
// CJK titles.
#pragma once

#include "core/calendar/day_map.h"
#include "core/planner/enhanced_planner_generator.h"

namespace orvela::bench {

DayMap make_busy_day_map(int year, int event_count = 3000);
CalendarColors busy_calendar_colors();

}  // namespace orvela::bench
