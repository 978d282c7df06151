// The month pages: grid, headers, day numbers, event boxes, overflow markers and cell links.
#include <algorithm>

#include "core/utils/fonts.h"
#include "planner_page_fixture.h"

namespace orvela::testing {
namespace {

const double W = REMARKABLE_WIDTH;
const double H = REMARKABLE_HEIGHT;

// Sizes as the month page's rules state them, to 0.01 pt; positions built from them are
// good to 0.02 pt.
constexpr double TOLERANCE = 0.02;
// Rounded sizes drift when multiplied: 10 + 7 * 34.31 is 250.17 where the right edge is 250.18,
// which the tolerance absorbs.
constexpr double CELL_W = 34.31;
constexpr double GRID_RIGHT = 250.18;
constexpr double GRID_TOP = 380.55;
constexpr double WEEKDAY_BASELINE = 390.55;
// The height of 362.55 between 18 and the grid top is shared by the rows, for example 362.55 / 5 =
// 72.51. Any count other than 4 or 5 gets the six-row height.
double cell_height(int rows) {
    return rows == 4 ? 90.64 : rows == 5 ? 72.51 : 60.42;
}

struct CellBox {
    double left, bottom, width, height;
    double top() const { return bottom + height; }
};

// The cell of a day on its month page.
CellBox cell_of(const Date& date, bool sunday) {
    // Finds the day by searching the calendar grid for its number and turns row and column into
    // page coordinates. Row 0 is the top week while y grows upwards, so the bottom edge counts the
    // rows below it: 10 February 2026 with Sunday-start weeks is row 1 of 4, column 2, giving left
    // 10 + 2 * 34.31 = 78.62 and bottom 18 + 2 * 90.64 = 199.28.
    const MonthGrid grid = get_month_calendar(date.year, date.month, sunday);
    const int rows = static_cast<int>(grid.size());
    const double height = cell_height(rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 7; ++column) {
            if (grid[row][column] == date.day) {
                return {10 + column * CELL_W, 18 + (rows - row - 1) * height, CELL_W, height};
            }
        }
    }
    // The failure is recorded but does not stop the test, so the caller goes on with a cell of all
    // zeros.
    ADD_FAILURE() << "day not in its month grid";
    return {};
}

class MonthPageTest : public PlannerPageTest {};

// The number of box_bottoms also fixes the expected marker, as 7 minus that count, and the test
// always looks for a marker, so a case must list fewer than 7. The bottoms run from the top box
// down, in drawing order.
struct FebruaryCase {
    const char* name;
    bool sunday;
    std::vector<double> row_lines;    // heights of the horizontal grid lines, bottom up
    CellBox cell;                     // of 10 February
    std::vector<double> box_bottoms;  // of its 7 events, those that fit
};

void PrintTo(const FebruaryCase& c, std::ostream* os) {
    *os << c.name;
}

class FebruaryTest : public PlannerPageTest, public ::testing::WithParamInterface<FebruaryCase> {};

TEST_P(FebruaryTest, RowsCellHeightsAndBoxesPerCellFollowTheWeekStart) {
    const FebruaryCase& c = GetParam();
    RenderedPlanner planner(settings_2026(c.sunday), {{"2026-02-10", numbered_events(7)}});

    // Grid lines over the whole grid: rows + 1 horizontal, 8 vertical, grey 0.5.
    std::vector<double> horizontal;
    int vertical = 0;
    // Sorts the lines by direction: equal y ends mean horizontal, and everything else must span
    // the grid's full height. The horizontals keep their drawing order, which is compared index by
    // index with row_lines below.
    for (const DrawOp& line : planner.ops("month2", DrawOp::Kind::line)) {
        EXPECT_EQ(line.stroke_color, colors::GREY);
        EXPECT_EQ(line.line_width, 0.5);
        if (line.y1 == line.y2) {
            horizontal.push_back(line.y1);
            EXPECT_NEAR(line.x1, 10, TOLERANCE);
            EXPECT_NEAR(line.x2, GRID_RIGHT, TOLERANCE);
        } else {
            EXPECT_NEAR(line.y1, 18, TOLERANCE);
            EXPECT_NEAR(line.y2, GRID_TOP, TOLERANCE);
            ++vertical;
        }
    }
    ASSERT_EQ(horizontal.size(), c.row_lines.size());
    for (size_t i = 0; i < horizontal.size(); ++i)
        EXPECT_NEAR(horizontal[i], c.row_lines[i], TOLERANCE) << i;
    EXPECT_EQ(vertical, 8);

    const CellBox& cell = c.cell;
    // Only boxes lying wholly inside the cell are picked, so one that spilled over its edge would
    // be missing from the count.
    const auto boxes =
        planner.boxes_in("month2", cell.left, cell.bottom, cell.left + cell.width, cell.top());
    ASSERT_EQ(boxes.size(), c.box_bottoms.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(boxes[i].x1, cell.left + 2, TOLERANCE);
        // The first box starts 33 below the cell top and each next one 16 lower: from a top of
        // 235.53 that is 202.53, 186.53 and 170.53. A fourth at 154.53 would fall below the cell
        // bottom of 163.02.
        EXPECT_NEAR(boxes[i].y1, c.box_bottoms[i], TOLERANCE);
        // For a rounded box x2 and y2 hold width and height: 34.31 less 2 on either side is 30.31.
        EXPECT_NEAR(boxes[i].x2, 30.31, TOLERANCE);
        EXPECT_EQ(boxes[i].y2, 15);
        EXPECT_EQ(boxes[i].radius, 2);
        EXPECT_TRUE(boxes[i].fill);
        EXPECT_FALSE(boxes[i].stroke);
        EXPECT_EQ(boxes[i].fill_color, *Color::from_hex(WORK_COLOR));
    }

    // The rest is counted by a marker ending 3 pt left of the cell's right edge.
    const std::string marker = "+" + std::to_string(7 - c.box_bottoms.size());
    const auto texts = planner.texts("month2");
    // Takes the first text starting with a plus sign; the event texts here start with their time
    // or "Event", so they cannot be mistaken for it.
    const auto found = std::find_if(texts.begin(), texts.end(),
                                    [&](const DrawOp& op) { return op.text[0] == '+'; });
    ASSERT_NE(found, texts.end());
    EXPECT_EQ(found->text, marker);
    EXPECT_NEAR(found->x1 + string_width(marker, FONT_BOLD(), 6), cell.left + cell.width - 3,
                TOLERANCE);
    EXPECT_NEAR(found->y1, cell.bottom + 2, TOLERANCE);
    EXPECT_EQ(found->font, FONT_BOLD());
    EXPECT_EQ(found->font_size, 6);
    EXPECT_EQ(found->fill_color, colors::BLACK);

    // The cell link covers the boxes too.
    const auto links = planner.links("month2");
    const auto link = std::find_if(links.begin(), links.end(),
                                   [](const DrawOp& op) { return op.text == "page106"; });
    ASSERT_NE(link, links.end());  // 10 February = 66 + 40
    EXPECT_NEAR(link->x1, cell.left, TOLERANCE);
    EXPECT_NEAR(link->y1, cell.bottom, TOLERANCE);
    // For a link x2 and y2 are the right and top edges, not a width and height as for boxes.
    EXPECT_NEAR(link->x2, cell.left + cell.width, TOLERANCE);
    EXPECT_NEAR(link->y2, cell.top(), TOLERANCE);
}

// February 2026 starts on a Sunday: 4 rows of 90.64 with Sunday-start weeks (10 February in
// row 1, column 2), 5 rows of 72.51 with Monday-start weeks (row 2, column 1).
INSTANTIATE_TEST_SUITE_P(Modes, FebruaryTest,
                         ::testing::Values(FebruaryCase{"SundayStartFourRows",
                                                        true,
                                                        {18, 108.64, 199.27, 289.91, 380.55},
                                                        {78.62, 199.27, 34.31, 90.64},
                                                        {256.91, 240.91, 224.91, 208.91}},
                                           FebruaryCase{"MondayStartFiveRows",
                                                        false,
                                                        {18, 90.51, 163.02, 235.53, 308.04, 380.55},
                                                        {44.31, 163.02, 34.31, 72.51},
                                                        {202.53, 186.53, 170.53}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(MonthPageTest, SixRowMonthHoldsTwoBoxesPerCell) {
    // March 2026 with Monday-start weeks has 6 rows.
    RenderedPlanner planner(settings_2026(false), {{"2026-03-18", numbered_events(3)}});
    // 18 March is in row 3 of 6, so the cell runs from 138.84 to 199.26. Boxes start at 166.26 and
    // 150.26; a third at 134.26 would leave the cell.
    const CellBox cell = cell_of({2026, 3, 18}, false);
    EXPECT_EQ(planner.boxes_in("month3", cell.left, cell.bottom, cell.left + cell.width, cell.top())
                  .size(),
              2u);
    // The strip of 3 points at the cell bottom lies below both boxes, so a text found there is the
    // marker, whose baseline is 2 above the bottom.
    EXPECT_FALSE(
        planner.texts_in("month3", cell.left, cell.bottom, cell.left + cell.width, cell.bottom + 3)
            .empty());
}

TEST_F(MonthPageTest, HeadersDayNumbersAndLinksInBothWeekModes) {
    for (bool sunday : {true, false}) {
        SCOPED_TRACE(sunday ? "Sunday-start" : "Monday-start");
        RenderedPlanner planner(settings_2026(sunday), {});
        const auto texts = planner.texts("month2");
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front().text, "February 2026");

        // Picks the header row by its baseline alone, across the full page width, and relies on
        // the names being drawn from left to right.
        const auto headers =
            planner.texts_in("month2", 0, WEEKDAY_BASELINE - 0.01, W, WEEKDAY_BASELINE + 0.01);
        ASSERT_EQ(headers.size(), 7u);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            const std::string expected(get_weekday_headers(sunday)[i]);
            EXPECT_EQ(headers[i].text, expected);
            EXPECT_NEAR(headers[i].x1,
                        10 + i * CELL_W + (CELL_W - string_width(expected, FONT_BOLD(), 10)) / 2,
                        TOLERANCE);
            const bool weekend = expected == "Sat" || expected == "Sun";
            EXPECT_EQ(headers[i].fill_color, weekend ? colors::WEEKEND : colors::BLACK);
        }

        // Every day number grey, 5 right of the cell's left edge and 14 below its top.
        for (int day = 1; day <= 28; ++day) {
            const CellBox cell = cell_of({2026, 2, day}, sunday);
            const auto in_cell = planner.texts_in("month2", cell.left, cell.bottom,
                                                  cell.left + cell.width, cell.top());
            // With no events, the number is the only text a cell may hold, so an overflow marker
            // or a stray label would fail here.
            ASSERT_EQ(in_cell.size(), 1u) << day;
            EXPECT_EQ(in_cell[0].text, std::to_string(day));
            EXPECT_NEAR(in_cell[0].x1, cell.left + 5, TOLERANCE);
            EXPECT_NEAR(in_cell[0].y1, cell.top() - 14, TOLERANCE);
            EXPECT_EQ(in_cell[0].fill_color, colors::WEEKEND);
            EXPECT_EQ(in_cell[0].font_size, 10);
        }

        // "Y" plus one link per day; blank cells have none.
        const auto links = planner.links("month2");
        // links[0] is the "Y" link, so day d sits at index d. 1 February is 31 days after page66,
        // hence page97, and the 28th is page124.
        ASSERT_EQ(links.size(), 29u);
        EXPECT_EQ(links[0].text, "page1");
        for (int day = 1; day <= 28; ++day) {
            EXPECT_EQ(links[day].text, "page" + std::to_string(96 + day));
        }
    }
}

// With a time and a title the baselines are 8.5 and 2.5 above the box bottom; a lone title sits
// between them at 5.5.
struct LineCase {
    const char* name;
    EventPtr event;
    bool clock24;
    std::vector<std::pair<std::string, double>> lines;  // text, baseline above box bottom
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class EventLinesTest : public PlannerPageTest, public ::testing::WithParamInterface<LineCase> {};

// Removes the key after building the event, so the title is absent and not merely empty; the page
// then shows "Event".
EventPtr untitled_event() {
    auto event = timed_event("x", "10:30");
    event->erase("title");
    return event;
}

// 22:00 on 9 February to 02:00 on 11 February: 10 February gets a segment from 08:00.
EventPtr overnight_event() {
    auto event = timed_event("Night", "22:00");
    event->set("start", DateTime{{2026, 2, 9}, 22, 0, 0, 3600});
    event->set("end", DateTime{{2026, 2, 11}, 2, 0, 0, 3600});
    return event;
}

TEST_P(EventLinesTest, TimeAndTitleLinesSitInTheBox) {
    const LineCase& c = GetParam();
    // A multi-day event is filed under its first day, 9 February, yet the cell checked is that of
    // the 10th, so its box there can come only from the split by day.
    const DayMap day_map = c.event->has("start") ? DayMap{{"2026-02-09", {c.event}}}
                                                 : DayMap{{"2026-02-10", {c.event}}};
    RenderedPlanner planner(settings_2026(false, c.clock24), day_map);
    const CellBox cell = cell_of({2026, 2, 10}, false);
    const auto boxes =
        planner.boxes_in("month2", cell.left, cell.bottom, cell.left + cell.width, cell.top());
    ASSERT_EQ(boxes.size(), 1u);
    const double box_bottom = boxes[0].y1;
    std::vector<std::pair<std::string, double>> lines;
    // The box ends 18 below the cell top and the day number's baseline is 14 below it, so the
    // number stays out of this search.
    for (const DrawOp& t : planner.texts_in("month2", cell.left, box_bottom, cell.left + cell.width,
                                            box_bottom + 15)) {
        EXPECT_NEAR(t.x1, cell.left + 4, TOLERANCE);
        EXPECT_EQ(t.fill_color, colors::WHITE);
        EXPECT_EQ(t.font, FONT_BOLD());
        EXPECT_EQ(t.font_size, 5);
        lines.emplace_back(t.text, t.y1 - box_bottom);
    }
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].first, c.lines[i].first);
        EXPECT_NEAR(lines[i].second, c.lines[i].second, TOLERANCE);
    }
}

