/*
 * Checks the JSON form of events and day maps in both directions. Single records are written and
 * compared as exact text, or read in the two StartEndForm modes, which differ in how `start` and
 * `end` are stored. Day maps are read, refused with a message, and written back. The streaming
 * writer is held to the output of event conversion followed by dump_ascii_json(), so a change to
 * one path must be matched in the other.
 */
#include "core/calendar/event_json.h"
#include "core/calendar/event_json_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace orvela {
namespace {

TEST(EventJson, WritesFieldsInOrderWithIsoDatesAndAsciiEscapes) {
    Event event;
    event.set("title", "Caf\xC3\xA9 \xE6\x9C\x83\xF0\x9F\x98\x80");  // Café 會😀
    event.set("uid", "u1");
    event.set("all_day", false);
    DateTime start;
    start.date = {2025, 3, 10};
    start.hour = 9;
    start.utc_offset_seconds = -4 * 3600;
    event.set("start_date", start.date);
    event.set("start", start);
    // Comparing the whole text also fixes the two-space indent and the field order, which follows
    // the calls to set().
    EXPECT_EQ(dump_ascii_json(event_to_json(event)),
              "{\n"
              "  \"title\": \"Caf\\u00e9 \\u6703\\ud83d\\ude00\",\n"
              "  \"uid\": \"u1\",\n"
              "  \"all_day\": false,\n"
              "  \"start_date\": \"2025-03-10\",\n"
              "  \"start\": \"2025-03-10T09:00:00-04:00\"\n"
              "}");
}

TEST(EventJson, CacheFormKeepsStartAndEndAsTextTypedFormReadsThem) {
    // ordered_json keeps the keys as written; plain nlohmann::json would sort them and put
    // "all_day" before "title", failing the field order check below.
    const auto json = nlohmann::ordered_json::parse(R"({"title": "t", "all_day": false,
        "start_date": "2025-03-10", "end_date": "not a date",
        "start": "2025-03-10T09:00:00-04:00", "end": "2025-03-10"})");
    const EventPtr cached = event_from_json(json, StartEndForm::text);
    ASSERT_TRUE(cached);
    // The text form applies to `start` and `end`; `start_date` is still read as a Date. A value
    // that is no date, like this `end_date`, is kept as text instead of being refused.
    EXPECT_EQ(*cached->date("start_date"), (Date{2025, 3, 10}));
    EXPECT_EQ(*cached->text("end_date"), "not a date");
    EXPECT_EQ(*cached->text("start"), "2025-03-10T09:00:00-04:00");
    EXPECT_EQ(cached->fields().front().first, "title");

    const EventPtr typed = event_from_json(json, StartEndForm::typed);
    ASSERT_TRUE(typed->date_time("start"));
    EXPECT_EQ(typed->date_time("start")->utc_offset_seconds, -4 * 3600);
    // In the typed form the value decides the kind: a bare date becomes a Date, a full date-time a
    // DateTime.
    EXPECT_EQ(*typed->date("end"), (Date{2025, 3, 10}));
}

TEST(EventJson, DayMapRejectsWrongShapesWithReadableMessages) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"[]", "JSON object"},
        {R"({"2025-13-01": []})", "YYYY-MM-DD"},
        {R"({"2025-03-01": {}})", "JSON array"},
        {R"({"2025-03-01": [1]})", "not a JSON object"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            day_map_from_json(nlohmann::ordered_json::parse(text), StartEndForm::typed);
            // Reached when nothing was thrown, so a shape that is silently accepted fails the
            // test.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            // Looks for a fragment, leaving the rest of the wording free. A syntax error from the
            // JSON library is not a std::runtime_error and would not be caught here.
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

TEST(EventJson, DayMapRoundTrip) {
    const auto text = R"({"2025-03-10": [{"title": "a", "all_day": true,
        "start_date": "2025-03-10", "end_date": "2025-03-10",
        "start": "2025-03-10", "end": "2025-03-10"}]})";
    const DayMap map = day_map_from_json(nlohmann::ordered_json::parse(text), StartEndForm::typed);
    // `start` and `end` were read as dates, so they must be written back as the same ISO text.
    EXPECT_EQ(day_map_to_json(map), nlohmann::ordered_json::parse(text));
}

// The streamed form is exactly the text of the whole document, shared multi-day records and
// text that is not valid UTF-8 included.
TEST(EventJson, StreamedDayMapEqualsTheWholeDocument) {
    const auto record = [](const std::string& title, Date start, Date end) {
        auto event = std::make_shared<Event>();
        event->set("title", title);
        event->set("all_day", true);
        event->set("start_date", start);
        event->set("end_date", end);
        return event;
    };
    const EventPtr trip = record("Trip \xC3\xA9t\xC3\xA9", {2025, 3, 10}, {2025, 3, 11});
    // The byte FF cannot occur in UTF-8, and the line break and quotes need escapes. Both writers
    // must treat them alike.
    const EventPtr bad = record("Bad \xFF byte\n\"quoted\"", {2025, 3, 11}, {2025, 3, 11});
    // Enough records to be written in several pieces.
    EventList many;
    for (int i = 0; i < 2000; ++i)
        many.push_back(record("Meeting " + std::to_string(i), {2025, 3, 12}, {2025, 3, 12}));
    // An empty map, a record shared by two days, and a day with an empty list before the long one:
    // the places where brackets and commas are easiest to get wrong.
    const std::vector<DayMap> maps = {
        {},
        {{"2025-03-10", {trip}}, {"2025-03-11", {trip, bad}}},
        {{"2025-03-10", {trip}}, {"2025-03-11", {}}, {"2025-03-12", many}},
    };
    for (const DayMap& map : maps) {
        std::ostringstream streamed;
        write_day_map_json(streamed, map);
        EXPECT_EQ(streamed.str(), dump_ascii_json(day_map_to_json(map)));
    }
}

}  // namespace
}  // namespace orvela
