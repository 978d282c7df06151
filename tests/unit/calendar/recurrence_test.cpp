// Recurring events: expansion in the master's own zone, COUNT, UNTIL, EXDATE, RDATE, lengths,
// replacements, and the RFC 5545 examples that matter for a year planner.
#include <gtest/gtest.h>

#include "core/calendar/feed_reader.h"
#include "feed_test_support.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::calendar;
using testing::DiagnosticCapture;
using testing::summarize;

// One row of the table: VEVENT text, the zone and year to plan it for, and the records that must
// come out. Rows are filled by position, so a row that needs another year has to write the zone as
// well, even when it is the default one.
struct RecurrenceCase {
    std::string name;
    // Joined from `master` and `replacement` without the surrounding VCALENDAR, which the test
    // body adds. The order of the pieces can matter to a row: one puts the replacement ahead of
    // its master to show that it still applies.
    std::string body;
    // In the order in which the reader returns them. A moved occurrence keeps the place of the one
    // it replaces: an all-day series of 10, 11 and 12 March whose second day moves to the 15th is
    // expected as 10, 15, 12.
    std::vector<std::string> expected;
    // The viewer's zone, which need not be the zone of the series. Timed records are written in
    // it: 08:00 on Monday 6 January in Tokyo is 23:00 UTC on the 5th, so a viewer in New York sees
    // Sunday 5 January, 18:00.
    std::string zone = "America/New_York";
    // Only records of this year are returned, but COUNT still counts from DTSTART. A daily rule
    // with COUNT=5 from 29 December 2024 uses up three occurrences before the year and leaves 1
    // and 2 January.
    int year = 2025;
};

// Lets GoogleTest print a failing row by its name instead of by the raw bytes of the struct.
void PrintTo(const RecurrenceCase& c, std::ostream* out) {
    *out << c.name;
}

// Gives each row its own `TempHome`, built before the test body and destroyed after it. The base
// class needs the leading `::` because `testing` alone means `orvela::testing` here.
class Recurrences : public ::testing::TestWithParam<RecurrenceCase> {
  protected:
    testing::TempHome home;
};

// Runs the whole path from feed text to records instead of calling the expansion by itself, so
// zones, exclusions, replacements and the cut to one year are checked together. Each row must also
// be read without any diagnostic line; input that is expected to cause one belongs in a separate
// test.
TEST_P(Recurrences, GiveTheExpectedOccurrences) {
    const RecurrenceCase& c = GetParam();
    // Has to be in place before the read on the next line, or lines written during the read would
    // be missed.
    DiagnosticCapture diagnostics;
    // An example of what a row checks: in "utc_exdate_counts_by_its_date_in_the_master_zone",
    // 02:00 UTC on 11 March is 22:00 on the 10th in New York, so the occurrence of the 10th goes
    // and that of the 11th stays.
    EXPECT_EQ(summarize(read_calendar_data(calendar(c.body), c.zone, c.year, "s")), c.expected);
    // The message after `<<` is evaluated only when the check fails, which is when the list has an
    // element; `front()` is therefore not called on an empty list.
    EXPECT_TRUE(diagnostics.lines().empty()) << diagnostics.lines().front();
}

// Builds one VEVENT around the given property lines. The UID is fixed, because the shared UID is
// what ties a `replacement` to its series. `properties` must come without a newline at its end,
// since one is added here; several lines are separated by \n inside it.
std::string master(std::string_view properties, std::string_view title = "Series") {
    // The views are turned into strings first because `operator+` does not join a `std::string`
    // with a `std::string_view`.
    return "BEGIN:VEVENT\nUID:series-1\nSUMMARY:" + std::string(title) + "\n" +
           std::string(properties) + "\nEND:VEVENT\n";
}

// Gives the same text as `master` except for the default title. What makes the event a replacement
// is the RECURRENCE-ID line that the caller puts into `properties`. The other title shows in the
// expected lines which of the two events a record was taken from.
std::string replacement(std::string_view properties, std::string_view title = "Moved") {
    return "BEGIN:VEVENT\nUID:series-1\nSUMMARY:" + std::string(title) + "\n" +
           std::string(properties) + "\nEND:VEVENT\n";
}

// Gives 31 March, 7 April and 14 April. The replacement rows aim at 7 April, so there is an
// untouched occurrence on either side. New York is on summer time then, four hours behind UTC,
// which is why one row can name the same occurrence as 13:00Z.
const std::string WEEKLY_MONDAY_0900 =
    "DTSTART;TZID=America/New_York:20250331T090000\nDTEND;TZID=America/New_York:20250331T100000\n"
    "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3";

