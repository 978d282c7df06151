#include "core/calendar/day_map.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>
#include <tuple>

namespace orvela {

std::vector<Date> get_event_dates(const Event& event) {
    const Date* start = event.date("start_date");
    if (!start)
        return {};
    const Date* end = event.date("end_date");
    if (!end)
        end = start;
    if (event.flag("all_day").value_or(false) && *start != *end) {
        // An end far in the future (DTEND in 9999) lists the event only up to the planner's
        // last page, not under millions of days.
        const Date last =
            std::min(*end, add_days(Date{start->year, 12, 31}, DAYS_SHOWN_AFTER_YEAR));
        std::vector<Date> dates;
        if (last < *start)
            return dates;
        dates.reserve(static_cast<size_t>(days_between(*start, last) + 1));
        for (Date day = *start; day <= last; day = add_days(day, 1))
            dates.push_back(day);
        return dates;
    }
    return {*start};
}

void sort_day_events(EventList& events) {
    // Each record's key is made once, not at every comparison.
    struct Keyed {
        bool timed;
        std::string_view time;
        EventPtr event;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(events.size());
    for (EventPtr& event : events) {
        const bool all_day = event->flag("all_day").value_or(false);
        const std::string* start_time = all_day ? nullptr : event->text("start_time");
        keyed.push_back(
            {!all_day, start_time ? std::string_view(*start_time) : "00:00", std::move(event)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.timed, a.time) < std::tie(b.timed, b.time);
    });
    for (size_t i = 0; i < events.size(); ++i)
        events[i] = std::move(keyed[i].event);
}

DayMap build_day_map(const std::vector<SourceEvents>& sources) {
    // Gathered under dates first: a day's key is then written once, not once per record.
    std::map<Date, EventList> by_date;
    for (const auto& [source, events] : sources) {
        for (const EventPtr& event : events) {
            if (!event)
                continue;
            if (!event->has("source_url"))
                event->set("source_url", source);
            for (const Date& day : get_event_dates(*event)) {
                by_date[day].push_back(event);
            }
        }
    }
    DayMap map;
    for (auto& [day, events] : by_date) {
        EventList& listed = map[format_date_for_page_name(day)];
        listed.insert(listed.end(), std::make_move_iterator(events.begin()),
                      std::make_move_iterator(events.end()));
    }
    for (auto& [day, events] : map)
        sort_day_events(events);
    return map;
}

}  // namespace orvela
