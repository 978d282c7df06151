// Writes a list of Event records straight to JSON text, without building a JSON tree: the
// same text as dump_ascii_json(events_to_json(events)), at a fraction of the time and memory
// (a year of a busy feed is hundreds of thousands of records).
#pragma once

#include <functional>
#include <string_view>

#include "core/calendar/event.h"

namespace orvela {

// The text is handed to `write` in pieces of about 64 KB, so that it never stands whole in
// memory. `depth` is the nesting level at which the array stands (0: the whole document), as
// dump_ascii_json would indent it there; the opening bracket itself is not indented.
void write_events_ascii_json(const EventList& events,
                             const std::function<void(std::string_view)>& write, int depth = 0);

}  // namespace orvela