// Two occurrences a day, 09:00 and 17:00 in Berlin, on 10 and 11 March.
const std::string TWICE_DAILY_BERLIN =
    "DTSTART;TZID=Europe/Berlin:20250310T090000\nDTEND;TZID=Europe/Berlin:20250310T100000\n"
    "RRULE:FREQ=DAILY;BYHOUR=9,17;COUNT=4";

// Many rows pair a zone with a clock change. 09:00 in New York is 15:00 in Berlin, but 14:00 from
// 9 to 30 March 2025, when only the United States has changed its clocks. A one-hour event at
// 01:30 on 9 March ends at 03:30, because the hour from 02:00 is skipped. For replacements, an
// exact time wins: 16:00Z on 10 March names the 17:00 occurrence in Berlin. A RECURRENCE-ID at
// 10:00 matches none, and as the 09:00 occurrence is already replaced, it takes the one at 17:00.
INSTANTIATE_TEST_SUITE_P(
    Table, Recurrences,
    ::testing::Values(
        RecurrenceCase{"yearly_all_day_in_zone_far_east",
                       master("DTSTART;VALUE=DATE:20200101\nRRULE:FREQ=YEARLY"),
                       {"2025-01-01 Series"},
                       "Pacific/Kiritimati"},
        RecurrenceCase{"yearly_all_day_in_zone_far_west",
                       master("DTSTART;VALUE=DATE:20200101\nRRULE:FREQ=YEARLY"),
                       {"2025-01-01 Series"},
                       "Pacific/Pago_Pago"},
        RecurrenceCase{"count_counts_from_dtstart_before_the_year",
                       master("DTSTART;VALUE=DATE:20241229\nRRULE:FREQ=DAILY;COUNT=5"),
                       {"2025-01-01 Series", "2025-01-02 Series"}},
        RecurrenceCase{"tokyo_monday_0800_lands_on_new_york_sunday_evening",
                       master("DTSTART;TZID=Asia/Tokyo:20250106T080000\n"
                              "DTEND;TZID=Asia/Tokyo:20250106T090000\n"
                              "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3"),
                       {"2025-01-05 18:00..19:00 Series", "2025-01-12 18:00..19:00 Series",
                        "2025-01-19 18:00..19:00 Series"}},
        RecurrenceCase{"new_york_0900_in_berlin_follows_both_dst_changes",
                       master("DTSTART;TZID=America/New_York:20250303T090000\n"
                              "RRULE:FREQ=WEEKLY;COUNT=5"),
                       {"2025-03-03 15:00..16:00 Series", "2025-03-10 14:00..15:00 Series",
                        "2025-03-17 14:00..15:00 Series", "2025-03-24 14:00..15:00 Series",
                        "2025-03-31 15:00..16:00 Series"},
                       "Europe/Berlin"},
        RecurrenceCase{"utc_series_keeps_utc_wall_clock",
                       master("DTSTART:20250308T140000Z\nRRULE:FREQ=DAILY;COUNT=2"),
                       {"2025-03-08 09:00..10:00 Series", "2025-03-09 10:00..11:00 Series"}},
        RecurrenceCase{"floating_series_keeps_its_wall_clock",
                       master("DTSTART:20250308T090000\nRRULE:FREQ=DAILY;COUNT=2"),
                       {"2025-03-08 09:00..10:00 Series", "2025-03-09 09:00..10:00 Series"}},
        RecurrenceCase{"date_only_until_ends_daily_all_day_rule_on_that_date_in_new_york",
                       master("DTSTART;VALUE=DATE:20250227\nRRULE:FREQ=DAILY;UNTIL=20250301"),
                       {"2025-02-27 Series", "2025-02-28 Series", "2025-03-01 Series"}},
        RecurrenceCase{"date_only_until_ends_daily_all_day_rule_on_that_date_in_berlin",
                       master("DTSTART;VALUE=DATE:20250227\nRRULE:FREQ=DAILY;UNTIL=20250301"),
                       {"2025-02-27 Series", "2025-02-28 Series", "2025-03-01 Series"},
                       "Europe/Berlin"},
        RecurrenceCase{"local_until_is_read_in_dtstart_zone",
                       master("DTSTART;TZID=Europe/Berlin:20250227T090000\n"
                              "RRULE:FREQ=DAILY;UNTIL=20250301T085959"),
                       {"2025-02-27 09:00..10:00 Series", "2025-02-28 09:00..10:00 Series"},
                       "Europe/Berlin"},
        RecurrenceCase{"utc_until_is_an_instant",
                       master("DTSTART;TZID=Europe/Berlin:20250227T090000\n"
                              "RRULE:FREQ=DAILY;UNTIL=20250301T080000Z"),
                       {"2025-02-27 09:00..10:00 Series", "2025-02-28 09:00..10:00 Series",
                        "2025-03-01 09:00..10:00 Series"},
                       "Europe/Berlin"},
        RecurrenceCase{"date_only_until_includes_that_whole_date_for_timed_series",
                       master("DTSTART;TZID=Asia/Tokyo:20250227T230000\n"
                              "RRULE:FREQ=DAILY;UNTIL=20250301"),
                       {"2025-02-27 23:00..2025-02-28 00:00 Series",
                        "2025-02-28 23:00..2025-03-01 00:00 Series",
                        "2025-03-01 23:00..2025-03-02 00:00 Series"},
                       "Asia/Tokyo"},
        RecurrenceCase{"exdate_removes_occurrence_of_that_date_at_any_time",
                       master("DTSTART;TZID=America/New_York:20250309T090000\n"
                              "RRULE:FREQ=DAILY;COUNT=3\n"
                              "EXDATE;TZID=America/New_York:20250310T150000"),
                       {"2025-03-09 09:00..10:00 Series", "2025-03-11 09:00..10:00 Series"}},
        RecurrenceCase{"utc_exdate_counts_by_its_date_in_the_master_zone",
                       master("DTSTART;TZID=America/New_York:20250309T090000\n"
                              "RRULE:FREQ=DAILY;COUNT=3\nEXDATE:20250311T020000Z"),
                       {"2025-03-09 09:00..10:00 Series", "2025-03-11 09:00..10:00 Series"}},
        RecurrenceCase{"exdate_matches_in_master_zone_when_planned_far_away",
                       master("DTSTART;TZID=America/New_York:20250309T090000\n"
                              "RRULE:FREQ=DAILY;COUNT=3\n"
                              "EXDATE;TZID=America/New_York:20250310T150000"),
                       {"2025-03-09 22:00..23:00 Series", "2025-03-11 22:00..23:00 Series"},
                       "Asia/Tokyo"},
        RecurrenceCase{"all_day_exdate_as_midnight_in_organizer_zone_counts_by_written_date",
                       master("DTSTART;VALUE=DATE:20250310\nRRULE:FREQ=DAILY;COUNT=3\n"
                              "EXDATE;TZID=Tokyo Standard Time:20250311T000000"),
                       {"2025-03-10 Series", "2025-03-12 Series"}},
        RecurrenceCase{"two_day_all_day_master",
                       master("DTSTART;VALUE=DATE:20250310\nDTEND;VALUE=DATE:20250312\n"
                              "RRULE:FREQ=WEEKLY;COUNT=2"),
                       {"2025-03-10..2025-03-11 Series", "2025-03-17..2025-03-18 Series"}},
        RecurrenceCase{"zero_length_master_gives_one_hour",
                       master("DTSTART:20250310T090000\nDTEND:20250310T090000\n"
                              "RRULE:FREQ=DAILY;COUNT=1"),
                       {"2025-03-10 09:00..10:00 Series"}},
        RecurrenceCase{"master_length_is_absolute_across_spring_forward",
                       master("DTSTART;TZID=America/New_York:20250308T013000\n"
                              "DTEND;TZID=America/New_York:20250308T023000\n"
                              "RRULE:FREQ=DAILY;COUNT=2"),
                       {"2025-03-08 01:30..02:30 Series", "2025-03-09 01:30..03:30 Series"}},
        RecurrenceCase{"duration_gives_the_length_of_a_master_without_dtend",
                       master("DTSTART:20250310T090000\nDURATION:PT30M\nRRULE:FREQ=DAILY;COUNT=2"),
                       {"2025-03-10 09:00..09:30 Series", "2025-03-11 09:00..09:30 Series"}},
        RecurrenceCase{"duration_of_all_day_master",
                       master("DTSTART;VALUE=DATE:20250310\nDURATION:P3D\nRRULE:FREQ=YEARLY"),
                       {"2025-03-10..2025-03-12 Series"}},
        RecurrenceCase{"rdate_adds_occurrences_listed_once_and_ascending",
                       master("DTSTART;TZID=America/New_York:20250310T090000\nDURATION:PT1H30M\n"
                              "RRULE:FREQ=DAILY;COUNT=2\n"
                              "RDATE;TZID=America/New_York:20250320T120000,20250311T090000\n"
                              "RDATE:20250305T140000Z"),
                       {"2025-03-05 09:00..10:30 Series", "2025-03-10 09:00..10:30 Series",
                        "2025-03-11 09:00..10:30 Series", "2025-03-20 12:00..13:30 Series"}},
        RecurrenceCase{"rdate_without_rrule_keeps_dtstart",
                       master("DTSTART;VALUE=DATE:20250310\n"
                              "RDATE;VALUE=DATE:20250320,20250305"),
                       {"2025-03-05 Series", "2025-03-10 Series", "2025-03-20 Series"}},
        RecurrenceCase{"rdate_period_takes_its_start_and_the_master_length",
                       master("DTSTART:20250310T090000Z\nDTEND:20250310T100000Z\n"
                              "RDATE;VALUE=PERIOD:20250312T100000Z/PT3H"),
                       {"2025-03-10 09:00..10:00 Series", "2025-03-12 10:00..11:00 Series"},
                       "UTC"},
        RecurrenceCase{"rdate_date_on_timed_master_takes_dtstart_time",
                       master("DTSTART;TZID=Europe/Berlin:20250310T090000\n"
                              "RDATE;VALUE=DATE:20250312"),
                       {"2025-03-10 09:00..10:00 Series", "2025-03-12 09:00..10:00 Series"},
                       "Europe/Berlin"},
        RecurrenceCase{"exdate_removes_an_rdate",
                       master("DTSTART;VALUE=DATE:20250310\nRDATE;VALUE=DATE:20250320\n"
                              "EXDATE;VALUE=DATE:20250320"),
                       {"2025-03-10 Series"}},
        RecurrenceCase{"occurrences_outside_the_year_are_left_out",
                       master("DTSTART;TZID=America/New_York:20241230T090000\n"
                              "RRULE:FREQ=WEEKLY;UNTIL=20250113T235959Z"),
                       {"2025-01-06 09:00..10:00 Series", "2025-01-13 09:00..10:00 Series"}},
        RecurrenceCase{"fortnightly_series_begun_just_before_the_year_keeps_its_phase",
                       master("DTSTART;TZID=America/New_York:20241229T090000\n"
                              "RRULE:FREQ=WEEKLY;INTERVAL=2;WKST=TU;BYDAY=SU;"
                              "UNTIL=20250201T000000Z"),
                       {"2025-01-12 09:00..10:00 Series", "2025-01-26 09:00..10:00 Series"}},
        RecurrenceCase{"open_daily_series_of_earlier_years_fills_the_year_in_its_phase",
                       master("DTSTART;TZID=Europe/Berlin:20130105T233000\n"
                              "RRULE:FREQ=DAILY;INTERVAL=150"),
                       {"2025-05-02 17:30..18:30 Series", "2025-09-29 17:30..18:30 Series"}},
        RecurrenceCase{"cancelled_replacement_removes_its_occurrence",
                       master(WEEKLY_MONDAY_0900) +
                           replacement("RECURRENCE-ID;TZID=America/New_York:20250407T090000\n"
                                       "STATUS:CANCELLED\n"
                                       "DTSTART;TZID=America/New_York:20250407T090000"),
                       {"2025-03-31 09:00..10:00 Series", "2025-04-14 09:00..10:00 Series"}},
        RecurrenceCase{"moved_replacement_takes_the_place_of_its_occurrence",
                       master(WEEKLY_MONDAY_0900) +
                           replacement("RECURRENCE-ID;TZID=America/New_York:20250407T090000\n"
                                       "DTSTART;TZID=America/New_York:20250408T100000"),
                       {"2025-03-31 09:00..10:00 Series", "2025-04-08 10:00..11:00 Moved",
                        "2025-04-14 09:00..10:00 Series"}},
        RecurrenceCase{"replacement_before_its_master_applies",
                       replacement("RECURRENCE-ID:20250407T130000Z\n"
                                   "DTSTART:20250408T140000Z") +
                           master(WEEKLY_MONDAY_0900),
                       {"2025-03-31 09:00..10:00 Series", "2025-04-08 10:00..11:00 Moved",
                        "2025-04-14 09:00..10:00 Series"}},
        RecurrenceCase{
            "replacement_of_an_excluded_date_adds_nothing",
            master(WEEKLY_MONDAY_0900 + "\nEXDATE;TZID=America/New_York:20250407T090000") +
                replacement("RECURRENCE-ID;TZID=America/New_York:20250407T090000\n"
                            "DTSTART;TZID=America/New_York:20250408T100000"),
            {"2025-03-31 09:00..10:00 Series", "2025-04-14 09:00..10:00 Series"}},
        RecurrenceCase{"replacement_moved_into_another_year_disappears",
                       master(WEEKLY_MONDAY_0900) +
                           replacement("RECURRENCE-ID;TZID=America/New_York:20250407T090000\n"
                                       "DTSTART;TZID=America/New_York:20260108T100000"),
                       {"2025-03-31 09:00..10:00 Series", "2025-04-14 09:00..10:00 Series"}},
        RecurrenceCase{
            "all_day_replacement_as_midnight_in_organizer_zone",
            master("DTSTART;VALUE=DATE:20250310\nRRULE:FREQ=DAILY;COUNT=3") +
                replacement("RECURRENCE-ID;TZID=W. Europe Standard Time:20250311T000000\n"
                            "DTSTART;VALUE=DATE:20250315"),
            {"2025-03-10 Series", "2025-03-15 Moved", "2025-03-12 Series"}},
        RecurrenceCase{"moved_morning_occurrence_leaves_the_evening_one_of_that_day",
                       master(TWICE_DAILY_BERLIN) +
                           replacement("RECURRENCE-ID;TZID=Europe/Berlin:20250310T090000\n"
                                       "DTSTART;TZID=Europe/Berlin:20250310T110000"),
                       {"2025-03-10 11:00..12:00 Moved", "2025-03-10 17:00..18:00 Series",
                        "2025-03-11 09:00..10:00 Series", "2025-03-11 17:00..18:00 Series"},
                       "Europe/Berlin"},
        RecurrenceCase{"cancelled_evening_occurrence_leaves_the_morning_one_of_that_day",
                       master(TWICE_DAILY_BERLIN) +
                           replacement("RECURRENCE-ID:20250310T160000Z\nSTATUS:CANCELLED\n"
                                       "DTSTART;TZID=Europe/Berlin:20250310T170000"),
                       {"2025-03-10 09:00..10:00 Series", "2025-03-11 09:00..10:00 Series",
                        "2025-03-11 17:00..18:00 Series"},
                       "Europe/Berlin"},
        RecurrenceCase{"moved_and_cancelled_occurrences_of_one_day_leave_each_other_alone",
                       master(TWICE_DAILY_BERLIN) +
                           replacement("RECURRENCE-ID;TZID=Europe/Berlin:20250311T090000\n"
                                       "DTSTART;TZID=Europe/Berlin:20250311T110000") +
                           replacement("RECURRENCE-ID;TZID=Europe/Berlin:20250311T170000\n"
                                       "STATUS:CANCELLED\n"
                                       "DTSTART;TZID=Europe/Berlin:20250311T170000"),
                       {"2025-03-10 09:00..10:00 Series", "2025-03-10 17:00..18:00 Series",
                        "2025-03-11 11:00..12:00 Moved"},
                       "Europe/Berlin"},
        // A RECURRENCE-ID at a time no occurrence has names the nearest occurrence of its date
        // in the master's zone that is not replaced yet.
        RecurrenceCase{"recurrence_id_off_the_occurrence_time_falls_back_to_its_date",
                       master("DTSTART;TZID=America/New_York:20250310T090000\n"
                              "RRULE:FREQ=DAILY;COUNT=2") +
                           replacement("RECURRENCE-ID;TZID=America/New_York:20250311T093000\n"
                                       "DTSTART;TZID=America/New_York:20250311T120000"),
                       {"2025-03-10 09:00..10:00 Series", "2025-03-11 12:00..13:00 Moved"}},
        RecurrenceCase{"fallback_to_the_date_never_takes_a_replacement_again",
                       master(TWICE_DAILY_BERLIN) +
                           replacement("RECURRENCE-ID;TZID=Europe/Berlin:20250310T090000\n"
                                       "DTSTART;TZID=Europe/Berlin:20250310T110000") +
                           replacement("RECURRENCE-ID;TZID=Europe/Berlin:20250310T100000\n"
                                       "DTSTART;TZID=Europe/Berlin:20250310T190000",
                                       "Later"),
                       {"2025-03-10 11:00..12:00 Moved", "2025-03-10 19:00..20:00 Later",
                        "2025-03-11 09:00..10:00 Series", "2025-03-11 17:00..18:00 Series"},
                       "Europe/Berlin"},
        // A date for a timed series names the whole day: both go, the replacement comes once.
        RecurrenceCase{
            "date_recurrence_id_replaces_a_two_occurrence_day_once",
            master(TWICE_DAILY_BERLIN) + replacement("RECURRENCE-ID;VALUE=DATE:20250310\n"
                                                     "DTSTART;TZID=Europe/Berlin:20250310T120000"),
            {"2025-03-10 12:00..13:00 Moved", "2025-03-11 09:00..10:00 Series",
             "2025-03-11 17:00..18:00 Series"},
            "Europe/Berlin"},
        RecurrenceCase{"second_replacement_of_one_occurrence_adds_nothing",
                       master(TWICE_DAILY_BERLIN) +
                           replacement("RECURRENCE-ID;TZID=Europe/Berlin:20250310T090000\n"
                                       "DTSTART;TZID=Europe/Berlin:20250310T110000") +
                           replacement("RECURRENCE-ID;TZID=Europe/Berlin:20250310T090000\n"
                                       "DTSTART;TZID=Europe/Berlin:20250310T120000",
                                       "Again"),
                       {"2025-03-10 11:00..12:00 Moved", "2025-03-10 17:00..18:00 Series",
                        "2025-03-11 09:00..10:00 Series", "2025-03-11 17:00..18:00 Series"},
                       "Europe/Berlin"},
        // An all-day series whose UNTIL is an instant ends on the date whose midnight in the
        // feed's own zone is not after it; without a zone in the feed, the chosen zone's.
        RecurrenceCase{"all_day_utc_until_without_feed_zone_counts_in_the_chosen_zone",
                       master("DTSTART;VALUE=DATE:20250310\n"
                              "RRULE:FREQ=DAILY;UNTIL=20250311T150000Z"),
                       {"2025-03-10 Series", "2025-03-11 Series", "2025-03-12 Series"},
                       "Asia/Tokyo"},
        RecurrenceCase{"all_day_utc_until_before_midnight_in_the_chosen_zone",
                       master("DTSTART;VALUE=DATE:20250310\n"
                              "RRULE:FREQ=DAILY;UNTIL=20250311T150000Z"),
                       {"2025-03-10 Series", "2025-03-11 Series"},
                       "America/New_York"},
        // RFC 5545 examples.
        RecurrenceCase{"rfc_monthly_first_friday_ten_times",
                       master("DTSTART;TZID=America/New_York:19970905T090000\n"
                              "RRULE:FREQ=MONTHLY;COUNT=10;BYDAY=1FR"),
                       {"1997-09-05 09:00..10:00 Series", "1997-10-03 09:00..10:00 Series",
                        "1997-11-07 09:00..10:00 Series", "1997-12-05 09:00..10:00 Series"},
                       "America/New_York",
                       1997},
        RecurrenceCase{"rfc_every_20th_monday_of_the_year",
                       master("DTSTART;VALUE=DATE:19970519\nRRULE:FREQ=YEARLY;BYDAY=20MO"),
                       {"2025-05-19 Series"}},
        RecurrenceCase{
            "rfc_monday_of_week_number_20",
            master("DTSTART;VALUE=DATE:19970512\nRRULE:FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO"),
            {"2025-05-12 Series"}},
        RecurrenceCase{"rfc_every_friday_the_13th",
                       master("DTSTART;TZID=America/New_York:19970902T090000\n"
                              "EXDATE;TZID=America/New_York:19970902T090000\n"
                              "RRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13"),
                       {"2025-06-13 09:00..10:00 Series"}},
        RecurrenceCase{
            "rfc_last_work_day_of_the_month",
            master("DTSTART;VALUE=DATE:20250131\n"
                   "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=4"),
            {"2025-01-31 Series", "2025-02-28 Series", "2025-03-31 Series", "2025-04-30 Series"}},
        RecurrenceCase{"rfc_every_other_week_until_in_utc",
                       master("DTSTART;TZID=America/New_York:19971201T090000\n"
                              "RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;"
                              "BYDAY=MO,WE,FR"),
                       {"1997-12-01 09:00..10:00 Series", "1997-12-03 09:00..10:00 Series",
                        "1997-12-05 09:00..10:00 Series", "1997-12-15 09:00..10:00 Series",
                        "1997-12-17 09:00..10:00 Series", "1997-12-19 09:00..10:00 Series"},
                       "America/New_York",
                       1997},
        RecurrenceCase{
            "rfc_leap_day_yearly_appears_only_in_leap_years",
            master("DTSTART;VALUE=DATE:20200229\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29"),
            {"2028-02-29 Series"},
            "America/New_York",
            2028}),
    [](const auto& row) { return row.param.name; });

