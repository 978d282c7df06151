/*
 * Checks what daily pages show by rendering planners onto a recording canvas and comparing the
 * recorded operations with computed positions. Most tests build records with the fixture, render
 * them, then ask for one kind of operation on one date's page. The kinds stand for parts of the
 * page: rounded rectangles are event boxes, plain rectangles are to-do boxes, white texts are
 * event titles and size 9 texts are hour labels. The conversion test calls the generator without
 * rendering, and the last test renders several times with one generator to show that no events
 * carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "daily_fixture.h"

namespace orvela::testing {
namespace {

// Top of the schedule. Page y grows upward and a row is 24 points high, so row r spans T - 24 * r
// down to T - 24 * (r + 1).
constexpr double T = FIRST_ROW_TOP;
// Left edge of the event area, where the half-hour lines also start; the hour lines start further
// left, at the page margin.
constexpr double X0 = 58;
// Width of the first all-day box in half-width mode, 84.09 points.
constexpr double COL = (CONTENT_WIDTH - 50 - 6) * 0.5;
constexpr double FULL = RIGHT_EDGE - X0;
const Date DAY{2026, 3, 4};

// Both hours name rows that are shown, so the default 6 to 17 gives twelve rows, not eleven.
PlannerSettings settings_2026(int start_hour = 6, int end_hour = 17) {
    PlannerSettings settings;
    settings.year = 2026;
    settings.start_hour = start_hour;
    settings.end_hour = end_hour;
    return settings;
}

std::vector<DrawOp> texts_with_prefix(const std::vector<DrawOp>& texts, std::string_view prefix) {
    std::vector<DrawOp> result;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(result),
                 [&](const DrawOp& op) { return op.text.starts_with(prefix); });
    return result;
}

// Compares only the starting y of each line, with a tolerance for rounding in the sums, so a test
// that cares where a line begins or how it looks must check that itself.
std::vector<DrawOp> lines_at(const std::vector<DrawOp>& lines, double y) {
    std::vector<DrawOp> result;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(result),
                 [&](const DrawOp& op) { return std::abs(op.y1 - y) < 1e-6; });
    return result;
}

// Finds the labels by their font size of 9. The "All Day" label has the same size and is left out
// by its text; any other size 9 text on the page would be counted as an hour. The result keeps
// drawing order, which the callers compare from top to bottom.
std::vector<std::string> hour_labels(const RenderedPlanner& planner, const Date& date) {
    std::vector<std::string> labels;
    for (const DrawOp& text : planner.daily(date, DrawOp::Kind::text)) {
        if (text.font_size == 9 && text.text != "All Day")
            labels.push_back(text.text);
    }
    return labels;
}

TEST(DailyPage, EmptyDayShowsHeaderGridAndFourToDoRows) {
    TempHome home;
    const RenderedPlanner planner(settings_2026(), {});
    const auto texts = planner.daily(DAY, DrawOp::Kind::text);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "Wed, Mar 04, 2026");
    std::vector<std::string> links;
    for (const DrawOp& link : planner.daily(DAY, DrawOp::Kind::link))
        links.push_back(link.text);
    // The comparison covers order as well as content: year page, month page, then the week.
    EXPECT_EQ(links, (std::vector<std::string>{"page1", "month3",
                                               planner.generator.week_destination_for_date(DAY)}));
    EXPECT_EQ(hour_labels(planner, DAY),
              (std::vector<std::string>{"6 AM", "7 AM", "8 AM", "9 AM", "10 AM", "11 AM", "12 PM",
                                        "1 PM", "2 PM", "3 PM", "4 PM", "5 PM"}));
    const auto lines = planner.daily(DAY, DrawOp::Kind::line);
    const auto separator = lines_at(lines, HEADER_BASELINE - 8);
    ASSERT_EQ(separator.size(), 1u);
    EXPECT_EQ(separator[0].stroke_color, colors::LIGHT_GREY);
    EXPECT_EQ(separator[0].line_width, 0.5);
    // The grid has no line along its top edge; the first line below T is the half-hour line at T -
    // 12.
    EXPECT_TRUE(lines_at(lines, T).empty());
    for (int row = 0; row < 12; ++row) {
        SCOPED_TRACE(row);
        const auto half = lines_at(lines, T - 24 * row - 12);
        ASSERT_EQ(half.size(), 1u);
        EXPECT_EQ(half[0].x1, X0);
        EXPECT_EQ(half[0].line_width, 0.25);
        EXPECT_EQ(half[0].stroke_color, colors::LIGHT_GREY);
        const auto hour = lines_at(lines, T - 24 * (row + 1));
        ASSERT_EQ(hour.size(), 1u);
        EXPECT_EQ(hour[0].x1, PAGE_MARGIN);
        EXPECT_EQ(hour[0].stroke_color, colors::GREY);
        EXPECT_EQ(hour[0].line_width, 0.5);
    }
    const auto boxes = planner.daily(DAY, DrawOp::Kind::rect);
    ASSERT_EQ(boxes.size(), 4u);
    // Bottom edges of the to-do boxes, about 19.6 points apart. They are rounded to two decimals,
    // which is why the comparison allows 0.005.
    const double expected_bottoms[] = {90.55, 70.94, 51.34, 31.74};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(boxes[i].y1, expected_bottoms[i], 0.005);
        EXPECT_EQ(boxes[i].x1, PAGE_MARGIN);
        EXPECT_TRUE(boxes[i].stroke);
        EXPECT_FALSE(boxes[i].fill);
        // Each to-do box has a writing line level with its bottom edge. Using at(0) makes a
        // missing line throw and fail the test instead of reading past the end.
        EXPECT_EQ(lines_at(lines, boxes[i].y1).at(0).x1, 34);
        EXPECT_EQ(lines_at(lines, boxes[i].y1).at(0).line_width, 0.3);
    }
    EXPECT_TRUE(planner.daily(DAY, DrawOp::Kind::round_rect).empty());
}

TEST(DailyPage, AllDayBandShiftsTheGridAndLeavesThreeToDoRows) {
    TempHome home;
    // The band takes the place of one 24-point row above the grid, so "6 AM" moves from T - 12 to
    // T - 36 and the space below holds one to-do row fewer.
    const RenderedPlanner planner(settings_2026(), day_map_of({all_day_record("Holiday", DAY)}));
    const auto texts = planner.daily(DAY, DrawOp::Kind::text);
    const auto label = texts_with_prefix(texts, "All Day");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_NEAR(label[0].y1, T - 12, 1e-6);
    EXPECT_EQ(label[0].x1, PAGE_MARGIN);
    const auto six = texts_with_prefix(texts, "6 AM");
    ASSERT_EQ(six.size(), 1u);
    EXPECT_NEAR(six[0].y1, T - 24 - 12, 1e-6);
    const auto band_line = lines_at(planner.daily(DAY, DrawOp::Kind::line), T - 24);
    ASSERT_EQ(band_line.size(), 1u);
    EXPECT_EQ(band_line[0].stroke_color, colors::GREY);
    EXPECT_EQ(planner.daily(DAY, DrawOp::Kind::rect).size(), 3u);
    // The band does not reach the next day.
    EXPECT_TRUE(
        texts_with_prefix(planner.daily(add_days(DAY, 1), DrawOp::Kind::text), "All Day").empty());
}

struct AllDayCase {
    const char* name;
    bool full_width;
    // Number of all-day records on the day; it may exceed the number of boxes, as at most three
    // are expected.
    int count;
    std::vector<std::pair<double, double>> boxes;  // x, width
};

class AllDayBand : public ::testing::TestWithParam<AllDayCase> {};

TEST_P(AllDayBand, PlacesTheBoxes) {
    TempHome home;
    const AllDayCase& c = GetParam();
    PlannerSettings settings = settings_2026();
    settings.full_width_events = c.full_width;
    EventList records;
    for (int i = 0; i < c.count; ++i) {
        records.push_back(all_day_record("Day " + std::to_string(i), DAY));
    }
    const RenderedPlanner planner(settings, day_map_of(records));
    const auto boxes = planner.daily(DAY, DrawOp::Kind::round_rect);
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_NEAR(boxes[i].x1, c.boxes[i].first, 0.005) << i;
        EXPECT_NEAR(boxes[i].x2, c.boxes[i].second, 0.005) << i;
        // In a recorded box x1 and y1 are the lower left corner, x2 the width and y2 the height.
        // The band's bottom is T - 24, so an 18-point box from T - 21 to T - 3 leaves 3 points
        // free above and below.
        EXPECT_NEAR(boxes[i].y1, T - 24 + 3, 1e-6);
        EXPECT_EQ(boxes[i].y2, 18);
        EXPECT_FALSE(boxes[i].stroke);
        EXPECT_EQ(boxes[i].fill_color, colors::DEFAULT_EVENT);
    }
    const auto markers = texts_with_prefix(planner.daily(DAY, DrawOp::Kind::text), "+");
    // Events beyond the third get no box but are counted in a marker just right of the event area:
    // four events give "+1", five give "+2".
    if (c.count > 3) {
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0].text, "+" + std::to_string(c.count - 3));
        EXPECT_NEAR(markers[0].x1, RIGHT_EDGE + 2, 1e-6);
        EXPECT_NEAR(markers[0].y1, T - 24 + 9, 1e-6);
    } else {
        EXPECT_TRUE(markers.empty());
    }
}

// In half-width mode the first box keeps its column and the others share the rest, from 152.09 to
// the right edge: 90.09 for one, 45.05 each for two. In full-width mode up to three events get
// equal slots, inset by 2 points on each side. Two events have slots of 92.09, so the boxes are
// 88.09 wide and the second starts at 58 + 92.09 + 2 = 152.09.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllDayBand,
    ::testing::Values(
        AllDayCase{"half_one", false, 1, {{58, COL}}},
        AllDayCase{"half_two", false, 2, {{58, COL}, {152.09, 90.09}}},
        AllDayCase{"half_three", false, 3, {{58, COL}, {152.09, 45.05}, {197.14, 45.05}}},
        AllDayCase{"half_four", false, 4, {{58, COL}, {152.09, 45.05}, {197.14, 45.05}}},
        AllDayCase{"full_one", true, 1, {{60, FULL - 4}}},
        AllDayCase{"full_two", true, 2, {{60, 88.09}, {152.09, 88.09}}},
        AllDayCase{"full_three",
                   true,
                   3,
                   {{60, FULL / 3 - 4},
                    {X0 + FULL / 3 + 2, FULL / 3 - 4},
                    {X0 + 2 * FULL / 3 + 2, FULL / 3 - 4}}},
        AllDayCase{"full_four",
                   true,
                   4,
                   {{60, FULL / 3 - 4},
                    {X0 + FULL / 3 + 2, FULL / 3 - 4},
                    {X0 + 2 * FULL / 3 + 2, FULL / 3 - 4}}},
        AllDayCase{"full_five",
                   true,
                   5,
                   {{60, FULL / 3 - 4},
                    {X0 + FULL / 3 + 2, FULL / 3 - 4},
                    {X0 + 2 * FULL / 3 + 2, FULL / 3 - 4}}}),
    CaseName());

TEST(AllDayBand, TitlesWrapToTwoLines) {
    TempHome home;
    const RenderedPlanner planner(
        settings_2026(),
        day_map_of({all_day_record("Company offsite planning and strategy workshop", DAY),
                    all_day_record("年度全体会议与战略规划研讨会以及预算审查", DAY)}));
    std::vector<DrawOp> white;
    // Titles are recognised by their white fill, so the expected four texts are two lines for each
    // of the two events.
    for (const DrawOp& text : planner.daily(DAY, DrawOp::Kind::text)) {
        if (text.fill_color == colors::WHITE)
            white.push_back(text);
    }
    ASSERT_EQ(white.size(), 4u);
    const double bottom = T - 24 + 3;
    // First box: 84.09 wide, 18 characters a line.
    EXPECT_EQ(white[0].text, "Company offsite");
    EXPECT_EQ(white[1].text, "planning ...");
    // The two baselines lie 11 and 2 points above the bottom of the box, 9 points apart. In the
    // second box, the nine ideographs of the first line fill 18 of the 19 units if each counts as
    // two; a tenth would need 20.
    EXPECT_NEAR(white[0].y1, bottom + 11, 1e-6);
    EXPECT_NEAR(white[1].y1, bottom + 2, 1e-6);
    EXPECT_EQ(white[0].x1, 62);
    // Second box: 90.09 wide, 19 units a line; the CJK rule ends in two dots.
    EXPECT_EQ(white[2].text, "年度全体会议与战略");
    EXPECT_EQ(white[3].text, "规划研讨会以及预..");
}

struct ToDoCase {
    const char* name;
    int start_hour, end_hour;
    bool band;
    int rows;
    // Share of the free height that the to-do rows are spread over; the rest stays empty below
    // them.
    double multiplier;
};

class ToDoSection : public ::testing::TestWithParam<ToDoCase> {};

TEST_P(ToDoSection, RowsAndPitch) {
    TempHome home;
    const ToDoCase& c = GetParam();
    const DayMap map = c.band ? day_map_of({all_day_record("Holiday", DAY)}) : DayMap{};
    const RenderedPlanner planner(settings_2026(c.start_hour, c.end_hour), map);
    const auto boxes = planner.daily(DAY, DrawOp::Kind::rect);
    ASSERT_EQ(boxes.size(), static_cast<size_t>(c.rows));
    // Adding 24 before the remainder handles a day that ends after midnight: 16 to 2 gives (2 - 16
    // + 24) % 24 + 1 = 11 rows, and 8 to 17 gives 10.
    const int grid_rows = (c.end_hour - c.start_hour + 24) % 24 + 1;
    // The band costs 24 points of height without counting as a grid row. With eleven rows and no
    // band the grid ends at T - 264, y is T - 278 and the first box has its bottom at T - 288.
    const double schedule_bottom = T - (c.band ? 24 : 0) - 24.0 * grid_rows;
    const double y = schedule_bottom - 14;
    const double pitch = (y - PAGE_MARGIN + 22) * c.multiplier / c.rows;
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_NEAR(boxes[i].y1, y - 10 - pitch * static_cast<double>(i), 1e-6) << i;
    }
}

// The cases sit on both sides of the change from ten to eleven grid rows, where the factor drops
// from 1.0 to 0.75. A band above ten rows leaves the factor at 1.0 but takes away one to-do row,
// and a day through midnight follows its row count like any other.
INSTANTIATE_TEST_SUITE_P(Cases, ToDoSection,
                         ::testing::Values(ToDoCase{"ten_rows", 8, 17, false, 4, 1.0},
                                           ToDoCase{"eleven_rows", 7, 17, false, 4, 0.75},
                                           ToDoCase{"ten_rows_with_band", 8, 17, true, 3, 1.0},
                                           ToDoCase{"eleven_rows_past_midnight", 16, 2, false, 4,
                                                    0.75}),
                         CaseName());

TEST(DailyPage, NoToDoSectionWhenTurnedOff) {
    TempHome home;
    PlannerSettings settings = settings_2026();
    settings.show_todos = false;
    const RenderedPlanner planner(settings, {});
    // With an empty day map the to-do boxes are the only plain rectangles expected, so their
    // absence shows that the section is gone.
    EXPECT_TRUE(planner.daily(DAY, DrawOp::Kind::rect).empty());
}

TEST(Conversion, RecordsBecomeDayPageEvents) {
    const EnhancedPlannerGenerator generator(settings_2026());
    auto bare = std::make_shared<Event>();  // from another producer: no times, no title
    bare->set("all_day", false);
    auto bad = timed_record("Bad", DAY, "24:00", "10:00");
    // The fixture reads this as hour 9, minute 0 without throwing, so the text without a colon
    // reaches the conversion, which is what must cope with it.
    auto no_colon = timed_record("No colon", DAY, "0930", "10:00");
    auto overnight = timed_record("Overnight", DAY, "23:00", "01:00", "cal-a", add_days(DAY, 1));
    auto long_text = timed_record("Seconds", DAY, "07:15:30", "08:45:00");
    auto holiday = all_day_record("Trip", DAY, "cal-b", add_days(DAY, 2));
    auto open_end = all_day_record("Open", DAY);
    // An all-day record without an end date must end on the day being converted, as checked at the
    // end of the test.
    open_end->erase("end_date");
    const auto events = generator._convert_events_to_original_format(
        {bare, bad, no_colon, overnight, long_text, holiday, open_end}, DAY);
    ASSERT_EQ(events.size(), 7u);
    struct Expected {
        std::string title;
        bool all_day;
        int start, end;
    };
    // Times are minutes after midnight. Missing or malformed times become 540 to 600, which is
    // 09:00 to 10:00. The overnight event keeps its end of 60, smaller than its start of 1380, and
    // is not moved to 1500. Seconds are dropped: 07:15:30 is 7 * 60 + 15 = 435.
    const Expected expected[] = {{"Untitled", false, 540, 600}, {"Bad", false, 540, 600},
                                 {"No colon", false, 540, 600}, {"Overnight", false, 1380, 60},
                                 {"Seconds", false, 435, 525},  {"Trip", true, 0, 0},
                                 {"Open", true, 0, 0}};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(events[i].title, expected[i].title);
        EXPECT_EQ(events[i].all_day, expected[i].all_day);
        EXPECT_EQ(events[i].start_date, DAY);
        // The zeros in the all-day rows of the table are only fillers and are not compared.
        if (!expected[i].all_day) {
            EXPECT_EQ(events[i].start_minutes, expected[i].start);
            EXPECT_EQ(events[i].end_minutes, expected[i].end);
        }
    }
    EXPECT_EQ(events[5].end_date, add_days(DAY, 2));
    EXPECT_EQ(events[5].source_url, "cal-b");
    EXPECT_EQ(events[6].end_date, DAY);
    EXPECT_FALSE(events[0].source_url.has_value());
}

// A day that runs past midnight: rows from the first hour through midnight to the last hour
// of the next date, with the next date's early events at the bottom.
TEST(PastMidnight, RowsAndEventsFollowTheNight) {
    TempHome home;
    const Date monday{2026, 3, 2};
    const Date tuesday{2026, 3, 3};
    const RenderedPlanner planner(
        settings_2026(16, 2),
        day_map_of({timed_record("Late show", monday, "23:00", "01:00", "cal-a", tuesday),
                    timed_record("Night call", tuesday, "00:30", "01:30"),
                    timed_record("Morning", monday, "10:00", "11:00"),
                    timed_record("Dinner", tuesday, "19:00", "20:00")}));
    EXPECT_EQ(hour_labels(planner, monday),
              (std::vector<std::string>{"4 PM", "5 PM", "6 PM", "7 PM", "8 PM", "9 PM", "10 PM",
                                        "11 PM", "12 AM", "1 AM", "2 AM"}));
    // Two boxes, because the page takes Tuesday's 00:30 call as part of Monday's night, while the
    // 10:00 event lies before the first row and is not drawn.
    const auto monday_boxes = planner.daily(monday, DrawOp::Kind::round_rect);
    ASSERT_EQ(monday_boxes.size(), 2u);
    // 23:00 is 7 rows after 16:00, and 00:30 counts as 24:30, so 8.5 rows. A box starts 1 point
    // below its time and is 1 point shorter than its duration: two hours make 2 * 24 - 1 = 47.
    EXPECT_NEAR(monday_boxes[0].y1 + monday_boxes[0].y2, T - 7 * 24 - 1, 1e-6);
    EXPECT_EQ(monday_boxes[0].y2, 47);  // 23:00 to 01:00, two hours
    EXPECT_NEAR(monday_boxes[1].y1 + monday_boxes[1].y2, T - 8.5 * 24 - 1, 1e-6);
    EXPECT_EQ(monday_boxes[1].y2, 23);
    // The two overlap from 00:30 to 01:00 and share the width.
    EXPECT_NEAR(monday_boxes[1].x1, X0 + FULL / 2 + 2, 1e-6);

    const auto tuesday_boxes = planner.daily(tuesday, DrawOp::Kind::round_rect);
    ASSERT_EQ(tuesday_boxes.size(), 1u);  // dinner only: the night belongs to Monday
    EXPECT_NEAR(tuesday_boxes[0].y1 + tuesday_boxes[0].y2, T - 3 * 24 - 1, 1e-6);
}

TEST(PastMidnight, EveryPairOfHoursShowsEachHourOnce) {
    TempHome home;
    const Date day{2026, 6, 10};
    EventList records;
    // The neighbouring dates are filled as well, so an event taken from the wrong date or drawn
    // twice would change the number of boxes. Half-hour events leave a gap before the next hour,
    // so each row should hold exactly one box.
    for (const Date& date : {add_days(day, -1), day, add_days(day, 1), add_days(day, 2)}) {
        for (int hour = 0; hour < 24; ++hour) {
            // Six characters hold "HH:MM" and the terminating null.
            char start[6], end[6];
            std::snprintf(start, sizeof start, "%02d:00", hour);
            std::snprintf(end, sizeof end, "%02d:30", hour);
            records.push_back(timed_record("h" + std::to_string(hour), date, start, end));
        }
    }
    // Built once and used by all 576 combinations of hours, since the records do not depend on
    // them.
    const DayMap map = day_map_of(records);
    for (int start_hour = 0; start_hour < 24; ++start_hour) {
        for (int end_hour = 0; end_hour < 24; ++end_hour) {
            SCOPED_TRACE(std::to_string(start_hour) + " to " + std::to_string(end_hour));
            const RenderedPlanner planner(settings_2026(start_hour, end_hour), map);
            // Equal hours give a single row, while an end one hour before the start gives the full
            // circle: 7 to 6 is (6 - 7 + 24) % 24 + 1 = 24 rows.
            const int rows = (end_hour - start_hour + 24) % 24 + 1;
            const auto boxes = planner.daily(day, DrawOp::Kind::round_rect);
            const auto labels = hour_labels(planner, day);
            ASSERT_EQ(boxes.size(), static_cast<size_t>(rows));
            ASSERT_EQ(labels.size(), static_cast<size_t>(rows));
            for (int row = 0; row < rows; ++row) {
                EXPECT_NEAR(boxes[static_cast<size_t>(row)].y1 + boxes[static_cast<size_t>(row)].y2,
                            T - 24 * row - 1, 1e-6);
                EXPECT_EQ(labels[static_cast<size_t>(row)],
                          planner.generator._format_hour_label((start_hour + row) % 24));
            }
            // Every event within the shown hours has its box, so no marker for further events may
            // appear.
            EXPECT_TRUE(texts_with_prefix(planner.daily(day, DrawOp::Kind::text), "+").empty());
        }
    }
}

TEST(PastMidnight, LongEventsAndTheYearEnd) {
    TempHome home;
    const Date monday{2026, 3, 2};
    // Lies outside the planner's year, yet its first hours belong to the night of 31 December
    // 2026, which has a page.
    const Date new_year{2027, 1, 1};
    const RenderedPlanner planner(
        settings_2026(16, 2),
        day_map_of(
            {timed_record("Conference", monday, "20:00", "10:00", "cal-a", add_days(monday, 2)),
             timed_record("Countdown", new_year, "00:00", "00:30"),
             timed_record("New year's morning", Date{2026, 1, 1}, "01:00", "02:00")}));
    struct Expected {
        Date page;
        double top, height;
    };
    // 20:00 to the clip at 03:15; then the whole next page; nothing on the third day, whose
    // part before 10:00 lies on the second page.
    const Expected expected[] = {{monday, T - 4 * 24 - 1, 7.25 * 24 - 1},
                                 {add_days(monday, 1), T - 1, 11.25 * 24 - 1},
                                 {Date{2026, 12, 31}, T - 8 * 24 - 1, 11}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(format_date_for_page_name(e.page));
        const auto boxes = planner.daily(e.page, DrawOp::Kind::round_rect);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NEAR(boxes[0].y1 + boxes[0].y2, e.top, 1e-6);
        EXPECT_NEAR(boxes[0].y2, e.height, 1e-6);
    }
    EXPECT_TRUE(planner.daily(add_days(monday, 2), DrawOp::Kind::round_rect).empty());
    // The night before 1 January belongs to the previous year's planner.
    EXPECT_TRUE(planner.daily(Date{2026, 1, 1}, DrawOp::Kind::round_rect).empty());
}

// One generator drawing several planners: a later run given an empty or no day map shows no
// event of an earlier run, on any page, also when the day runs past midnight.
TEST(GeneratorRuns, AnEmptyDayMapShowsNoEventOfAnEarlierRun) {
    TempHome home;
    const Date monday{2026, 3, 2};
    // The records suit both sets of hours used below: the morning event falls within 6 to 17, the
    // two late ones within 16 to 2, and the holiday fills the all-day band in either case.
    const DayMap busy = day_map_of(
        {timed_record("Late show", monday, "23:00", "01:00", "cal-a", add_days(monday, 1)),
         timed_record("Morning", monday, "10:00", "11:00"),
         timed_record("Evening", monday, "18:00", "19:00"), all_day_record("Holiday", monday)});
    const DayMap empty;
    for (const auto& [start_hour, end_hour] : {std::pair{6, 17}, std::pair{16, 2}}) {
        SCOPED_TRACE(std::to_string(start_hour) + " to " + std::to_string(end_hour));
        EnhancedPlannerGenerator generator(settings_2026(start_hour, end_hour));
        RecordingCanvas first;
        generator.render(first, &busy);
        // Without boxes in the first run, finding none in the later runs would prove nothing.
        ASSERT_FALSE(first.of_kind(DrawOp::Kind::round_rect).empty());

        // The cast gives both list elements the type const DayMap*; a bare nullptr would keep the
        // compiler from deducing one type for the list.
        for (const DayMap* later : {&empty, static_cast<const DayMap*>(nullptr)}) {
            // A fresh canvas for each run, so whatever is found on it was drawn by that run.
            RecordingCanvas canvas;
            generator.render(canvas, later);
            EXPECT_TRUE(canvas.of_kind(DrawOp::Kind::round_rect).empty());
            // The band label and the markers are texts, so checking boxes alone would miss these
            // traces of the earlier events.
            for (const DrawOp& text : canvas.of_kind(DrawOp::Kind::text)) {
                EXPECT_NE(text.text, "All Day");
                EXPECT_FALSE(text.text.starts_with("+")) << text.text;
            }
        }
    }
}

}  // namespace
}  // namespace orvela::testing
