// Time zones as real feeds name them: TZID resolution, wall-clock conversion, and whole feeds
// of the shapes Exchange, Outlook, Google, Thunderbird, Zimbra, Apple and Nextcloud write.
#include <gtest/gtest.h>

#include "core/calendar/feed_reader.h"
#include "core/calendar/ical.h"
#include "core/calendar/time_zone.h"
#include "feed_test_support.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::DiagnosticCapture;
using testing::fixture;
using testing::summarize;

struct TzidCase {
    // Also the gtest name of the row, as in the tables below, so it may hold only letters, digits
    // and underscores and must not repeat within a table.
    std::string name;
    std::string tzid;
    std::string expected;  // zone name; "" when the TZID stays unresolved
};

void PrintTo(const TzidCase& c, std::ostream* out) {
    *out << c.name;
}

class TzidResolution : public ::testing::TestWithParam<TzidCase> {};

// The resolver has been given no VTIMEZONE, so the answer rests on the TZID text alone. An
// unresolved TZID gives an empty result, which is turned into "" for the comparison.
TEST_P(TzidResolution, FindsTheZone) {
    const ZoneResolver resolver;
    const auto zone = resolver.resolve(GetParam().tzid);
    EXPECT_EQ(zone ? zone->name() : "", GetParam().expected);
}

// A link keeps its own name, while a Windows name becomes an IANA one. In a display name the
// cities must fit the stated offset: "(UTC+01:00) Amsterdam, Berlin, Bern, Rome" gives the first
// city's zone, but Berlin now keeps +01:00 or +02:00, so "(UTC+03:00) Berlin" gives the fixed
// offset UTC+03:00. Bare offsets are brought to one form: "GMT+0100" becomes UTC+01:00 and "UTC-3"
// becomes UTC-03:00. "Customized Time Zone" holds neither a known zone nor an offset and stays
// unresolved.
INSTANTIATE_TEST_SUITE_P(
    Table, TzidResolution,
    ::testing::Values(
        TzidCase{"iana_name", "Europe/Berlin", "Europe/Berlin"},
        TzidCase{"iana_link", "US/Eastern", "US/Eastern"},
        TzidCase{"windows_name", "W. Europe Standard Time", "Europe/Berlin"},
        TzidCase{"windows_name_eastern", "Eastern Standard Time", "America/New_York"},
        TzidCase{"windows_name_india", "India Standard Time", "Asia/Calcutta"},
        TzidCase{"mozilla_prefixed_name", "/mozilla.org/20050126_1/Europe/Berlin", "Europe/Berlin"},
        TzidCase{"prefixed_name_with_three_segments",
                 "/citadel.org/20190914_1/America/Argentina/Buenos_Aires",
                 "America/Argentina/Buenos_Aires"},
        TzidCase{"display_name_of_windows_zone", "(UTC-05:00) Eastern Time (US & Canada)",
                 "America/New_York"},
        TzidCase{"display_name_with_cities", "(UTC+01:00) Amsterdam, Berlin, Bern, Rome",
                 "Europe/Amsterdam"},
        TzidCase{"display_name_with_half_hour_city", "(UTC+05:45) Kathmandu", "Asia/Kathmandu"},
        TzidCase{"zimbra_display_name", "(GMT+01.00) Amsterdam / Berlin / Bern / Rome",
                 "Europe/Amsterdam"},
        TzidCase{"cities_that_do_not_match_the_offset_keep_the_offset", "(UTC+03:00) Berlin",
                 "UTC+03:00"},
        TzidCase{"stated_offset_gmt_hhmm", "GMT+0100", "UTC+01:00"},
        TzidCase{"stated_offset_utc_hours", "UTC-3", "UTC-03:00"},
        TzidCase{"plain_utc", "UTC", "UTC"}, TzidCase{"unknown_name", "Customized Time Zone", ""},
        TzidCase{"empty_name", "", ""}),
    [](const auto& row) { return row.param.name; });