// All-day series whose UTC UNTIL is the midnight that ends their last day in the publisher's
// zone end on that day for every viewer.
TEST(Recurrences, AllDaySeriesWithUtcUntilEndOnTheSameDateEverywhere) {
    // One home serves all combinations of file and zone below, unlike the table, where each row
    // gets a new one.
    testing::TempHome home;
    // There is no zone among the fields: the same list must hold for every viewer.
    struct Case {
        std::string file;
        std::vector<std::string> expected;
    };
    // The first series repeats every 7 days and the second every 14, and both must keep 18 August
    // 2026 as their last date. Losing that last entry is how an UNTIL read in the wrong zone would
    // show.
    const std::vector<Case> cases = {
        {"exchange_all_day_until.ics",
         {"2026-07-28 Hausmeister", "2026-08-04 Hausmeister", "2026-08-11 Hausmeister",
          "2026-08-18 Hausmeister"}},
        {"bin_collections_all_day_until.ics",
         {"2026-07-07 Garden waste", "2026-07-21 Garden waste", "2026-08-04 Garden waste",
          "2026-08-18 Garden waste"}},
    };
    for (const Case& c : cases) {
        // The zones lie on both sides of a typical publisher's. The instant 22:00 UTC on 18 August
        // is midnight in Berlin, 23:00 in London, 07:00 on the 19th in Tokyo and 15:00 on the 18th
        // in Los Angeles. A reader that took the end date from the viewer's zone could therefore
        // disagree between them.
        for (const std::string zone :
             {"Europe/Berlin", "Asia/Tokyo", "Europe/London", "America/Los_Angeles"}) {
            // Adds the file and zone to any failure in this pass; the checks below are shared by
            // eight combinations and would otherwise not tell which one failed.
            SCOPED_TRACE(c.file + " in " + zone);
            // Created anew in each pass, so a line caused by one combination cannot fail the next.
            DiagnosticCapture diagnostics;
            // The year is 2026 because the expected dates lie there.
            EXPECT_EQ(summarize(read_calendar_data(testing::fixture(c.file), zone, 2026, "s")),
                      c.expected);
            // The right dates are not enough: the feed must also be read without a complaint. As
            // in the table, `front()` is reached only if there is a line to show.
            EXPECT_TRUE(diagnostics.lines().empty()) << diagnostics.lines().front();
        }
    }
}