// Full hours lose their minutes in the 12-hour form, 09:00 giving 9am, while 13:05 gives 1:05pm.
// An empty start time drops the time line altogether, so the title moves to the single-line
// height.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventLinesTest,
    ::testing::Values(
        LineCase{"AllDayOneLine", all_day_event("Holiday"), false, {{"Holiday", 5.5}}},
        LineCase{"WholeHour", timed_event("Gym", "09:00"), false, {{"9am", 8.5}, {"Gym", 2.5}}},
        LineCase{"Afternoon", timed_event("Gym", "13:05"), false, {{"1:05pm", 8.5}, {"Gym", 2.5}}},
        LineCase{
            "TwentyFourHour", timed_event("Gym", "13:05"), true, {{"13:05", 8.5}, {"Gym", 2.5}}},
        LineCase{"EmptyStartTime", timed_event("Gym", ""), false, {{"Gym", 5.5}}},
        LineCase{"NoTitle", untitled_event(), false, {{"10:30am", 8.5}, {"Event", 2.5}}},
        LineCase{"OvernightSegment", overnight_event(), false, {{"8am", 8.5}, {"Night", 2.5}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(MonthPageTest, EmptyListAndMissingKeyDrawNothing) {
    // 10 February has a key with an empty list, while the other days have no key.
    RenderedPlanner planner(settings_2026(false), {{"2026-02-10", {}}});
    EXPECT_TRUE(planner.ops("month2", DrawOp::Kind::round_rect).empty());
    for (const DrawOp& t : planner.texts("month2"))
        EXPECT_NE(t.text[0], '+') << t.text;
}

TEST_F(MonthPageTest, LongAndCjkTitlesAreShortenedToTheBox) {
    const std::vector<std::string> titles = {"Quarterly planning: roadmap, budget and hiring",
                                             "プロジェクト定例会議", "客戶拜訪 Client visit"};
    EventList events;
    for (const std::string& title : titles)
        events.push_back(all_day_event(title, "unknown"));
    RenderedPlanner planner(settings_2026(true), {{"2026-02-10", events}});
    const CellBox cell = cell_of({2026, 2, 10}, true);
    const double available = 24.31;
    const auto boxes =
        planner.boxes_in("month2", cell.left, cell.bottom, cell.left + cell.width, cell.top());
    // All three boxes fit because a Sunday-start February cell has room for four.
    ASSERT_EQ(boxes.size(), 3u);
    for (size_t i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(boxes[i].fill_color, colors::DEFAULT_EVENT);  // source without a colour
        const auto lines = planner.texts_in("month2", cell.left, boxes[i].y1,
                                            cell.left + cell.width, boxes[i].y1 + 15);
        ASSERT_EQ(lines.size(), 1u);
        expect_longest_fitting_prefix(lines[0].text, titles[i], available);
    }
}

}  // namespace
}  // namespace orvela::testing
