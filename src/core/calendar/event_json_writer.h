// Writes a list of Event records straight to JSON text, without building a JSON tree: the
// same text as dump_ascii_json(events_to_json(events)), at a fraction of the time and memory
// (a year of a busy feed is hundreds of thousands of records).
#pragma once

#include <string>

#include "core/calendar/event.h"

namespace orvela {

std::string events_to_ascii_json(const EventList& events);

}  // namespace orvela