TEST(Recurrences, WeeklyMondaySeriesFromPreviousYearFillsTheYear) {
    testing::TempHome home;
    // The rule has neither COUNT nor UNTIL, so the end of the year is what bounds the result. Its
    // first Monday, 30 December 2024, belongs to the previous year and must not be listed.
    const auto lines = summarize(
        read_calendar_data(calendar(master("DTSTART;TZID=America/New_York:20241230T090000\n"
                                           "RRULE:FREQ=WEEKLY;BYDAY=MO")),
                           "America/New_York", 2025, "s"));
    // From 6 January to 29 December are 357 days, or 51 weeks, which makes 52 Mondays. ASSERT ends
    // the test on a wrong count, so `front()` and `back()` are not used on an empty list.
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines.front(), "2025-01-06 09:00..10:00 Series");
    // Checked together with the first line and the count: a series that stopped early or ran on
    // into 2026 would show here.
    EXPECT_EQ(lines.back(), "2025-12-29 09:00..10:00 Series");
}

// Open rules start late (straight at the year); that must give what counting from DTSTART
// gives. A large COUNT forces counting from DTSTART.
TEST(Recurrences, StartingLateGivesTheSameOccurrences) {
    testing::TempHome home;
    // Most of these rules depend on where counting began. Every fifth month from January 2013
    // reaches February, July and December 2025; February has no day 31, so July and December
    // remain. Counting afresh from January 2025 would give other months. The remaining rules cover
    // days counted from the end of a month or year, a week that starts on Sunday, and two times in
    // one day.
    for (const std::string rule :
         {"FREQ=DAILY;INTERVAL=3", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH",
          "FREQ=WEEKLY;INTERVAL=3;WKST=SU;BYDAY=SU,SA", "FREQ=MONTHLY;INTERVAL=5;BYMONTHDAY=31",
          "FREQ=MONTHLY;BYDAY=-1FR", "FREQ=MONTHLY;INTERVAL=2;BYDAY=2WE;BYMONTH=1,3,5,7,11",
          "FREQ=YEARLY;INTERVAL=2;BYMONTH=3;BYDAY=-1SU", "FREQ=DAILY;BYMONTH=3,4;BYHOUR=8,17",
          "FREQ=YEARLY;BYYEARDAY=1,100,-1"}) {
        // One timed and one all-day start, both twelve years before the planned year. The timed
        // one is late in the evening in Sydney and is viewed from New York, so the boundaries of
        // the year differ between the zone of the series and that of the viewer.
        for (const std::string start :
             {"DTSTART;TZID=Australia/Sydney:20130105T233000", "DTSTART;VALUE=DATE:20130102"}) {
            // Both sides of the comparison go through this one function and differ only in the
            // text of the rule. It captures `start` by reference, which is sound because it is
            // called only within the same pass of the loop.
            const auto expand = [&](const std::string& full_rule) {
                return summarize(
                    read_calendar_data(calendar(master(start + "\nRRULE:" + full_rule)),
                                       "America/New_York", 2025, "s"));
            };
            const auto late = expand(rule);
            // Two empty lists would compare equal, so this makes sure that the comparison below
            // has something to compare.
            EXPECT_FALSE(late.empty()) << rule;
            // 90000 is large enough not to end a rule before the year does. The densest rules here
            // give about 122 occurrences a year, roughly 1,600 from 2013 through 2025. It is also
            // below the 100,000 occurrences at which the expansion of one series is cut off, so
            // that limit does not disturb the result.
            EXPECT_EQ(late, expand(rule + ";COUNT=90000")) << rule << " from " << start;
        }
    }
}

