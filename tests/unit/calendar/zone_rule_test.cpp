// The rule text that closes a compiled zone file: reading it and the offsets it gives.
#include <gtest/gtest.h>

#include "core/calendar/zone_rule.h"
#include "core/utils/date_time.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

// The trailing 0 is the UTC offset, so the fields are read as UTC and the result is an instant in
// epoch seconds. Rows that test a local change time must convert it first: 02:00 at UTC-5 is
// passed as hour 7.
long long utc(Date date, int hour, int minute = 0, int second = 0) {
    return DateTime{date, hour, minute, second, 0}.epoch_seconds();
}

// One row: a rule text, an instant and the offset expected then, in whole hours east of UTC. A row
// whose offset in force has a half hour cannot be stated here, so the +10:30 zone is tested in its
// +11 part.
struct RuleCase {
    std::string name;
    std::string text;
    long long instant;
    int expected_hours;
};

// GoogleTest finds this overload through the namespace of RuleCase, so it must stay in the same
// one. Without it a failing row would be printed as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

class ZoneRuleOffsets : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ZoneRuleOffsets, GiveTheOffsetInForce) {
    const RuleCase& c = GetParam();
    const auto rule = ZoneRule::parse(c.text);
    // Stops the row here when the text is refused, because the next line dereferences the result.
    ASSERT_TRUE(rule) << c.text;
    const ZoneRule::Period period = rule->period_at(c.instant);
    // The sign is the reverse of the one in the text, which counts hours west of UTC: "JST-9"
    // gives 9 * 3600 = 32400.
    EXPECT_EQ(period.offset, c.expected_hours * 3600);
    // A period includes its begin and excludes its end, so the exact second of a change belongs to
    // the new offset. The rows ending in 59:59 and their partners one second later depend on this.
    EXPECT_LE(period.begin, c.instant);
    EXPECT_GT(period.end, c.instant);
}

// Each change time is read in the offset in force before it, and is 02:00 where none is written.
// So "M11.1.0" in the EST5EDT rows falls at 02:00 EDT, 06:00 UTC. In the all-year rows the end,
// hour 25 of 31 December in EDT, is 05:00 UTC on 1 January, which is also midnight EST, the next
// start. Row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoneRuleOffsets,
    ::testing::Values(
        RuleCase{"no_daylight_saving", "JST-9", utc({2040, 7, 1}, 0), 9},
        RuleCase{"quoted_names", "<-03>3", utc({2040, 7, 1}, 0), -3},
        // Last Sunday of March 2041 is the 31st; the change is at 01:00 UTC.
        RuleCase{"last_week_before", "CET-1CEST,M3.5.0,M10.5.0/3", utc({2041, 3, 31}, 0, 59, 59),
                 1},
        RuleCase{"last_week_at", "CET-1CEST,M3.5.0,M10.5.0/3", utc({2041, 3, 31}, 1), 2},
        // Second Sunday of March 2040 is the 11th, at 02:00 EST.
        RuleCase{"second_week_at", "EST5EDT,M3.2.0,M11.1.0", utc({2040, 3, 11}, 7), -4},
        RuleCase{"first_week_back", "EST5EDT,M3.2.0,M11.1.0", utc({2040, 11, 4}, 6), -5},
        RuleCase{"southern_summer_spans_new_year", "AEST-10AEDT,M10.1.0,M4.1.0/3",
                 utc({2050, 1, 1}, 0), 11},
        RuleCase{"southern_winter", "AEST-10AEDT,M10.1.0,M4.1.0/3", utc({2050, 7, 1}, 0), 10},
        // Daylight saving time all year: the end meets the next start.
        RuleCase{"all_year_at_new_year", "EST5EDT,0/0,J365/25", utc({2041, 1, 1}, 5), -4},
        RuleCase{"all_year_in_summer", "EST5EDT,0/0,J365/25", utc({2041, 7, 1}, 0), -4},
        // Jn never counts 29 February (J60 is 1 March); n does (59 is 29 February in a leap
        // year).
        RuleCase{"julian_day_skips_leap_day", "XXX0YYY,J60/0,J300/0", utc({2040, 2, 29}, 12), 0},
        RuleCase{"julian_day_on_first_march", "XXX0YYY,J60/0,J300/0", utc({2040, 3, 1}, 12), 1},
        RuleCase{"zero_based_day_counts_leap_day", "XXX0YYY,59/0,300/0", utc({2040, 2, 29}, 12), 1},
        // The change time may pass 24 hours and be negative; the daylight offset may be
        // stated.
        RuleCase{"hour_24_of_the_last_thursday", "EET-2EEST,M4.5.5/0,M10.5.4/24",
                 utc({2040, 10, 25}, 20, 59, 59), 3},
        RuleCase{"hour_24_reached", "EET-2EEST,M4.5.5/0,M10.5.4/24", utc({2040, 10, 25}, 21), 2},
        // Sunday 25 March 2040 at -1:00 local is 01:00 UTC.
        RuleCase{"negative_change_time_before", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
                 utc({2040, 3, 25}, 0, 59, 59), -2},
        RuleCase{"negative_change_time_at", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
                 utc({2040, 3, 25}, 1), -1},
        RuleCase{"stated_daylight_offset", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                 utc({2050, 1, 1}, 0), 11},
        RuleCase{"daylight_part_in_winter", "IST-1GMT0,M10.5.0,M3.5.0/1", utc({2040, 1, 1}, 0), 0},
        RuleCase{"year_9999", "EST5EDT,M3.2.0,M11.1.0", utc({9999, 12, 31}, 23, 59, 59), -5}),
    [](const auto& row) { return row.param.name; });

