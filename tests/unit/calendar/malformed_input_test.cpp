// Malformed input never crashes, hangs or grows without bound: the result is empty or partial
// and a diagnostic line says what was wrong.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/calendar/day_map.h"
#include "core/calendar/feed_reader.h"
#include "core/calendar/ical.h"
#include "core/calendar/recurrence.h"
#include "feed_test_support.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::calendar;
using testing::DiagnosticCapture;
using testing::summarize;
using namespace std::string_literals;

// One row of the table. `data` is a function rather than a string, so the multi-megabyte inputs
// are built only while their own case runs. `expected` lists the surviving records in order, in
// the text form that `summarize` gives.
struct MalformedCase {
    std::string name;
    std::function<std::string()> data;
    std::vector<std::string> expected;  // records that survive
    // Matched with `contains`, so a row can quote just the stable part of a message. Rows that
    // leave it empty still run, but say nothing about the diagnostics.
    std::string diagnostic = "";        // fragment of an expected line ("" = not checked)
    // When set, the case ends after the check for the exception, so `expected` and `diagnostic`
    // have no effect on that row.
    bool refused = false;               // read_calendar_data throws
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of a dump of the object's bytes.
void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

// Inside `orvela`, a plain `testing::` means `orvela::testing`, so GoogleTest's own names need the
// leading `::`. GoogleTest builds a new fixture object for each row, so no row shares `home` with
// another.
class MalformedInput : public ::testing::TestWithParam<MalformedCase> {
  protected:
    testing::TempHome home;
};

TEST_P(MalformedInput, GivesEmptyOrPartialResult) {
    const MalformedCase& c = GetParam();
    // Must exist before the feed is read, because it collects only the lines written during its
    // lifetime.
    DiagnosticCapture diagnostics;
    const std::string data = c.data();
    if (c.refused) {
        // Accepts `std::runtime_error` and types derived from it; any other exception, or none,
        // fails the row.
        EXPECT_THROW(read_calendar_data(data, "Europe/Berlin", 2025, "s"), std::runtime_error);
        return;
    }
    // Compares whole lists, so a missing record, an extra one or a different order all fail. An
    // exception here fails the row too: input that is not marked `refused` must be read without
    // throwing.
    EXPECT_EQ(summarize(read_calendar_data(data, "Europe/Berlin", 2025, "s")), c.expected);
    if (!c.diagnostic.empty()) {
        EXPECT_TRUE(diagnostics.contains(c.diagnostic)) << "missing line: " << c.diagnostic;
    }
}

// A complete all-day event that gives "2025-03-10 Good". Placed beside broken text, it shows that
// the damage stays confined to its own event.
const std::string GOOD_EVENT =
    "BEGIN:VEVENT\nUID:good\nSUMMARY:Good\nDTSTART;VALUE=DATE:20250310\nEND:VEVENT\n";

// The fixed seed, with a generator whose sequence the C++ standard defines, gives the same 65,536
// bytes in every run, so a failure can be reproduced.
std::string random_bytes() {
    std::mt19937 random(42);
    std::string bytes(64 * 1024, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Opens 300,000 components and closes as many, about 7 MB of text. The result has to stay below
// `MAX_CALENDAR_BYTES`, otherwise the feed would be refused for its size and the depth limit would
// not be reached.
std::string deep_nesting() {
    std::string body;
    for (int i = 0; i < 300000; ++i)
        body += "BEGIN:X-DEEP\n";
    // The number of END lines must equal the number of BEGIN lines, so that the good event after
    // them stands directly in the calendar again.
    for (int i = 0; i < 300000; ++i)
        body += "END:X-DEEP\n";
    return calendar(body + GOOD_EVENT);
}

// The rows run from input refused as a whole, through text cut off or damaged in places, to rules
// that are well formed but too costly. The oversized row exceeds the cap by the 17 characters of
// its first line. A bare BEGIN:VCALENDAR is accepted as an empty calendar, while empty text is
// refused. The last argument turns `name` into the test's name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedInput,
    ::testing::Values(
        MalformedCase{"empty", [] { return std::string(); }, {}, "", true},
        MalformedCase{"html_page",
                      [] { return std::string("<html><body>Sign in</body></html>"); },
                      {},
                      "",
                      true},
        MalformedCase{"binary", random_bytes, {}, "", true},
        MalformedCase{"larger_than_the_cap",
                      [] { return "BEGIN:VCALENDAR\r\n" + std::string(MAX_CALENDAR_BYTES, 'x'); },
                      {},
                      "",
                      true},
        MalformedCase{
            "calendar_without_anything", [] { return std::string("BEGIN:VCALENDAR"); }, {}},
        MalformedCase{
            "truncated_in_the_second_event",
            [] {
                // The second start breaks off after "0900", without seconds, and its event has no
                // END line.
                const std::string full = calendar(
                    GOOD_EVENT + "BEGIN:VEVENT\nUID:2\nSUMMARY:Second\nDTSTART:20250311T0900");
                // Takes off the closing line that `calendar` adds, so the text stops inside the
                // event. This relies on the wrapped text ending in exactly those characters.
                return full.substr(0, full.size() - std::string("END:VCALENDAR\r\n").size());
            },
            {"2025-03-10 Good"}},
        MalformedCase{"missing_end_lines_keep_complete_events",
                      [] {
                          // Written by hand because `calendar` would add the closing line. The
                          // good event brings plain \n line ends into CRLF text, so the row also
                          // mixes both kinds. The open event has a whole start line and is kept,
                          // unlike the one cut short in the row above.
                          return std::string("BEGIN:VCALENDAR\r\n") + GOOD_EVENT +
                                 "BEGIN:VEVENT\r\nSUMMARY:Open\r\nDTSTART;VALUE=DATE:20250312\r\n";
                      },
                      {"2025-03-10 Good", "2025-03-12 Open"}},
        MalformedCase{"unknown_freq_falls_back_to_single_event",
                      [] {
                          // The rule is dropped but the event stays, once, at its start. It has no
                          // end, so it is given one hour.
                          return calendar(
                              "BEGIN:VEVENT\nUID:r\nSUMMARY:Rule\nDTSTART:20250310T090000\n"
                              "RRULE:FREQ=FORTNIGHTLY\nEND:VEVENT\n");
                      },
                      {"2025-03-10 09:00..10:00 Rule"},
                      "Error expanding recurring rule: "},
        MalformedCase{"impossible_date_skips_only_that_event",
                      [] {
                          // Month 13, day 45 and hour 25 are all out of range. The bad event comes
                          // first, so the good one appears only if reading goes on after it.
                          return calendar(
                              "BEGIN:VEVENT\nSUMMARY:Bad\nDTSTART:20251345T250000\nEND:VEVENT\n" +
                              GOOD_EVENT);
                      },
                      {"2025-03-10 Good"}},
        MalformedCase{"five_megabyte_line",
                      [] {
                          // DTSTART follows the 5,242,880-character line, so the record can have
                          // its date only if the reader gets past that line intact.
                          return calendar("BEGIN:VEVENT\nSUMMARY:Long\nDESCRIPTION:" +
                                          std::string(5 * 1024 * 1024, 'd') +
                                          "\nDTSTART;VALUE=DATE:20250310\nEND:VEVENT\n");
                      },
                      {"2025-03-10 Long"}},
        MalformedCase{"deep_nesting", deep_nesting, {"2025-03-10 Good"}, "nested deeper than"},
        MalformedCase{"nul_bytes_are_removed",
                      [] {
                          // The `s` suffix keeps the text's full length; as a plain literal it
                          // would end at the first NUL. The date is split into two literals
                          // because "\00310" would be read as the octal escape \003 followed by
                          // "10".
                          return calendar(
                              "BEGIN:VEVENT\nSUMMARY:N\0ul\nDTSTART;VALUE=DATE:2025\0"
                              "0310\nEND:VEVENT\n"s);
                      },
                      {"2025-03-10 Nul"}},
        MalformedCase{
            "invalid_utf8_text_is_carried",
            [] {
                // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue one. Both bytes
                // are expected back unchanged.
                return calendar(
                    "BEGIN:VEVENT\nSUMMARY:Bad \xC3\x28 text\nDTSTART;VALUE=DATE:20250310\n"
                    "END:VEVENT\n");
            },
            {"2025-03-10 Bad \xC3\x28 text"}},
        MalformedCase{"open_secondly_rule_from_years_before_is_capped",
                      [] {
                          // 100,000 seconds from the start last under 28 hours, so the cap is
                          // reached on 2 January 2020 and nothing falls in 2025.
                          return calendar(
                              "BEGIN:VEVENT\nUID:s\nSUMMARY:Tick\nDTSTART:20200101T000000Z\n"
                              "RRULE:FREQ=SECONDLY\nEND:VEVENT\n");
                      },
                      {},
                      "Stopped expanding \"Tick\" after 100000 occurrences"},
        MalformedCase{
            "rule_whose_month_days_never_meet_is_refused",
            [] {
                // 30 February does not exist, so no day can match. The start is still listed.
                return calendar(
                    "BEGIN:VEVENT\nUID:r\nSUMMARY:Never\nDTSTART;VALUE=DATE:20250210\n"
                    "RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\nEND:VEVENT\n");
            },
            {"2025-02-10 Never"},
            "Error expanding recurring rule: the rule's BYMONTH and BYMONTHDAY never meet"},
        MalformedCase{"hourly_rule_on_sparse_days_is_refused",
                      [] {
                          // Midnight UTC on 1 March is 01:00 in Berlin, and the refused rule
                          // leaves that single hour.
                          return calendar(
                              "BEGIN:VEVENT\nUID:r\nSUMMARY:Leap\nDTSTART:20250301T000000Z\n"
                              "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=29\nEND:VEVENT\n");
                      },
                      {"2025-03-01 01:00..02:00 Leap"},
                      "Error expanding recurring rule: rules that repeat more often than daily"},
        MalformedCase{"filtered_secondly_rule_over_a_year_is_refused",
                      [] {
                          // The filters let through 60 of a day's 86,400 seconds. The start is
                          // listed although it is not at hour 5.
                          return calendar(
                              "BEGIN:VEVENT\nUID:r\nSUMMARY:Tick\nDTSTART:20250301T000000Z\n"
                              "RRULE:FREQ=SECONDLY;BYHOUR=5;BYMINUTE=0\nEND:VEVENT\n");
                      },
                      {"2025-03-01 01:00..02:00 Tick"},
                      "Error expanding recurring rule: the rule repeats too often"},
        MalformedCase{"all_day_rule_more_often_than_daily_is_refused",
                      [] {
                          // 1 March 2025 is a Saturday: the start is listed even though BYDAY
                          // names Monday.
                          return calendar(
                              "BEGIN:VEVENT\nUID:r\nSUMMARY:Days\nDTSTART;VALUE=DATE:20250301\n"
                              "RRULE:FREQ=MINUTELY;BYDAY=MO\nEND:VEVENT\n");
                      },
                      {"2025-03-01 Days"},
                      "Error expanding recurring rule: an all-day event cannot repeat"},
        MalformedCase{"unreadable_exdate_is_skipped_and_master_stays",
                      [] {
                          // An exclusion that cannot be read takes nothing out, so both counted
                          // occurrences remain.
                          return calendar(
                              "BEGIN:VEVENT\nUID:e\nSUMMARY:Series\nDTSTART;VALUE=DATE:20250310\n"
                              "RRULE:FREQ=DAILY;COUNT=2\nEXDATE:garbage\nEND:VEVENT\n");
                      },
                      {"2025-03-10 Series", "2025-03-11 Series"},
                      "Skipped a date of \"Series\" that cannot be read"},
        MalformedCase{"unreadable_rdate_is_skipped_and_master_stays",
                      [] {
                          // Day 99 is skipped, while the next RDATE line is still read and adds 12
                          // March.
                          return calendar(
                              "BEGIN:VEVENT\nUID:e\nSUMMARY:Series\nDTSTART;VALUE=DATE:20250310\n"
                              "RDATE;VALUE=DATE:20250399\nRDATE;VALUE=DATE:20250312\nEND:VEVENT\n");
                      },
                      {"2025-03-10 Series", "2025-03-12 Series"},
                      "Skipped a date of \"Series\" that cannot be read"}),
    [](const auto& row) { return row.param.name; });

TEST(MalformedInput, SecondlyCapKeepsOccurrencesOfTheYear) {
    testing::TempHome home;
    DiagnosticCapture diagnostics;
    // The rule starts with the year itself, so the occurrences made before the cap all fall inside
    // 2025 and must be kept, the last at 03:46:39 on 2 January.
    const EventList events =
        read_calendar_data(calendar("BEGIN:VEVENT\nUID:s\nSUMMARY:Tick\nDTSTART:20250101T000000Z\n"
                                    "RRULE:FREQ=SECONDLY\nEND:VEVENT\n"),
                           "UTC", 2025, "s");
    EXPECT_TRUE(diagnostics.contains("after 100000 occurrences"));
    EXPECT_EQ(events.size(), static_cast<size_t>(MAX_OCCURRENCES_PER_MASTER));
}

// Ten FREQ=SECONDLY rules in 1.2 KB: the feed's occurrences stop at its cap, with one line,
// and its single events stay.
TEST(MalformedInput, FloodOfSecondlyRulesStopsAtTheFeedCap) {
    testing::TempHome home;
    DiagnosticCapture diagnostics;
    const EventList events =
        read_calendar_data(testing::fixture("hostile_secondly.ics"), "UTC", 2025, "s");
    // The one record beyond the cap is the feed's single event, which the limit on recurring
    // events must not remove.
    EXPECT_EQ(events.size(), static_cast<size_t>(MAX_OCCURRENCES_PER_SOURCE) + 1);
    EXPECT_EQ(summarize(*events.back()), "2025-06-02 08:00..09:00 Dentist");
    // Counts the matching lines, since `contains` could not tell one line from ten. Each
    // comparison adds 0 or 1.
    size_t cap_lines = 0;
    for (const std::string& line : diagnostics.lines()) {
        cap_lines += line.find(
                         "Stopped expanding the recurring events of this calendar after "
                         "200000 occurrences") != std::string::npos;
    }
    EXPECT_EQ(cap_lines, 1u);
}

// Events that end in 9999 keep their end in the record, and are listed only under the days a
// planner of their year shows.
TEST(MalformedInput, EventsEndingInFarYearsListOnlyDaysThePlannerShows) {
    testing::TempHome home;
    const EventList events =
        read_calendar_data(testing::fixture("hostile_far_end.ics"), "UTC", 2025, "s");
    // ASSERT stops the test here, because `front()` on an empty list would be undefined.
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(summarize(*events.front()), "2025-03-01..9999-12-30 Forever 0");
    const DayMap map = build_day_map({{"s", events}});
    EXPECT_EQ(map.begin()->first, "2025-01-01");
    EXPECT_EQ(map.rbegin()->first, "2026-01-07");
    // 365 days of 2025 and the first 7 of January 2026 make 372, so with these first and last keys
    // no day between them is absent.
    EXPECT_EQ(map.size(), 372u);
    EXPECT_EQ(map.at("2026-01-07").size(), 6u);
}

}  // namespace
}  // namespace orvela
