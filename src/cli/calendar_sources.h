// The --calendar values of the CLI: SOURCE or SOURCE=#RRGGBB.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace orvela::cli {

struct CalendarSources {
    std::vector<std::string> sources;           // in the order given
    std::map<std::string, std::string> colors;  // source -> "#RRGGBB", for those that name one
};

// Splits each value at its last "=" when what follows is a colour #RRGGBB; otherwise the whole
// value is the source (feed addresses may hold "=" in their query).
CalendarSources parse_calendar_sources(const std::vector<std::string>& values);

}  // namespace orvela::cli