// The definition gives Berlin a fixed +05:00, or 18000 seconds. The database has 7200 for July
// 2025, so the result shows which source answered.
TEST(TzidResolution, FeedDefinitionWinsOverTheDatabase) {
    const std::string definition =
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
        "TZOFFSETFROM:+0500\r\nTZOFFSETTO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const auto calendars =
        read_calendar_outline("BEGIN:VCALENDAR\r\n" + definition + "END:VCALENDAR\r\n");
    ASSERT_EQ(calendars.size(), 1u);
    ZoneResolver resolver;
    // The component still belongs to calendars[0], which is declared before the resolver and so
    // outlives it.
    resolver.add_vtimezone(
        icalcomponent_get_first_component(calendars[0].get(), ICAL_VTIMEZONE_COMPONENT));
    const auto zone = resolver.resolve("Europe/Berlin");
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->offset_at(DateTime{Date{2025, 7, 1}, 12, 0, 0, 0}.epoch_seconds()), 5 * 3600);
}

// libical expands a definition from its first onset on, one rule step at a time: a definition
// whose changes repeat hourly, or on a day that never comes, would keep it busy for minutes. It
// is ignored with a line, and its Windows name still finds the zone.
TEST(TzidResolution, DefinitionsWhoseChangesDoNotRepeatYearlyAreIgnored) {
    // Only the DAYLIGHT part gets this rule; the STANDARD part has an ordinary yearly one. One
    // such part is enough for the whole definition to be ignored. The hourly rule starts in 1601,
    // so reaching 2025 means passing some 3.7 million hours; the other rule asks for 30 February.
    for (const std::string rule :
         {"FREQ=HOURLY;BYDAY=-1SU;BYMONTH=3", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30"}) {
        const std::string definition =
            "BEGIN:VTIMEZONE\nTZID:W. Europe Standard Time\nBEGIN:STANDARD\n"
            "DTSTART:16010101T030000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\n"
            "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\nEND:STANDARD\nBEGIN:DAYLIGHT\n"
            "DTSTART:16010101T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nRRULE:" +
            rule + "\nEND:DAYLIGHT\nEND:VTIMEZONE\n";
        // There is no DTEND, and the expected event lasts an hour. 09:00 in Berlin on 10 March is
        // 08:00 UTC, which is 04:00 in New York, where summer time began the day before.
        const std::string event =
            "BEGIN:VEVENT\nUID:1\nSUMMARY:Review\n"
            "DTSTART;TZID=W. Europe Standard Time:20250310T090000\nEND:VEVENT\n";
        // Made before the read so that it catches the warning, and made anew for each rule so that
        // exactly one line is expected.
        testing::DiagnosticCapture diagnostics;
        EXPECT_EQ(testing::summarize(read_calendar_data(testing::calendar(definition + event),
                                                        "America/New_York", 2025, "s")),
                  std::vector<std::string>{"2025-03-10 04:00..05:00 Review"})
            << rule;
        EXPECT_EQ(diagnostics.lines(),
                  std::vector<std::string>{"Warning: Ignored the definition of time zone \"W. "
                                           "Europe Standard Time\": its changes do not repeat "
                                           "yearly"})
            << rule;
    }
}

struct GapCase {
    std::string name;
    std::string zone;
    DateTime wall_clock;  // read as a wall-clock time of `zone`
    DateTime expected;    // UTC
};

void PrintTo(const GapCase& c, std::ostream* out) {
    *out << c.name;
}

class WallClockToUtc : public ::testing::TestWithParam<GapCase> {};

// A time in a gap takes the offset before the gap; a time that occurs twice is the earlier
// instant. Years after the zone files' last listed change follow the same policy.
TEST_P(WallClockToUtc, GapTakesOffsetBeforeAndRepeatedHourTakesEarlierInstant) {
    const GapCase& c = GetParam();
    const Zone zone = chosen_zone(c.zone);
    // chosen_zone falls back to a default for a name it does not know, so without this check a
    // missing zone would be tested with New York's rules.
    ASSERT_EQ(zone.name(), c.zone);
    const DateTime& wall = c.wall_clock;
    // The wall clock is passed as seconds without an offset, since finding the offset is to_utc's
    // task. Only the expected side is read as UTC.
    EXPECT_EQ(zone.to_utc(local_seconds_of(wall.date, wall.hour, wall.minute, wall.second)),
              c.expected.epoch_seconds());
}

// Berlin skips 02:30 on 30 March 2025; with the +01:00 in force before the gap it is 01:30 UTC. On
// 26 October 02:30 comes at +02:00 and again at +01:00, so 00:30 UTC is the answer, not 01:30. New
// York in 2040 works the same way: the skipped 02:30 takes -05:00 and gives 07:30 UTC, the
// repeated 01:30 takes -04:00 and gives 05:30. Sydney is ten or eleven hours ahead of UTC, so its
// results fall on the day before, and its clocks go forward in October and back in April.
INSTANTIATE_TEST_SUITE_P(Table, WallClockToUtc,
                         ::testing::Values(GapCase{"berlin_gap_2025",
                                                   "Europe/Berlin",
                                                   {{2025, 3, 30}, 2, 30, 0, 0},
                                                   {{2025, 3, 30}, 1, 30, 0, 0}},
                                           GapCase{"berlin_repeated_hour_2025",
                                                   "Europe/Berlin",
                                                   {{2025, 10, 26}, 2, 30, 0, 0},
                                                   {{2025, 10, 26}, 0, 30, 0, 0}},
                                           GapCase{"new_york_gap_2040",
                                                   "America/New_York",
                                                   {{2040, 3, 11}, 2, 30, 0, 0},
                                                   {{2040, 3, 11}, 7, 30, 0, 0}},
                                           GapCase{"new_york_repeated_hour_2040",
                                                   "America/New_York",
                                                   {{2040, 11, 4}, 1, 30, 0, 0},
                                                   {{2040, 11, 4}, 5, 30, 0, 0}},
                                           GapCase{"new_york_summer_9999",
                                                   "America/New_York",
                                                   {{9999, 7, 1}, 12, 0, 0, 0},
                                                   {{9999, 7, 1}, 16, 0, 0, 0}},
                                           GapCase{"sydney_gap_2050",
                                                   "Australia/Sydney",
                                                   {{2050, 10, 2}, 2, 30, 0, 0},
                                                   {{2050, 10, 1}, 16, 30, 0, 0}},
                                           GapCase{"sydney_repeated_hour_2050",
                                                   "Australia/Sydney",
                                                   {{2050, 4, 3}, 2, 30, 0, 0},
                                                   {{2050, 4, 2}, 15, 30, 0, 0}}),
                         [](const auto& row) { return row.param.name; });

// A name that is not in the database is no error: the caller still gets a usable zone.
TEST(ZoneConversion, UnknownChosenZoneIsTheDefault) {
    EXPECT_EQ(chosen_zone("No/Such_Zone").name(), "America/New_York");
}

struct OffsetCase {
    std::string name;
    std::string zone;
    DateTime utc;
    // Whole hours from UTC, daylight saving included; a zone such as Asia/Kathmandu, at +05:45,
    // cannot be stated here.
    int expected_hours;
};

void PrintTo(const OffsetCase& c, std::ostream* out) {
    *out << c.name;
}

class OffsetsAfter2037 : public ::testing::TestWithParam<OffsetCase> {};

// The zone files list changes up to 2037 only; later years follow each zone's own rule.
TEST_P(OffsetsAfter2037, FollowTheZonesRule) {
    const OffsetCase& c = GetParam();
    const Zone zone = chosen_zone(c.zone);
    ASSERT_EQ(zone.name(), c.zone);
    EXPECT_EQ(zone.offset_at(c.utc.epoch_seconds()), c.expected_hours * 3600);
}

// The second of a change already has the new offset. Paris at 00:59:59 UTC on 28 March 2038 is
// still at +1, and at 01:00:00 it is at +2. New York goes forward at 07:00 UTC, which is 02:00 at
// -5, and back at 06:00 UTC, which is 02:00 at -4. Sydney has its summer in January, so +11
// belongs there and +10 to July. The rows of 9999 check that the rule still holds in the last year
// with four digits, and the US/Eastern row that a link has a rule too.
INSTANTIATE_TEST_SUITE_P(
    Table, OffsetsAfter2037,
    ::testing::Values(
        OffsetCase{"paris_summer_2038", "Europe/Paris", {{2038, 7, 6}, 12, 0, 0, 0}, 2},
        OffsetCase{
            "paris_before_the_change_2038", "Europe/Paris", {{2038, 3, 28}, 0, 59, 59, 0}, 1},
        OffsetCase{"paris_at_the_change_2038", "Europe/Paris", {{2038, 3, 28}, 1, 0, 0, 0}, 2},
        OffsetCase{"new_york_winter_2040", "America/New_York", {{2040, 1, 15}, 12, 0, 0, 0}, -5},
        OffsetCase{"new_york_before_the_change_2040",
                   "America/New_York",
                   {{2040, 3, 11}, 6, 59, 59, 0},
                   -5},
        OffsetCase{
            "new_york_at_the_change_2040", "America/New_York", {{2040, 3, 11}, 7, 0, 0, 0}, -4},
        OffsetCase{"new_york_back_at_the_change_2040",
                   "America/New_York",
                   {{2040, 11, 4}, 6, 0, 0, 0},
                   -5},
        OffsetCase{"new_york_summer_9999", "America/New_York", {{9999, 7, 1}, 12, 0, 0, 0}, -4},
        OffsetCase{
            "new_york_last_second_9999", "America/New_York", {{9999, 12, 31}, 23, 59, 59, 0}, -5},
        OffsetCase{
            "tokyo_without_daylight_saving_2040", "Asia/Tokyo", {{2040, 7, 1}, 12, 0, 0, 0}, 9},
        OffsetCase{"sydney_summer_2050", "Australia/Sydney", {{2050, 1, 15}, 12, 0, 0, 0}, 11},
        OffsetCase{"sydney_winter_2050", "Australia/Sydney", {{2050, 7, 15}, 12, 0, 0, 0}, 10},
        OffsetCase{
            "sydney_back_at_the_change_2050", "Australia/Sydney", {{2050, 4, 2}, 16, 0, 0, 0}, 10},
        OffsetCase{"sydney_forward_at_the_change_2050",
                   "Australia/Sydney",
                   {{2050, 10, 1}, 16, 0, 0, 0},
                   11},
        // Winter is the daylight-saving part of Dublin's rule.
        OffsetCase{"dublin_winter_2040", "Europe/Dublin", {{2040, 1, 15}, 12, 0, 0, 0}, 0},
        OffsetCase{"dublin_summer_2040", "Europe/Dublin", {{2040, 7, 15}, 12, 0, 0, 0}, 1},
        OffsetCase{"cairo_summer_2040", "Africa/Cairo", {{2040, 7, 1}, 12, 0, 0, 0}, 3},
        // Greenland's rule since 2023 (-02 with daylight saving to -01).
        OffsetCase{"nuuk_summer_2040", "America/Nuuk", {{2040, 7, 1}, 12, 0, 0, 0}, -1},
        OffsetCase{"link_name_summer_2040", "US/Eastern", {{2040, 7, 1}, 12, 0, 0, 0}, -4}),
    [](const auto& row) { return row.param.name; });

// A weekly meeting published in Paris time, seen from Tokyo in summer and winter of 2038.
TEST(ZoneConversion, FeedEventsAfter2037KeepDaylightSavingTime) {
    // Tokyo has no daylight saving, so the shift comes from Paris alone: 08:00 is 06:00 UTC and
    // 15:00 in Tokyo in July, but 07:00 UTC and 16:00 in December. COUNT=2 gives 6 and 13 July.
    const std::string feed = testing::calendar(
        "BEGIN:VEVENT\nUID:weekly\nSUMMARY:Weekly\n"
        "DTSTART;TZID=Europe/Paris:20380706T080000\nDTEND;TZID=Europe/Paris:20380706T090000\n"
        "RRULE:FREQ=WEEKLY;COUNT=2\nEND:VEVENT\n"
        "BEGIN:VEVENT\nUID:winter\nSUMMARY:Winter\n"
        "DTSTART;TZID=Europe/Paris:20381229T080000\nDTEND;TZID=Europe/Paris:20381229T090000\n"
        "END:VEVENT\n");
    DiagnosticCapture diagnostics;
    EXPECT_EQ(summarize(read_calendar_data(feed, "Asia/Tokyo", 2038, "s")),
              (std::vector<std::string>{"2038-07-06 15:00..16:00 Weekly",
                                        "2038-07-13 15:00..16:00 Weekly",
                                        "2038-12-29 16:00..17:00 Winter"}));
    EXPECT_TRUE(diagnostics.lines().empty());
}

struct FeedCase {
    std::string name;
    std::string file;
    std::string zone;
    int year;
    // Compared in order as well as content. The order is not always by date: in one row below a
    // January event follows those of March.
    std::vector<std::string> expected;
    std::string diagnostic = "";  // fragment of the one expected line; "" = no line
};

void PrintTo(const FeedCase& c, std::ostream* out) {
    *out << c.name;
}

class RealWorldFeeds : public ::testing::TestWithParam<FeedCase> {
  protected:
    // The test body never names it: it is built before each row's test and destroyed after it.
    testing::TempHome home;
};

TEST_P(RealWorldFeeds, LandOnTheRightDayAndTime) {
    const FeedCase& c = GetParam();
    DiagnosticCapture diagnostics;
    EXPECT_EQ(summarize(read_calendar_data(fixture(c.file), c.zone, c.year, "s")), c.expected);
    if (c.diagnostic.empty()) {
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(diagnostics.lines().empty()) << diagnostics.lines().front();
    } else {
        // Exactly one line: a second event with the same unknown TZID must not report it again.
        // The check also has to stop the test here, or the index below could be out of range.
        ASSERT_EQ(diagnostics.lines().size(), 1u);
        EXPECT_NE(diagnostics.lines()[0].find(c.diagnostic), std::string::npos)
            << diagnostics.lines()[0];
    }
}

// Several rows turn on clocks that do not change together. Seen from Berlin, the West coast review
// moves from 18:00 to 17:00 on 10 March, because America changes on the 9th and Europe only on the
// 30th. The Zimbra meeting, shown in UTC, moves from 09:00 in March to 08:00 in April. The night
// of the clock change starts at 09:30 in Tokyo, which is 00:30 UTC, the earlier 02:30 of central
// Europe. With an unknown TZID the events are still listed, and the warning comes beside them.
INSTANTIATE_TEST_SUITE_P(
    Table, RealWorldFeeds,
    ::testing::Values(
        FeedCase{"exchange_windows_tzid_with_vtimezone_exdate_and_moved_occurrence",
                 "outlook_exchange.ics",
                 "America/New_York",
                 2025,
                 {"2025-03-17 04:00..04:30 Team sync", "2025-04-01 05:00..05:30 Team sync (moved)",
                  "2025-04-07 03:00..03:30 Team sync", "2025-04-18..2025-04-21 Office closed",
                  "2025-05-05 Standup notes", "2025-05-07 Standup notes"}},
        FeedCase{"exchange_windows_and_display_name_tzids_without_vtimezone",
                 "exchange_without_vtimezone.ics",
                 "Europe/Berlin",
                 2025,
                 {"2025-03-03 18:00..19:00 West coast review",
                  "2025-03-10 17:00..18:00 West coast review",
                  "2025-03-17 17:00..18:00 West coast review",
                  "2025-03-10 14:00..15:00 Display name zone",
                  "2025-01-09 23:00..2025-01-10 00:00 City list zone",
                  "2025-01-10 04:30..05:30 Stated offset"}},
        FeedCase{"google_utc_until_cancelled_and_replacement_before_master",
                 "google.ics",
                 "Europe/Berlin",
                 2025,
                 {"2025-03-31 18:00..19:00 Planning", "2025-04-07 19:00..20:00 Planning (later)",
                  "2025-06-15 19:00..20:00 Launch", "2025-07-04 Holiday"}},
        FeedCase{"thunderbird_mozilla_prefixed_tzid",
                 "thunderbird.ics",
                 "America/New_York",
                 2025,
                 {"2025-05-12 02:30..03:30 Zahnarzt", "2025-06-01 Geburtstag"}},
        FeedCase{
            "floating_times_in_calendar_zone_with_floating_exdate",
            "floating_calendar_zone.ics",
            "America/New_York",
            2025,
            {"2025-07-02 07:00..08:00 Floating lunch", "2025-03-20 13:00..14:00 Floating weekly",
             "2025-04-03 12:00..13:00 Floating weekly"}},
        FeedCase{
            "zimbra_display_name_tzid_with_vtimezone",
            "zimbra.ics",
            "UTC",
            2025,
            {"2025-01-10 09:00..10:00 Zimbra meeting", "2025-02-10 09:00..10:00 Zimbra meeting",
             "2025-03-10 09:00..10:00 Zimbra meeting", "2025-04-10 08:00..09:00 Zimbra meeting"}},
        FeedCase{
            "nextcloud_bare_date_and_repeated_hour_in_vtimezone",
            "nextcloud.ics",
            "Asia/Tokyo",
            2019,
            {"2019-10-04 Bare date start", "2019-10-27 09:30..11:30 Night of the clock change"}},
        FeedCase{
            "unknown_tzid_is_floating_and_reported_once",
            "unknown_tzid.ics",
            "America/Chicago",
            2025,
            {"2025-03-10 09:00..10:00 Custom zone one", "2025-03-11 09:00..10:00 Custom zone two"},
            "Unknown time zone \"Customized Time Zone\""}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace orvela
