// Event colours, hour labels, event time texts and the split of events crossing midnight.
#include <gtest/gtest.h>

#include "core/planner/enhanced_planner_generator.h"
#include "core/planner/prepared_day_map.h"

namespace orvela {
namespace {

// Only the clock differs between the generators built from this; the other settings keep their
// defaults.
PlannerSettings clock_settings(bool use_24hr) {
    PlannerSettings settings;
    settings.use_24hr_clock = use_24hr;
    return settings;
}

TEST(PlannerText, HourLabels) {
    const EnhancedPlannerGenerator twelve(clock_settings(false));
    const EnhancedPlannerGenerator twenty_four(clock_settings(true));
    // Midnight and noon are the edges of the 12-hour clock: hour 0 is "12 AM" and hour 12 is "12
    // PM", where a plain remainder by 12 would give 0. The 24-hour labels are padded to two
    // digits.
    const std::vector<std::tuple<int, const char*, const char*>> cases = {
        {0, "12 AM", "00:00"},  {6, "6 AM", "06:00"},  {11, "11 AM", "11:00"},
        {12, "12 PM", "12:00"}, {17, "5 PM", "17:00"}, {23, "11 PM", "23:00"},
    };
    for (const auto& [hour, twelve_text, twenty_four_text] : cases) {
        EXPECT_EQ(twelve._format_hour_label(hour), twelve_text);
        EXPECT_EQ(twenty_four._format_hour_label(hour), twenty_four_text);
    }
}

TEST(PlannerText, EventTimes) {
    const EnhancedPlannerGenerator twelve(clock_settings(false));
    // Minutes of zero are dropped ("9am"), others are shown with two digits, so "9:5" becomes
    // "9:05am". Text that is not a valid hour and minute comes back unchanged: the empty text,
    // "24:00", letters, and a time with seconds.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"09:00", "9am"},         {"09:30", "9:30am"}, {"00:00", "12am"},
        {"00:15", "12:15am"},     {"12:00", "12pm"},   {"13:05", "1:05pm"},
        {"23:59", "11:59pm"},     {"24:00", "24:00"},  {"", ""},
        {"9:5", "9:05am"},        {"10:00", "10am"},   {"ab:cd", "ab:cd"},
        {"09:00:00", "09:00:00"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(twelve._format_event_time(input), expected);
    }
    // On the 24-hour clock the stored text is already in the form to show and is returned as it
    // is.
    EXPECT_EQ(EnhancedPlannerGenerator(clock_settings(true))._format_event_time("09:00"), "09:00");
}

TEST(PlannerText, EventColours) {
    // With default settings an event gets the same grey whether it names a source or not.
    EnhancedPlannerGenerator generator;
    Event event;
    EXPECT_EQ(generator._get_event_color(event), "#4A4A4A");
    event.set("source_url", "https://a.example/cal.ics");
    EXPECT_EQ(generator._get_event_color(event), "#4A4A4A");
}

// Fills in the texts, the dates and the full date-times from the same two values, so that they
// agree. The split needs "start" and "end" as DateTime values; the tests read its results back
// from the text and date fields.
EventPtr timed_event(const std::string& title, DateTime start, DateTime end) {
    auto event = std::make_shared<Event>();
    event->set("title", title);
    event->set("source_url", "s");
    event->set("all_day", false);
    event->set("start_time", format_hh_mm(start));
    event->set("end_time", format_hh_mm(end));
    event->set("start_date", start.date);
    event->set("end_date", end.date);
    event->set("start", start);
    event->set("end", end);
    return event;
}

DateTime at(Date date, int hour, int minute = 0) {
    DateTime value;
    value.date = date;
    value.hour = hour;
    value.minute = minute;
    // The tests' times share one offset, an hour ahead of UTC, so comparing two of them never
    // involves a shift.
    value.utc_offset_seconds = 3600;
    return value;
}

struct Segment {
    std::string key, start_time, end_time;
    Date start_date, end_date;
};

// Flattens the map in its iteration order, and the tests index the result expecting the days in
// ascending order. The dates are dereferenced unchecked, so each event must have both start_date
// and end_date.
std::vector<Segment> segments_of(const DayMap& map) {
    std::vector<Segment> result;
    for (const auto& [key, events] : map) {
        for (const auto& event : events) {
            result.push_back({key, event->text_or("start_time", ""), event->text_or("end_time", ""),
                              *event->date("start_date"), *event->date("end_date")});
        }
    }
    return result;
}

// The year matters for the split, because pieces are made only for days that this year's planner
// shows.
PlannerSettings settings_2026() {
    PlannerSettings settings;
    settings.year = 2026;
    return settings;
}

TEST(MultiDaySplit, SegmentsClampToTheDayPageHours) {
    PlannerSettings settings = settings_2026();
    settings.start_hour = 8;
    settings.end_hour = 18;
    const EnhancedPlannerGenerator generator(settings);
    const Date d3{2026, 3, 3}, d4{2026, 3, 4}, d5{2026, 3, 5};
    const EventPtr long_event = timed_event("long", at(d3, 22), at(d5, 2));
    const DayMap input = {{"2026-03-03", {long_event}}};
    const DayMap output = generator._split_multi_day_events(input);
    const auto segments = segments_of(output);
    ASSERT_EQ(segments.size(), 3u);
    // Inner edges are clamped to the page: a day that continues ends at end_hour + 1, here 18 + 1
    // = 19:00, and a continued day starts at start_hour. The event's real start and end are kept
    // even outside these hours, so the first piece reads 22:00 to 19:00 and the last 08:00 to
    // 02:00.
    const std::vector<std::tuple<std::string, std::string, std::string, Date, Date>> expected = {
        {"2026-03-03", "22:00", "19:00", d3, d3},
        {"2026-03-04", "08:00", "19:00", d4, d4},
        {"2026-03-05", "08:00", "02:00", d5, d5},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(segments[i].key, std::get<0>(expected[i]));
        EXPECT_EQ(segments[i].start_time, std::get<1>(expected[i]));
        EXPECT_EQ(segments[i].end_time, std::get<2>(expected[i]));
        EXPECT_EQ(segments[i].start_date, std::get<3>(expected[i]));
        EXPECT_EQ(segments[i].end_date, std::get<4>(expected[i]));
    }
    // The input is left untouched and the original is not listed any more.
    EXPECT_EQ(input.at("2026-03-03")[0].get(), long_event.get());
    // The split has to work on copies: changing the caller's event would show up here as a clamped
    // end time.
    EXPECT_EQ(long_event->text_or("end_time", ""), "02:00");
    for (const auto& [key, events] : output) {
        for (const auto& event : events)
            EXPECT_NE(event.get(), long_event.get());
    }
}

TEST(MultiDaySplit, EdgesOfTheClamp) {
    PlannerSettings late = settings_2026();
    late.start_hour = 6;
    // With end_hour 23 the usual end_hour + 1 would give 24:00, which is not a valid time of day,
    // so the cut is held at 23:00.
    late.end_hour = 23;
    const Date d1{2026, 5, 1}, d2{2026, 5, 2}, d3{2026, 5, 3};
    const auto to_midnight = EnhancedPlannerGenerator(late)._split_multi_day_events(
        {{"2026-05-01", {timed_event("m", at(d1, 23), at(d2, 0))}}});
    auto segments = segments_of(to_midnight);
    // An event that ends exactly at midnight still gets a piece on the next day, running from the
    // first hour of the page to 00:00.
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].end_time, "23:00");  // never 24:00
    EXPECT_EQ(segments[1].start_time, "06:00");
    EXPECT_EQ(segments[1].end_time, "00:00");

