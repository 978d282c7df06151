// The JSON form of Event records and day maps (the cache-file form): keys in field order,
// dates as YYYY-MM-DD, date-times as ISO 8601 with seconds and UTC offset.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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

// The value of field `name` given as the JSON string `text`: `start_date` and `end_date` that
// read as dates become dates, and so do `start` and `end` in the typed form; the rest is text.
FieldValue field_value_from_json_text(std::string_view name, std::string text, StartEndForm form);

// Builds a record from a JSON object; `start_date` and `end_date` that read as dates become
// dates. Returns nullptr when `value` is not an object.
EventPtr event_from_json(const nlohmann::ordered_json& value, StartEndForm form);

// Reads a day map: an object of day keys, each an array of records. Throws std::runtime_error
// with a readable message when the shape is wrong.
DayMap day_map_from_json(const nlohmann::ordered_json& value, StartEndForm form);

// Text with non-ASCII characters as lower-case \u escapes, two-space indentation.
std::string dump_ascii_json(const nlohmann::ordered_json& value);

}  // namespace orvela
