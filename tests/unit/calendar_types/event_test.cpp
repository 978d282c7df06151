// Records of one series share their texts; a change to one record stays in that record.
#include <gtest/gtest.h>

#include "core/calendar/event_parser.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

std::vector<std::string> names_of(const Event& event) {
    std::vector<std::string> names;
    for (const auto& [name, value] : event.fields())
        names.push_back(name);
    return names;
}

TEST(EventRecord, OccurrencesOfASeriesChangeOneAtATime) {
    testing::TempHome home;
    const EventTexts texts{"Stand-up", "uid-1", "", "Room 4"};
    SeriesRecordMaker series(texts, Text("https://a.example/cal.ics"), false, 1);
    const DateTime start{Date{2025, 3, 10}, 9, 0, 0, 3600};
    const DateTime end{Date{2025, 3, 10}, 9, 15, 0, 3600};
    EventPtr first = series.timed(start, end);
    EventPtr second = series.timed(start, end);  // beyond the room reserved: made alone
    const Event flat = *make_timed_record(texts, Text("https://a.example/cal.ics"), start, end);

    const std::vector<std::string> order = {"title",      "uid",      "description", "location",
                                            "source_url", "all_day",  "start_time",  "end_time",
                                            "start_date", "end_date", "start",       "end"};
    EXPECT_EQ(names_of(*first), order);
    EXPECT_EQ(names_of(flat), order);
    EXPECT_EQ(*first->text("start_time"), "09:00");
    EXPECT_EQ(*first->text("description"), "");

    first->set("title", std::string("Moved stand-up"));
    first->set("location", std::string("Room 5"));
    first->erase("uid");
    first->set("note", true);
    EXPECT_EQ(*first->text("title"), "Moved stand-up");
    EXPECT_EQ(*first->text("location"), "Room 5");
    EXPECT_FALSE(first->has("uid"));
    EXPECT_EQ(names_of(*first),
              (std::vector<std::string>{"title", "description", "location", "source_url", "all_day",
                                        "start_time", "end_time", "start_date", "end_date", "start",
                                        "end", "note"}));

    EXPECT_EQ(*second->text("title"), "Stand-up");
    EXPECT_EQ(*second->text("location"), "Room 4");
    EXPECT_EQ(*second->text("uid"), "uid-1");
    EXPECT_EQ(names_of(*second), order);

    Event copy = *second;
    copy.set("end_time", std::string("09:30"));
    EXPECT_EQ(*copy.text("end_time"), "09:30");
    EXPECT_EQ(*second->text("end_time"), "09:15");
}

}  // namespace
}  // namespace orvela
