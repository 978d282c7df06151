/*
 * Turns calendar arguments into an ordered source list and a colour map keyed by source. A source
 * given twice is listed twice, and its last colour wins.
 */
#include "cli/calendar_sources.h"

#include "core/utils/color.h"

namespace orvela::cli {

CalendarSources parse_calendar_sources(const std::vector<std::string>& values) {
    CalendarSources result;
    for (const std::string& value : values) {
        std::string source = value;
        const size_t equals = value.rfind('=');
        if (equals != std::string::npos && equals > 0) {
            // "work.ics=#3366CC" gives the source "work.ics" and a colour.
            if (auto color = Color::from_hex(std::string_view(value).substr(equals + 1))) {
                source = value.substr(0, equals);
                result.colors[source] = color->to_hex();
            }
        }
        result.sources.push_back(std::move(source));
    }
    return result;
}

}  // namespace orvela::cli