    const auto three_days = EnhancedPlannerGenerator(late)._split_multi_day_events(
        {{"2026-05-01", {timed_event("x", at(d1, 9), at(d3, 9))}}});
    segments = segments_of(three_days);
    ASSERT_EQ(segments.size(), 3u);
    // The middle day, cut at both ends, is held at 23:00 in the same way as the first.
    EXPECT_EQ(segments[1].end_time, "23:00");
}

TEST(MultiDaySplit, PassesOtherEventsThrough) {
    const EnhancedPlannerGenerator generator(settings_2026());
    const Date day{2026, 5, 1};
    // The all-day event spans several days, but its start and end are plain dates, and such events
    // are not cut.
    auto all_day = std::make_shared<Event>();
    all_day->set("all_day", true);
    all_day->set("start", day);
    all_day->set("end", Date{2026, 5, 3});
    auto no_end = std::make_shared<Event>();
    no_end->set("start", at(day, 9));
    // Start and end are texts here and not DateTime values, so this event stays whole although it
    // crosses midnight.
    auto cached = std::make_shared<Event>();
    cached->set("start", std::string("2026-05-01T22:00:00+01:00"));
    cached->set("end", std::string("2026-05-02T01:00:00+01:00"));
    const EventPtr same_day = timed_event("same", at(day, 10), at(day, 11));
    // An end on an earlier day than the start must not lead to pieces either.
    const EventPtr backwards = timed_event("backwards", at(day, 10), at(Date{2026, 4, 30}, 11));
    const DayMap input = {{"2026-05-01", {all_day, no_end, cached, same_day, backwards}}};
    const DayMap output = generator._split_multi_day_events(input);
    ASSERT_EQ(output.size(), 1u);
    // The lists hold shared pointers, so equality means the very same event objects in the same
    // order, not just equal copies.
    EXPECT_EQ(output.at("2026-05-01"), input.at("2026-05-01"));
}

