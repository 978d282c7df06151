// Single events: dates, times, zones, the year filter, DURATION, and the validity check.
#include <gtest/gtest.h>

#include "core/calendar/feed_reader.h"
#include "feed_test_support.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::calendar;
using testing::DiagnosticCapture;
using testing::summarize;

// One row of the table: the event text, the zone and year to read it with, and the expected
// summaries. Rows are filled by position, so a row that sets a later member has to give all those
// before it; the error rows therefore repeat the default zone, year and empty calendar properties
// to reach `diagnostic`.
struct SingleEventCase {
    std::string name;
    std::string body;
    std::vector<std::string> expected;
    std::string zone = "America/New_York";
    int year = 2025;
    std::string calendar_properties = "";
    std::string diagnostic = "";  // a fragment of an expected line; "" means no line at all
};

// GoogleTest finds this overload through the argument's namespace and shows the row's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const SingleEventCase& c, std::ostream* out) {
    *out << c.name;
}

// The leading :: is needed: inside orvela, plain `testing` means orvela::testing, the support
// code, and not GoogleTest.
class SingleEvents : public ::testing::TestWithParam<SingleEventCase> {
  protected:
    // GoogleTest builds a new fixture for each row, so no row sees files that another left under
    // HOME.
    testing::TempHome home;
};

// Comparing summary lines checks dates, times, titles and the number of events at once. The end of
// an all-day event is exclusive in the feed but inclusive in the record: a start of 20250310 with
// DTEND 20250313 is expected as 10 to 12 March, and with DTEND 20250311 as the single day 10
// March. A duration follows the same rule, so P2D from 10 March ends on 11 March.
TEST_P(SingleEvents, GiveTheExpectedRecords) {
    const SingleEventCase& c = GetParam();
    // Has to exist before the read, since it collects only the lines reported during its lifetime.
    DiagnosticCapture diagnostics;
    // The year applies to dates in the chosen zone, not in UTC: 03:00 UTC on 1 January 2025 is
    // 22:00 on 31 December 2024 in New York, so the event is absent for 2025 and present for 2024.
    const EventList events =
        read_calendar_data(calendar(c.body, c.calendar_properties), c.zone, c.year, "source");
    EXPECT_EQ(summarize(events), c.expected);
    // Both branches check the diagnostics, so a row without events also says whether they were
    // skipped silently or reported as an error.
    if (c.diagnostic.empty()) {
        // Calling front() on an empty list would be undefined, but the streamed message is
        // evaluated only when the expectation fails, and then there is at least one line.
        EXPECT_TRUE(diagnostics.lines().empty()) << diagnostics.lines().front();
    } else {
        EXPECT_TRUE(diagnostics.contains(c.diagnostic)) << "missing line: " << c.diagnostic;
    }
}

// Wraps properties in an event titled "Event", the title most expected lines end with. Lines end
// in a bare \n because calendar() adds the carriage returns; the last property needs no line break
// of its own.
std::string event(std::string_view properties) {
    return "BEGIN:VEVENT\nUID:u1\nSUMMARY:Event\n" + std::string(properties) + "\nEND:VEVENT\n";
}

