/*
 * Builds a repeatable set of made-up calendar events and turns it into a day map. One seeded
 * generator drives the choice of day, title, calendar and length, and the events are gathered per
 * calendar before build_day_map merges them. The colours offered alongside use the same source
 * addresses as keys, so they match the events' source_url.
 */
#include "busy_day_map.h"

#include <array>
#include <random>
#include <string>
#include <vector>

#include "core/utils/date_time.h"

namespace orvela::bench {

namespace {

constexpr std::array<const char*, 4> SOURCES = {
    "https://calendar.example.com/work.ics", "webcal://calendar.example.com/family.ics",
    "file:///home/user/sports.ics", "https://calendar.example.com/team.ics"};

constexpr std::array<const char*, 16> TITLES = {
    "Team standup",
    "Design review with the platform group",
    "Lunch",
    "1:1",
    "Dentist",
    "Quarterly planning: roadmap, budget and hiring for the next two quarters",
    "會議",
    "プロジェクト定例会議",
    "주간 회의",
    "Gym",
    "School pick-up",
    "Flight to Berlin",
    "客戶拜訪 Client visit",
    "Code review",
    "Birthday party",
    "Call with Taipei office 台北辦公室",
};

}  // namespace

DayMap make_busy_day_map(int year, int event_count) {
    // The standard fixes the sequence of mt19937 but not the results of its distributions, so
    // plain remainders keep the map the same across libraries. The order of the draws matters too:
    // one draw more or less changes the events that follow.
    std::mt19937 random(20260101u + static_cast<unsigned>(year));
    std::vector<SourceEvents> sources;
    for (const char* source : SOURCES)
        sources.push_back({source, {}});
    const int days = days_in_year(year);
    for (int i = 0; i < event_count; ++i) {
        const Date day = add_days(Date{year, 1, 1}, static_cast<long long>(random() % days));
        auto event = std::make_shared<Event>();
        event->set("title", std::string(TITLES[random() % TITLES.size()]));
        event->set("uid", "busy-" + std::to_string(i) + "@example.com");
        event->set("description", std::string());
        event->set("location", std::string());
        const size_t source = random() % SOURCES.size();
        event->set("source_url", std::string(SOURCES[source]));
        const unsigned kind = random() % 20;
        // One event in twenty on average is all-day. Its end is the last day itself, so a draw of
        // 2 on 30 December gives an end of 1 January in the next year.
        if (kind == 0) {
            // all-day, one to three days
            const Date end = add_days(day, static_cast<long long>(random() % 3));
            event->set("all_day", true);
            event->set("start_date", day);
            event->set("end_date", end);
            event->set("start", day);
            event->set("end", end);
        } else {
            DateTime start;
            start.date = day;
            start.hour = 6 + static_cast<int>(random() % 15);
            start.minute = static_cast<int>(random() % 4) * 15;
            start.utc_offset_seconds = 3600;
            // mostly 30 to 120 minutes; one in forty crosses midnight
            const long long minutes = kind == 1 ? 600 : 30 + (random() % 4) * 30;
            // Going through epoch seconds carries the date along: 600 minutes from 15:00 end at
            // 01:00 on the next day, while from 13:45 they end at 23:45 on the same day. The same
            // offset of 3600 keeps both ends on one local clock.
            const DateTime end = DateTime::from_epoch(start.epoch_seconds() + minutes * 60, 3600);
            event->set("all_day", false);
            event->set("start_time", format_hh_mm(start));
            event->set("end_time", format_hh_mm(end));
            event->set("start_date", start.date);
            event->set("end_date", end.date);
            event->set("start", start);
            event->set("end", end);
        }
        sources[source].events.push_back(event);
    }
    return build_day_map(sources);
}

CalendarColors busy_calendar_colors() {
    // The fourth calendar has no entry, so its events reach the planner without a colour chosen
    // here.
    return {{SOURCES[0], "#1F77B4"}, {SOURCES[1], "#D62728"}, {SOURCES[2], "#2CA02C"}};
}

}  // namespace orvela::bench