TEST(ZoneRule, RefusesTextItCannotRead) {
    // Most texts sit just past a limit: a name of two letters, hour 25 in an offset, month 13,
    // week 6, weekday 7, J0 where Jn starts at 1, day 366 where n ends at 365, and minute 60.
    // Others are incomplete, such as a daylight name with no changes or with one.
    for (const char* text :
         {"", "CE-1", "CET", "CET-25", "CET-1CEST", "CET-1CEST,M3.5.0", "CET-1CEST,M13.1.0,M10.5.0",
          "CET-1CEST,M3.6.0,M10.5.0", "CET-1CEST,M3.5.7,M10.5.0", "CET-1CEST,J0,J300",
          "CET-1CEST,366,300", "CET-1CEST,M3.5.0/168,M10.5.0", "CET-1CEST,M3.5.0,M10.5.0,", "<+0>0",
          "<+01-1", "CET-1:60"}) {
        EXPECT_FALSE(ZoneRule::parse(text)) << text;
    }
}

TEST(ZoneRule, ReadsTheClosingLineOfAZoneFile) {
    // Reads the host's own zone database, so the result depends on these files being installed and
    // carrying these rules. The text comes back without the line ends around it.
    EXPECT_EQ(read_zone_file_rule("/usr/share/zoneinfo/Europe/Paris"),
              std::optional<std::string>("CET-1CEST,M3.5.0,M10.5.0/3"));
    EXPECT_EQ(read_zone_file_rule("/usr/share/zoneinfo/Asia/Tokyo"),
              std::optional<std::string>("JST-9"));

    testing::TempDir dir;
    // Built from a count because a string literal converted to std::string would end at its first
    // NUL.
    const std::string body(40, '\0');
    // Each file lacks one thing: a version byte other than NUL, the leading "TZif", or the line
    // end after the rule. The rule text itself is readable in all three.
    const struct {
        const char* name;
        std::string data;
    } refused[] = {
        {"version_1", "TZif" + std::string(1, '\0') + body + "\nCET-1\n"},
        {"no_zone_file", "CET-1CEST,M3.5.0,M10.5.0/3\n"},
        {"no_final_line_end", "TZif2" + body + "\nCET-1"},
    };
    for (const auto& c : refused) {
        testing::write_file(dir.path() / c.name, c.data);
        EXPECT_FALSE(read_zone_file_rule(dir.path() / c.name)) << c.name;
    }
    // A file that cannot be opened gives an empty result like a malformed one; an exception would
    // fail the test.
    EXPECT_FALSE(read_zone_file_rule(dir.path() / "missing"));
}

}  // namespace
}  // namespace orvela
