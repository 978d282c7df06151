// Writes Event records straight to JSON text, without building a JSON tree: the same text as
// dump_ascii_json of their tree, at a fraction of the time and memory (a year of a busy feed
// is hundreds of thousands of records).
#pragma once

#include <functional>
#include <ostream>
#include <string_view>

#include "core/calendar/day_map.h"
#include "core/calendar/event.h"

namespace orvela {

// Writes dump_ascii_json(day_map_to_json(map)) day by day, in pieces of about 64 KB: a record
// listed under a year of days is written out for each of them.
void write_day_map_json(std::ostream& out, const DayMap& map);

// The text of dump_ascii_json(events_to_json(events)) is handed to `write` in pieces of about
// 64 KB, so that it never stands whole in memory. `depth` is the nesting level at which the
// array stands (0: the whole document), as dump_ascii_json would indent it there; the opening
// bracket itself is not indented.
void write_events_ascii_json(const EventList& events,
                             const std::function<void(std::string_view)>& write, int depth = 0);

}  // namespace orvela
