// Reads a day map from its JSON text straight into records, without a JSON tree in between.
#pragma once

#include <string_view>

#include "core/calendar/day_map.h"
#include "core/calendar/event_json.h"

namespace orvela {

// The same day map as day_map_from_json(parse_json_with_nesting_limit(text), form), accepting
// and refusing the same texts with the same errors: nlohmann::json::exception when the text is
// not JSON, JsonNestingError when it nests too deeply, std::runtime_error with a readable
// message when it is JSON but not a day map.
DayMap read_day_map_json(std::string_view text, StartEndForm form);

}  // namespace orvela