TEST(Recurrences, InvalidRuleIsReportedAndMasterListedOnce) {
    testing::TempHome home;
    DiagnosticCapture diagnostics;
    // XX is not a weekday, so the rule cannot be read, while the start beside it is valid.
    const auto lines = summarize(read_calendar_data(
        calendar(master("DTSTART;TZID=Europe/Berlin:20250310T090000\nRRULE:FREQ=WEEKLY;BYDAY=XX")),
        "Europe/Berlin", 2025, "s"));
    // The event is not lost with its rule: it appears once, at DTSTART, with the one-hour length
    // of an event that has no end.
    EXPECT_EQ(lines, std::vector<std::string>{"2025-03-10 09:00..10:00 Series"});
    // Exactly one line, so the problem is not reported twice. ASSERT also protects the access to
    // element 0 below.
    ASSERT_EQ(diagnostics.lines().size(), 1u);
    // `rfind` with position 0 can match only at the very start, so this tests for a prefix. The
    // rest of the message is left open.
    EXPECT_EQ(diagnostics.lines()[0].rfind("Error expanding recurring rule: ", 0), 0u);
}

// Unlike an unreadable rule, which leaves the event at its start, a start and end of different
// kinds remove the whole series.
TEST(Recurrences, MasterWithTimedStartAndDateEndIsAnError) {
    testing::TempHome home;
    DiagnosticCapture diagnostics;
    // The start has a time and the end is only a date. The rule itself is valid and would give two
    // occurrences, so an empty result can come only from the mismatch.
    const auto lines = summarize(
        read_calendar_data(calendar(master("DTSTART:20250310T090000\nDTEND;VALUE=DATE:20250311\n"
                                           "RRULE:FREQ=DAILY;COUNT=2")),
                           "UTC", 2025, "s"));
    // Not even the start is listed.
    EXPECT_TRUE(lines.empty());
    // The message has to name the cause, which separates this error from the one for an unreadable
    // rule.
    EXPECT_TRUE(diagnostics.contains(
        "Error parsing recurring event: DTEND is a date while DTSTART is a date-time"));
}

}  // namespace
}  // namespace orvela
