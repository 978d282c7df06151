/*
 * Checks calendar arithmetic and the text forms of dates and date-times against fixed tables.
 * Month grids are tested twice, by exact edge rows for chosen months and by a walk over whole
 * years that compares them with the month lengths. The date-time tests parse a text, turn it into
 * an instant and write it again, so an error in parsing, conversion or formatting shows as a
 * changed text. Out-of-range values are refused when parsed but still written when formatted.
 */
#include "core/utils/date_utils.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/utils/date_time.h"

namespace orvela {
namespace {

// Expected shape of one month's grid. A 0 in `first` or `last` is a cell outside the month, and
// `sunday` selects whether column 0 is Sunday or Monday.
struct MonthGridCase {
    const char* name;
    int year, month;
    bool sunday;
    size_t rows;
    std::array<int, 7> first, last;
};

TEST(MonthGrid, RowsAndEdgesFollowTheWeekStart) {
    // The row count is the leading blanks plus the days, divided by 7 and rounded up. February
    // 2026 starts on a Sunday: 0 + 28 gives 4 rows with Sunday first, while 6 + 28 = 34 gives 5
    // with Monday first.
    const std::vector<MonthGridCase> cases = {
        {"feb2026_sunday", 2026, 2, true, 4, {1, 2, 3, 4, 5, 6, 7}, {22, 23, 24, 25, 26, 27, 28}},
        {"feb2026_monday", 2026, 2, false, 5, {0, 0, 0, 0, 0, 0, 1}, {23, 24, 25, 26, 27, 28, 0}},
        {"feb2027_sunday", 2027, 2, true, 5, {0, 1, 2, 3, 4, 5, 6}, {28, 0, 0, 0, 0, 0, 0}},
        {"feb2027_monday", 2027, 2, false, 4, {1, 2, 3, 4, 5, 6, 7}, {22, 23, 24, 25, 26, 27, 28}},
        {"mar2026_sunday", 2026, 3, true, 5, {1, 2, 3, 4, 5, 6, 7}, {29, 30, 31, 0, 0, 0, 0}},
        {"mar2026_monday", 2026, 3, false, 6, {0, 0, 0, 0, 0, 0, 1}, {30, 31, 0, 0, 0, 0, 0}},
        {"aug2026_sunday", 2026, 8, true, 6, {0, 0, 0, 0, 0, 0, 1}, {30, 31, 0, 0, 0, 0, 0}},
        {"aug2026_monday", 2026, 8, false, 6, {0, 0, 0, 0, 0, 1, 2}, {31, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MonthGrid grid = get_month_calendar(c.year, c.month, c.sunday);
        // Must stop on a mismatch, since front() and back() are undefined on an empty grid.
        ASSERT_EQ(grid.size(), c.rows);
        EXPECT_EQ(grid.front(), c.first);
        EXPECT_EQ(grid.back(), c.last);
    }
}

TEST(MonthGrid, EveryDayAppearsOnceInOrder) {
    // The first and last years are the ends of the four-digit range; 1900 and 2100 are century
    // years without a leap day, 2000 is one with it.
    for (int year : {1, 1900, 2000, 2024, 2100, 9999}) {
        for (int month = 1; month <= 12; ++month) {
            for (bool sunday : {false, true}) {
                int expected = 1;
                for (const auto& row : get_month_calendar(year, month, sunday)) {
                    for (int cell : row) {
                        if (cell != 0) {
                            // The counter moves once per filled cell, so a skipped, repeated or
                            // misplaced day fails here. Blank cells leave it alone.
                            EXPECT_EQ(cell, expected++);
                        }
                    }
                }
                // Catches a grid that ends too early, which the cell checks alone would pass.
                // After February 2024 the counter is 30, so 29 days were seen.
                EXPECT_EQ(expected - 1, days_in_month(year, month));
            }
        }
    }
}

TEST(Calendar, LeapYearsAndMonthLengths) {
    EXPECT_EQ(days_in_month(2028, 2), 29);
    // Divisible by 400, so a leap year; 2100 is divisible by 100 but not by 400, so it is not.
    EXPECT_EQ(days_in_month(2000, 2), 29);
    EXPECT_EQ(days_in_month(2100, 2), 28);
    EXPECT_EQ(days_in_month(2026, 4), 30);
    EXPECT_EQ(days_in_year(2026), 365);
}

TEST(Calendar, WeekdaysAndIsoWeeks) {
    struct Case {
        Date date;
        int weekday;  // Monday = 0
        int iso_week;
    };
    // An ISO week belongs to the year that holds its Thursday. Monday 2024-12-30 has its Thursday
    // on 2 January 2025, hence week 1; Friday 2027-01-01 has it on 31 December 2026, hence week
    // 53.
    const std::vector<Case> cases = {
        {{2026, 1, 1}, 3, 1},  {{2024, 12, 30}, 0, 1}, {{2027, 1, 1}, 4, 53},
        {{2028, 1, 1}, 5, 52}, {{2025, 12, 29}, 0, 1}, {{2026, 12, 31}, 3, 53},
        {{1970, 1, 1}, 3, 1},  {{1, 1, 1}, 0, 1},      {{9999, 12, 31}, 4, 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(format_date_for_page_name(c.date));
        EXPECT_EQ(weekday_monday0(c.date), c.weekday);
        EXPECT_EQ(iso_week_number(c.date), c.iso_week);
    }
}

TEST(Calendar, NamesAndKeys) {
    EXPECT_EQ(format_date_for_page_name({2026, 3, 7}), "2026-03-07");
    EXPECT_EQ(format_month_name(5), "May");
    EXPECT_EQ(abbreviated_month_name(9), "Sep");
    EXPECT_EQ(abbreviated_weekday_name({2025, 3, 4}), "Tue");
    EXPECT_EQ(get_weekday_headers(true)[0], "Sun");
    EXPECT_EQ(get_weekday_headers(false)[6], "Sun");
    EXPECT_EQ(get_weekday_headers_short(true)[6], "S");
    EXPECT_EQ(parse_iso_date("2026-02-29"), std::nullopt);
    EXPECT_EQ(parse_iso_date("2028-02-29"), (Date{2028, 2, 29}));
    // Ten characters with the dashes in place, so length and separators alone do not decide: a
    // sign is not accepted as a year digit.
    EXPECT_EQ(parse_iso_date("-026-02-01"), std::nullopt);
    EXPECT_EQ(parse_iso_date("2026-2-01"), std::nullopt);
}

TEST(DateTime, IsoFormAndInstants) {
    const auto parsed = parse_iso_date_time("2025-03-10T09:00:00-04:00");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(format_iso_date_time(*parsed), "2025-03-10T09:00:00-04:00");
    // The same instant is shown at another offset: 09:00 at -04:00 is 13:00 UTC, and 19800
    // seconds, or 5:30 hours, make it 18:30.
    EXPECT_EQ(format_iso_date_time(DateTime::from_epoch(parsed->epoch_seconds(), 0)),
              "2025-03-10T13:00:00+00:00");
    EXPECT_EQ(format_iso_date_time(DateTime::from_epoch(parsed->epoch_seconds(), 19800)),
              "2025-03-10T18:30:00+05:30");
    EXPECT_FALSE(parse_iso_date_time("2025-03-10T25:00:00"));
    // An offset needs its colon, while a fraction of a second and "Z" are accepted.
    EXPECT_FALSE(parse_iso_date_time("2025-03-10T09:00:00+0400"));
    EXPECT_TRUE(parse_iso_date_time("2025-03-10T09:00:00.123Z"));
    // Local mean time before standard zones: the offset is written with its seconds and must
    // read back as it was (cached events keep their instants).
    const auto mean_time = parse_iso_date_time("1850-03-10T09:00:00-04:56:02");
    ASSERT_TRUE(mean_time);
    // The minus sign covers hours, minutes and seconds together, giving -17762.
    EXPECT_EQ(mean_time->utc_offset_seconds, -(4 * 3600 + 56 * 60 + 2));
    EXPECT_EQ(format_iso_date_time(*mean_time), "1850-03-10T09:00:00-04:56:02");
    EXPECT_FALSE(parse_iso_date_time("1850-03-10T09:00:00-04:56:"));
    EXPECT_FALSE(parse_iso_date_time("1850-03-10T09:00:00-04:56:60"));
}

// Texts written into every cache file: fixed widths in range, printf's widths outside it.
TEST(DateTime, TextsOfEveryShape) {
    struct Case {
        DateTime value;
        const char* iso;
        const char* clock;
    };
    // Offset seconds are written when they are not zero, and the sign survives a zero hour: -(17 *
    // 60 + 30) gives "-00:17:30". The last row shows that widths are minimums and that the sign
    // takes one place, so year -5 becomes "-005" and minute -1 stays "-1".
    const std::vector<Case> cases = {
        {{Date{2025, 7, 1}, 23, 59, 59, 5 * 3600 + 45 * 60}, "2025-07-01T23:59:59+05:45", "23:59"},
        {{Date{2025, 1, 1}, 0, 0, 0, -(3 * 3600 + 30 * 60)}, "2025-01-01T00:00:00-03:30", "00:00"},
        {{Date{1900, 5, 1}, 8, 0, 0, 19 * 60 + 32}, "1900-05-01T08:00:00+00:19:32", "08:00"},
        {{Date{1880, 5, 1}, 8, 0, 0, -(17 * 60 + 30)}, "1880-05-01T08:00:00-00:17:30", "08:00"},
        {{Date{999, 2, 3}, 4, 5, 6, 3600}, "0999-02-03T04:05:06+01:00", "04:05"},
        {{Date{12345, 1, 1}, 0, 0, 0, 0}, "12345-01-01T00:00:00+00:00", "00:00"},
        {{Date{-5, 13, 1}, 100, -1, 0, 0}, "-005-13-01T100:-1:00+00:00", "100:-1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_iso_date_time(c.value), c.iso);
        EXPECT_EQ(format_hh_mm(c.value), c.clock);
    }
}

}  // namespace
}  // namespace orvela