// New York is at UTC-5 until 02:00 on 9 March 2025, then at UTC-4 until 2 November. So 14:00 UTC
// on 10 March is 10:00, and a floating 14:00 in a Berlin calendar (UTC+1) is 09:00. Lengths are
// elapsed time: two hours from 01:00 on 9 March end at 04:00, as the clock skips from 02:00 to
// 03:00. The missing 02:30, read at UTC-5, becomes 03:30. On 2 November 01:30 occurs twice; the
// earlier one plus an hour shows 01:30 again.
INSTANTIATE_TEST_SUITE_P(
    Table, SingleEvents,
    ::testing::Values(
        // Only the properties a record is made from are parsed: others, even malformed or
        // posing as the parser's own error lines, change nothing; names match in any case.
        SingleEventCase{"unread_properties_change_nothing",
                        event("DTSTAMP:not a time\nSEQUENCE:x\nATTENDEE;CN=\"A; B\":mailto:a@"
                              "example.com\nX-LIC-ERROR:No value in RRULE property\nDTSTART;"
                              "VALUE=DATE:20250310\nBEGIN:VALARM\nTRIGGER:soon\nEND:VALARM"),
                        {"2025-03-10 Event"}},
        SingleEventCase{"property_names_in_any_case",
                        "BEGIN:VEVENT\nuid:u1\nSummary:Lower\ndtstart;value=date:20250310\n"
                        "END:VEVENT\n",
                        {"2025-03-10 Lower"}},
        SingleEventCase{"all_day_dtend_next_day_is_one_day",
                        event("DTSTART;VALUE=DATE:20250310\nDTEND;VALUE=DATE:20250311"),
                        {"2025-03-10 Event"}},
        SingleEventCase{"all_day_dtend_is_exclusive",
                        event("DTSTART;VALUE=DATE:20250310\nDTEND;VALUE=DATE:20250313"),
                        {"2025-03-10..2025-03-12 Event"}},
        SingleEventCase{
            "all_day_without_dtend", event("DTSTART;VALUE=DATE:20250310"), {"2025-03-10 Event"}},
        SingleEventCase{"date_only_dtstart_without_value_date",
                        event("DTSTART:20191004"),
                        {"2019-10-04 Event"},
                        "Europe/Berlin",
                        2019},
        SingleEventCase{"all_day_with_midnight_date_time_end",
                        event("DTSTART;VALUE=DATE:20250310\nDTEND:20250312T000000"),
                        {"2025-03-10..2025-03-11 Event"}},
        SingleEventCase{"utc_start_shown_in_chosen_zone_one_hour_default",
                        event("DTSTART:20250310T140000Z"),
                        {"2025-03-10 10:00..11:00 Event"}},
        SingleEventCase{"floating_time_is_wall_clock_of_chosen_zone",
                        event("DTSTART:20250310T140000"),
                        {"2025-03-10 14:00..15:00 Event"}},
        SingleEventCase{"floating_time_is_wall_clock_of_calendar_zone",
                        event("DTSTART:20250310T140000"),
                        {"2025-03-10 09:00..10:00 Event"},
                        "America/New_York",
                        2025,
                        "X-WR-TIMEZONE:Europe/Berlin\n"},
        SingleEventCase{"unknown_calendar_zone_falls_back_to_chosen_zone",
                        event("DTSTART:20250310T140000"),
                        {"2025-03-10 14:00..15:00 Event"},
                        "America/New_York",
                        2025,
                        "X-WR-TIMEZONE:Mars/Olympus_Mons\n"},
        SingleEventCase{"start_in_previous_year_in_chosen_zone_is_dropped",
                        event("DTSTART:20250101T030000Z"),
                        {}},
        SingleEventCase{"same_start_kept_in_the_year_it_falls_in",
                        event("DTSTART:20250101T030000Z"),
                        {"2024-12-31 22:00..23:00 Event"},
                        "America/New_York",
                        2024},
        SingleEventCase{"event_crossing_new_year_is_kept",
                        event("DTSTART;TZID=America/New_York:20251231T233000\n"
                              "DTEND;TZID=America/New_York:20260101T003000"),
                        {"2025-12-31 23:30..2026-01-01 00:30 Event"}},
        SingleEventCase{"empty_summary_is_skipped_silently",
                        "BEGIN:VEVENT\nUID:x\nSUMMARY:\nDTSTART:20250310T090000Z\nEND:VEVENT\n",
                        {}},
        SingleEventCase{"missing_dtstart_is_skipped_silently",
                        "BEGIN:VEVENT\nUID:x\nSUMMARY:No start\nEND:VEVENT\n",
                        {}},
        SingleEventCase{"dtend_equal_to_dtstart_is_zero_length",
                        event("DTSTART:20250310T090000\nDTEND:20250310T090000"),
                        {"2025-03-10 09:00..09:00 Event"}},
        SingleEventCase{"duration_ends_a_timed_event",
                        event("DTSTART:20250310T090000\nDURATION:PT90M"),
                        {"2025-03-10 09:00..10:30 Event"}},
        SingleEventCase{"duration_ends_an_all_day_event_exclusively",
                        event("DTSTART;VALUE=DATE:20250310\nDURATION:P2D"),
                        {"2025-03-10..2025-03-11 Event"}},
        SingleEventCase{"duration_is_absolute_across_spring_forward",
                        event("DTSTART;TZID=America/New_York:20250309T010000\nDURATION:PT2H"),
                        {"2025-03-09 01:00..04:00 Event"}},
        SingleEventCase{"default_hour_is_absolute_across_spring_forward",
                        event("DTSTART;TZID=America/New_York:20250309T013000"),
                        {"2025-03-09 01:30..03:30 Event"}},
        SingleEventCase{"wall_clock_in_dst_gap_takes_offset_before_gap",
                        event("DTSTART;TZID=America/New_York:20250309T023000"),
                        {"2025-03-09 03:30..04:30 Event"}},
        SingleEventCase{"ambiguous_wall_clock_is_the_earlier_instant",
                        event("DTSTART;TZID=America/New_York:20251102T013000\n"
                              "DURATION:PT1H"),
                        {"2025-11-02 01:30..01:30 Event"}},
        SingleEventCase{"timed_start_with_date_end_is_an_error",
                        event("DTSTART:20250310T090000\nDTEND;VALUE=DATE:20250311"),
                        {},
                        "America/New_York",
                        2025,
                        "",
                        "Error parsing event: DTEND is a date while DTSTART is a date-time"},
        SingleEventCase{"impossible_date_is_an_error",
                        event("DTSTART:20250230T090000"),
                        {},
                        "America/New_York",
                        2025,
                        "",
                        "Error parsing event: invalid date"}),
    [](const auto& row) { return row.param.name; });

