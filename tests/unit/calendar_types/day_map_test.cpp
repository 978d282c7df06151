/*
 * Checks how events are spread over the days of a day map, and in which order each day lists them.
 * Two helpers build all-day and timed records, get_event_dates() is tested for the days it names,
 * and build_day_map() for the map made from (source, events) pairs. Records are held by shared
 * pointer, so the map and the test see the same object, including the source address that building
 * writes into it.
 */
#include "core/calendar/day_map.h"

#include <gtest/gtest.h>

namespace orvela {
namespace {

// `end` is the last day of the event itself, not the day after it. The dates are stored under both
// pairs of names, as Date values.
EventPtr all_day(const std::string& title, Date start, Date end) {
    auto event = std::make_shared<Event>();
    event->set("title", title);
    event->set("all_day", true);
    event->set("start_date", start);
    event->set("end_date", end);
    event->set("start", start);
    event->set("end", end);
    return event;
}

// Sets no `start` or `end`, so the tests that use it depend on `start_date`, `end_date` and the
// "HH:MM" text alone. Without `end_day` the event ends on the day it starts.
EventPtr timed(const std::string& title, Date day, const std::string& start_time,
               std::optional<Date> end_day = std::nullopt) {
    auto event = std::make_shared<Event>();
    event->set("title", title);
    event->set("all_day", false);
    event->set("start_time", start_time);
    event->set("start_date", day);
    event->set("end_date", end_day.value_or(day));
    return event;
}

std::vector<std::string> titles(const EventList& events) {
    std::vector<std::string> result;
    for (const auto& event : events)
        result.push_back(event->text_or("title", ""));
    return result;
}

TEST(EventDates, WhichDaysListAnEvent) {
    struct Case {
        const char* name;
        EventPtr event;
        std::vector<Date> dates;
    };
    // An all-day event is listed on both its first and last day, but a timed one that runs past
    // midnight only on the day it starts. An end before the start gives no days. The event
    // starting on 9999-12-30 must stop at 31 December, the last day with a four-digit year.
    const std::vector<Case> cases = {
        {"multi_day_all_day",
         all_day("a", {2025, 3, 10}, {2025, 3, 11}),
         {{2025, 3, 10}, {2025, 3, 11}}},
        {"one_day_all_day", all_day("a", {2025, 3, 10}, {2025, 3, 10}), {{2025, 3, 10}}},
        {"timed_over_midnight",
         timed("t", {2025, 3, 10}, "23:00", Date{2025, 3, 11}),
         {{2025, 3, 10}}},
        {"end_before_start", all_day("a", {2025, 3, 10}, {2025, 3, 8}), {}},
        {"crosses_new_year",
         all_day("a", {2025, 12, 31}, {2026, 1, 1}),
         {{2025, 12, 31}, {2026, 1, 1}}},
        // An end far away lists the event up to the last week page of its year, no further.
        {"ends_in_9999",
         all_day("a", {2025, 12, 29}, {9999, 12, 30}),
         {{2025, 12, 29},
          {2025, 12, 30},
          {2025, 12, 31},
          {2026, 1, 1},
          {2026, 1, 2},
          {2026, 1, 3},
          {2026, 1, 4},
          {2026, 1, 5},
          {2026, 1, 6},
          {2026, 1, 7}}},
        {"starts_in_9999",
         all_day("a", {9999, 12, 30}, {9999, 12, 31}),
         {{9999, 12, 30}, {9999, 12, 31}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(get_event_dates(*c.event), c.dates);
    }
}

TEST(DayMap, SharesRecordsAcrossDaysAndFillsTheSource) {
    const EventPtr trip = all_day("Trip", {2025, 3, 10}, {2025, 3, 11});
    const DayMap map = build_day_map({{"https://a.example/cal.ics", {trip}}});
    ASSERT_EQ(map.size(), 2u);
    // Compares addresses, not contents: a copy of the record for each day would fail. The source
    // filled in below is therefore seen through `trip` as well.
    EXPECT_EQ(map.at("2025-03-10")[0].get(), trip.get());
    EXPECT_EQ(map.at("2025-03-11")[0].get(), trip.get());
    EXPECT_EQ(trip->text_or("source_url", ""), "https://a.example/cal.ics");
}

TEST(DayMap, KeepsAnExistingSource) {
    const EventPtr event = timed("x", {2025, 3, 10}, "09:00");
    event->set("source_url", "webcal://as-listed.example/x.ics");
    // The returned map is dropped because the check reads the shared record, which building could
    // have changed.
    build_day_map({{"https://other", {event}}});
    EXPECT_EQ(event->text_or("source_url", ""), "webcal://as-listed.example/x.ics");
}

TEST(DayMap, OrdersAllDayFirstThenByTimeKeepingSourceOrderOnTies) {
    const Date day{2025, 3, 10};
    // The all-day event comes from the second source yet must lead the day, so sorting spans the
    // sources. The two 14:00 events tie and keep the order of their sources, which needs a stable
    // sort or an equal tie-break.
    const DayMap map = build_day_map({
        {"first",
         {timed("0930", day, "09:30"), timed("0800", day, "08:00"),
          timed("1400-first", day, "14:00")}},
        {"second", {all_day("all-day", day, day), timed("1400-second", day, "14:00")}},
    });
    EXPECT_EQ(titles(map.at("2025-03-10")),
              (std::vector<std::string>{"all-day", "0800", "0930", "1400-first", "1400-second"}));
}

TEST(DayMap, RecordsWithoutFlagOrTimeCountAsTimedAtMidnight) {
    const Date day{2025, 3, 10};
    // Has no `all_day`, `start_time` or `end_date`. It must still be listed on its start day,
    // after all-day events and before 01:00.
    auto bare = std::make_shared<Event>();
    bare->set("title", "bare");
    bare->set("start_date", day);
    const DayMap map =
        build_day_map({{"s", {timed("0100", day, "01:00"), bare, all_day("all-day", day, day)}}});
    EXPECT_EQ(titles(map.at("2025-03-10")), (std::vector<std::string>{"all-day", "bare", "0100"}));
}

TEST(DayMap, EmptySourcesGiveAnEmptyMap) {
    EXPECT_TRUE(build_day_map({}).empty());
    // Sources without events add no day keys, so the map is empty rather than holding empty lists.
    EXPECT_TRUE(build_day_map({{"a", {}}, {"b", {}}}).empty());
}

}  // namespace
}  // namespace orvela
