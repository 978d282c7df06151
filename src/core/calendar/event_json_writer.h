// Writes a list of Event records straight to JSON text, without building a JSON tree: the
// same text as dump_ascii_json(events_to_json(events)), at a fraction of the time and memory
// (a year of a busy feed is hundreds of thousands of records).
#pragma once

#include <functional>
#include <string_view>

#include "core/calendar/event.h"

namespace orvela {

// The text is handed to `write` in pieces of about 64 KB, so that it never stands whole in
// memory.
void write_events_ascii_json(const EventList& events,
                             const std::function<void(std::string_view)>& write);

}  // namespace orvela