TEST(SingleEvents, RecordHasFieldsInCacheOrderAndZonedTimes) {
    // TEST does not use the SingleEvents fixture despite the shared name, so this test needs its
    // own temporary HOME.
    testing::TempHome home;
    const EventList events = read_calendar_data(
        calendar("BEGIN:VEVENT\nUID:id-7\nSUMMARY:Caf\xC3\xA9\nDESCRIPTION:Line one\\nline two\n"
                 "LOCATION:Room 1\\, left\nDTSTART:20250310T140000Z\nDTEND:20250310T150000Z\n"
                 "END:VEVENT\n"),
        "Europe/Berlin", 2025, "webcal://example.test/cal.ics");
    // Stops the test on a wrong count, because the lines below index events[0].
    ASSERT_EQ(events.size(), 1u);
    std::vector<std::string> names;
    for (const auto& [name, value] : events[0]->fields())
        names.push_back(name);
    // Comparing vectors checks the order of the fields as well as their names, so moving a field
    // in the record makes this fail.
    EXPECT_EQ(names, (std::vector<std::string>{"title", "uid", "description", "location",
                                               "source_url", "all_day", "start_time", "end_time",
                                               "start_date", "end_date", "start", "end"}));
    EXPECT_EQ(*events[0]->text("title"), "Caf\xC3\xA9");
    // The feed holds a backslash followed by n, which iCalendar uses for a line break inside a
    // value; the record has the real character. The escaped comma in the location is undone in the
    // same way.
    EXPECT_EQ(*events[0]->text("description"), "Line one\nline two");
    EXPECT_EQ(*events[0]->text("location"), "Room 1, left");
    EXPECT_EQ(*events[0]->text("source_url"), "webcal://example.test/cal.ics");
    // In March 2025 Berlin keeps UTC+1 until the 30th, so 14:00 UTC on the 10th becomes 15:00 with
    // offset +01:00. The instant stays the same and only its zone changes.
    EXPECT_EQ(format_iso_date_time(*events[0]->date_time("start")), "2025-03-10T15:00:00+01:00");
    EXPECT_EQ(format_iso_date_time(*events[0]->date_time("end")), "2025-03-10T16:00:00+01:00");
}

struct ValidityCase {
    std::string name;
    std::string data;
    bool valid;
};

void PrintTo(const ValidityCase& c, std::ostream* out) {
    *out << c.name;
}

// The check takes nothing but the text, so unlike SingleEvents this fixture sets up no HOME.
class ValidityCheck : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(ValidityCheck, RecognisesCalendars) {
    EXPECT_EQ(looks_like_calendar(GetParam().data), GetParam().valid);
}

// White space, a byte order mark and undecodable bytes may come before BEGIN:VCALENDAR, but the
// marker itself has to be in upper case, and an event alone is not enough. The literals are split
// after the \x bytes on purpose: an escape takes in every hex digit that follows, so the B and E
// of BEGIN would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidityCheck,
    ::testing::Values(ValidityCase{"plain", "BEGIN:VCALENDAR\r\n", true},
                      ValidityCase{"leading_white_space", " \r\n\tBEGIN:VCALENDAR", true},
                      ValidityCase{"byte_order_mark",
                                   "\xEF\xBB\xBF"
                                   "BEGIN:VCALENDAR\r\n",
                                   true},
                      ValidityCase{"undecodable_bytes_are_dropped",
                                   "\xFF\xFE"
                                   "BEGIN:VCALENDAR",
                                   true},
                      ValidityCase{"html_page", "<!DOCTYPE html><html>", false},
                      ValidityCase{"empty", "", false},
                      ValidityCase{"only_white_space", " \r\n", false},
                      ValidityCase{"lower_case", "begin:vcalendar", false},
                      ValidityCase{"event_without_calendar", "BEGIN:VEVENT", false}),
    [](const auto& row) { return row.param.name; });

// Passing the validity check is not enough for a feed with a mark; reading has to get past those
// three bytes as well and still find the event. The event has no UID and is expected all the same.
TEST(ByteOrderMark, FeedWithMarkKeepsItsEvents) {
    testing::TempHome home;
    const std::string data =
        "\xEF\xBB\xBF" + calendar(
                             "BEGIN:VEVENT\nSUMMARY:Kept\nDTSTART;VALUE=DATE:20250310\n"
                             "END:VEVENT\n");
    EXPECT_EQ(summarize(read_calendar_data(data, "UTC", 2025, "s")),
              std::vector<std::string>{"2025-03-10 Kept"});
}

}  // namespace
}  // namespace orvela
