// Timed events that cross midnight become one segment per day they touch. An event whose
// end lies on an earlier date than its start stays whole under its own day.
#include <algorithm>

#include "core/planner/enhanced_planner_generator.h"

namespace orvela {

namespace {

DateTime at_hour(const Date& date, int hour, int utc_offset_seconds) {
    DateTime value;
    value.date = date;
    value.hour = hour;
    value.utc_offset_seconds = utc_offset_seconds;
    return value;
}

EventPtr make_segment(const Event& event, const DateTime& start, const DateTime& end) {
    auto segment = std::make_shared<Event>(event);
    segment->set("start", start);
    segment->set("end", end);
    segment->set("start_time", format_hh_mm(start));
    segment->set("end_time", format_hh_mm(end));
    segment->set("start_date", start.date);
    segment->set("end_date", end.date);
    return segment;
}

}  // namespace

DayMap EnhancedPlannerGenerator::_split_multi_day_events(const DayMap& day_map) const {
    const int first_hour = std::max(0, _settings.start_hour);
    const int last_hour = std::min(23, _settings.end_hour + 1);
    DayMap output;
    for (const auto& [key, events] : day_map) {
        EventList& own = output[key];
        for (const EventPtr& event : events) {
            const DateTime* start = event ? event->date_time("start") : nullptr;
            const DateTime* end = start ? event->date_time("end") : nullptr;
            if (!start || !end || start->date >= end->date) {
                own.push_back(event);
                continue;
            }
            try {
                for (Date day = start->date; day <= end->date; day = add_days(day, 1)) {
                    const bool first = day == start->date;
                    const bool last = day == end->date;
                    const DateTime segment_start =
                        first ? *start
                              : at_hour(day, first_hour,
                                        last ? end->utc_offset_seconds : start->utc_offset_seconds);
                    const DateTime segment_end =
                        last ? *end : at_hour(day, last_hour, start->utc_offset_seconds);
                    output[format_date_for_page_name(day)].push_back(
                        make_segment(*event, segment_start, segment_end));
                }
            } catch (...) {
                output[key].push_back(event);
            }
        }
    }
    return output;
}

}  // namespace orvela
