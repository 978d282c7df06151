// The JSON form of Event records and day maps (the cache-file form): keys in field order,
// dates as YYYY-MM-DD, date-times as ISO 8601 with seconds and UTC offset.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "core/calendar/day_map.h"
#include "core/calendar/event.h"

namespace orvela {

nlohmann::ordered_json event_to_json(const Event& event);
nlohmann::ordered_json events_to_json(const EventList& events);
nlohmann::ordered_json day_map_to_json(const DayMap& map);

enum class StartEndForm {
    text,   // `start` and `end` stay ISO 8601 text, as the cache reader keeps them
    typed,  // `start` and `end` become a date or date-time again when they read as one
};

// Builds a record from a JSON object; `start_date` and `end_date` that read as dates become
// dates. Returns nullptr when `value` is not an object.
EventPtr event_from_json(const nlohmann::ordered_json& value, StartEndForm form);

// Reads a day map: an object of day keys, each an array of records. Throws std::runtime_error
// with a readable message when the shape is wrong.
DayMap day_map_from_json(const nlohmann::ordered_json& value, StartEndForm form);

// Text with non-ASCII characters as lower-case \u escapes, two-space indentation.
std::string dump_ascii_json(const nlohmann::ordered_json& value);

// Writes dump_ascii_json(day_map_to_json(map)) day by day, without the whole document in
// memory: a record listed under a year of days is written out for each of them.
void write_day_map_json(std::ostream& out, const DayMap& map);

}  // namespace orvela
