/*
 * Turns short test descriptions into event records, groups them into a day map and renders a
 * planner from it. The RenderedPlanner constructor draws the whole planner at once, so its queries
 * only read the recorded operations. A date leads to its page through the bookmark that carries
 * the page's name.
 */
#include "daily_fixture.h"

#include <gtest/gtest.h>

namespace orvela::testing {

namespace {

// Reads fixed character positions, so "07:15:30" gives 7:15 with the seconds ignored, and "24:00"
// is stored as hour 24 without a range check.
DateTime at(const Date& date, const std::string& hh_mm) {
    DateTime value;
    value.date = date;
    value.hour = std::stoi(hh_mm.substr(0, 2));
    value.minute = std::stoi(hh_mm.substr(3, 2));
    return value;
}

}  // namespace

EventPtr timed_record(const std::string& title, const Date& date, const std::string& start,
                      const std::string& end, const std::string& source,
                      std::optional<Date> end_date) {
    auto record = std::make_shared<Event>();
    const Date last = end_date.value_or(date);
    record->set("title", title);
    record->set("source_url", source);
    record->set("all_day", false);
    record->set("start_time", start);
    record->set("end_time", end);
    record->set("start_date", date);
    record->set("end_date", last);
    record->set("start", at(date, start));
    record->set("end", at(last, end));
    return record;
}

EventPtr all_day_record(const std::string& title, const Date& date, const std::string& source,
                        std::optional<Date> end_date) {
    auto record = std::make_shared<Event>();
    record->set("title", title);
    record->set("source_url", source);
    record->set("all_day", true);
    record->set("start_date", date);
    record->set("end_date", end_date.value_or(date));
    record->set("start", date);
    record->set("end", end_date.value_or(date));
    return record;
}

// An overnight record is filed under its first day only; records of one day keep the order of the
// list. Each record must have a start_date, which is dereferenced unchecked.
DayMap day_map_of(const EventList& records) {
    DayMap map;
    for (const EventPtr& record : records) {
        map[format_date_for_page_name(*record->date("start_date"))].push_back(record);
    }
    return map;
}

RenderedPlanner::RenderedPlanner(PlannerSettings settings, const DayMap& day_map,
                                 const CalendarColors& colors)
    : generator(settings) {
    generator.render(canvas, &day_map, &colors);
}

int RenderedPlanner::page_of(const Date& date) const {
    const std::string name = "page" + std::to_string(generator._get_daily_page_number(date));
    for (const DrawOp& op : canvas.of_kind(DrawOp::Kind::bookmark)) {
        if (op.text == name)
            return op.page;
    }
    // The failure is non-fatal, so the calling test goes on with page -1.
    ADD_FAILURE() << "no page named " << name;
    return -1;
}

std::vector<DrawOp> RenderedPlanner::ops(int page, DrawOp::Kind kind) const {
    return canvas.of_kind(kind, page);
}

}  // namespace orvela::testing