TEST(MultiDaySplit, SegmentsLandBehindWhatTheirDayAlreadyHolds) {
    const EnhancedPlannerGenerator generator(settings_2026());
    const Date d1{2026, 5, 1}, d2{2026, 5, 2};
    const EventPtr overnight = timed_event("overnight", at(d1, 22), at(d2, 3));
    const EventPtr morning = timed_event("morning", at(d2, 1), at(d2, 2));
    const DayMap output =
        generator._split_multi_day_events({{"2026-05-01", {overnight}}, {"2026-05-02", {morning}}});
    // Days are worked through in key order, so the piece of the event from 1 May stands ahead of
    // the day's own event, whose object is passed on as it is. Start times play no part in this
    // order.
    const EventList& second = output.at("2026-05-02");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]->text_or("title", ""), "overnight");
    EXPECT_EQ(second[1].get(), morning.get());
}

// Pieces go to the days the planner shows: the 2026 planner's week pages run from Monday
// 29 December 2025 to Sunday 3 January 2027 (Monday-start weeks), or from Sunday 28 December
// 2025 to Saturday 2 January 2027 (Sunday-start weeks).
TEST(MultiDaySplit, OnlyTheShownDaysGetPieces) {
    // Empty first and last keys mark a case in which no pieces are expected.
    struct Case {
        const char* name;
        bool sunday;
        DateTime start, end;
        std::string first_key, last_key;
        size_t keys;  // the event's own key included
        std::string first_start_time, last_end_time;
    };
    // A start more than ten years before the planner, so the event's own key is not among the
    // shown days.
    const Date own{2015, 6, 1};
    // 53 weeks show 371 days, plus the own key. "ends_inside" covers 29 December to 2 January, 5
    // days plus the own key; "starts_inside" covers 30 December to 3 January, with the own key
    // among the 5. When the real first day is not shown, the first piece starts at 08:00 rather
    // than 22:00. The last case ends the day before the first shown Monday.
    const std::vector<Case> cases = {
        {"decade_monday_weeks", false, at(own, 22), at(Date{2035, 1, 1}, 2), "2025-12-29",
         "2027-01-03", 1 + 371, "08:00", "19:00"},
        {"decade_sunday_weeks", true, at(own, 22), at(Date{2035, 1, 1}, 2), "2025-12-28",
         "2027-01-02", 1 + 371, "08:00", "19:00"},
        {"ends_inside", false, at(own, 22), at(Date{2026, 1, 2}, 2), "2025-12-29", "2026-01-02",
         1 + 5, "08:00", "02:00"},
        {"starts_inside", false, at(Date{2026, 12, 30}, 22), at(Date{2035, 1, 1}, 2), "2026-12-30",
         "2027-01-03", 5, "22:00", "19:00"},
        {"before_the_shown_days", false, at(own, 22), at(Date{2025, 12, 28}, 2), "", "", 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerSettings settings = settings_2026();
        settings.week_starts_sunday = c.sunday;
        settings.start_hour = 8;
        settings.end_hour = 18;
        const EnhancedPlannerGenerator generator(settings);
        const std::string own_key = format_date_for_page_name(c.start.date);
        const DayMap output =
            generator._split_multi_day_events({{own_key, {timed_event("long", c.start, c.end)}}});
        EXPECT_EQ(output.size(), c.keys);
        // Checked before at() is used on this key below. The key remains even when its list has
        // become empty.
        ASSERT_TRUE(output.contains(own_key));  // the event's own key stays
        std::vector<std::pair<std::string, EventPtr>> pieces;
        for (const auto& [key, events] : output) {
            for (const EventPtr& event : events)
                pieces.emplace_back(key, event);
        }
        // Without pieces there is no front() or back() to look at, so this case ends here.
        if (c.first_key.empty()) {
            EXPECT_TRUE(pieces.empty());
            continue;
        }
        // Each shown day holds one piece. The own key counts as a day only if it has a piece
        // itself: 372 keys give 371 pieces in the decade cases, while 5 keys give 5 in
        // "starts_inside".
        ASSERT_EQ(pieces.size(), c.keys - (output.at(own_key).empty() ? 1 : 0));
        EXPECT_EQ(pieces.front().first, c.first_key);
        EXPECT_EQ(pieces.back().first, c.last_key);
        EXPECT_EQ(pieces.front().second->text_or("start_time", ""), c.first_start_time);
        EXPECT_EQ(pieces.back().second->text_or("end_time", ""), c.last_end_time);
        // Each piece must carry the date of the day it is listed under, in its start as well as
        // its end date, and not the dates of the whole event.
        for (const auto& [key, piece] : pieces) {
            EXPECT_EQ(format_date_for_page_name(piece->date_time("start")->date), key);
            EXPECT_EQ(format_date_for_page_name(*piece->date("end_date")), key);
        }
    }
}

// Month and week cells ask for their first few events and the count of the rest: pieces and
// the day's own events in the order of the whole list, with the count of all of them.
TEST(MultiDaySplit, FirstEventsOfADayAndItsCount) {
    const Date d1{2026, 5, 1}, d2{2026, 5, 2}, d3{2026, 5, 3};
    const EventPtr early = timed_event("early", at(d1, 22), at(d3, 3));  // key 1 May
    const EventPtr own = timed_event("own", at(d2, 9), at(d2, 10));      // key 2 May
    const EventPtr later = timed_event("later", at(d2, 20), at(d3, 1));  // key 2 May
    // Covers the shown days completely, so it adds one piece to each of them, and its early key
    // puts that piece first.
    const EventPtr far = timed_event("far", at(Date{1999, 1, 1}, 8), at(Date{2100, 1, 1}, 9));
    // The dates are the first and last shown day, both inclusive, and 8 and 18 are the hours to
    // which pieces are clamped.
    const PreparedDayMap map(
        {{"1999-01-01", {far}}, {"2026-05-01", {early}}, {"2026-05-02", {own, later}}},
        Date{2025, 12, 29}, Date{2027, 1, 3}, 8, 18);
    // Pieces come in the order of the keys their events are listed under, 1999 before 1 May, and
    // the day's own events follow in list order.
    const std::vector<std::string> whole = {"far", "early", "own", "later"};
    // The limit shortens the list but not the total: 0 gives no events and a total of 4, and 5
    // gives just the 4 there are.
    for (size_t limit = 0; limit <= 5; ++limit) {
        SCOPED_TRACE(limit);
        const auto day = map.events(d2, limit);
        // A day that is not shown and has no events gives an empty optional, so the value must be
        // checked before it is dereferenced.
        ASSERT_TRUE(day.has_value());
        EXPECT_EQ(day->total, 4u);
        ASSERT_EQ(day->first.size(), std::min<size_t>(limit, 4));
        for (size_t i = 0; i < day->first.size(); ++i)
            EXPECT_EQ(day->first[i]->text_or("title", ""), whole[i]);
    }
    // Without a limit the call reaches the later entries too. Entry 1 is the piece of "early",
    // which starts with the page at 08:00; entry 2 is the stored event itself and not a copy.
    EXPECT_EQ(map.events(d2)->first[1]->text_or("start_time", ""), "08:00");  // a piece
    EXPECT_EQ(map.events(d2)->first[2].get(), own.get());                     // its own
    EXPECT_EQ(map.events(Date{2027, 1, 3})->total, 1u);                       // the last shown day
    // One day past the last shown day the long event still runs, but it gets no piece there.
    EXPECT_FALSE(map.events(Date{2027, 1, 4}).has_value());
    EXPECT_FALSE(map.events(Date{1999, 1, 2}).has_value());  // not shown: no pieces
}

}  // namespace
}  // namespace orvela
