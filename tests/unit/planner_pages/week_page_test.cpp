// The week pages: titles, row lines and labels, label links, event boxes and markers.
#include <algorithm>

#include "core/utils/fonts.h"
#include "planner_page_fixture.h"

namespace orvela::testing {
namespace {

const double W = REMARKABLE_WIDTH;
const double H = REMARKABLE_HEIGHT;
// 72 points above the first row and 18 below the last make the 90, so row_bottom(6) is H - 72 - (H
// - 90) = 18.
const double ROW_H = (H - 90) / 7;
const double AREA_LEFT = 60;
const double AREA_W = W - 70;
// The three columns share only 85% of the area; the strip left over at the right is where the
// overflow marker ends.
const double COLUMN_W = AREA_W * 0.85 / 3;

// Rows are counted from the top while y grows upwards, so a higher index gives a lower edge.
double row_top(int i) {
    return H - 72 - i * ROW_H;
}
double row_bottom(int i) {
    return row_top(i) - ROW_H;
}

class WeekPageTest : public PlannerPageTest {};

struct TitleCase {
    const char* name;
    bool sunday;
    Date start;
    std::string destination;
    std::string title;
    std::string month_target;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

class WeekTitleTest : public PlannerPageTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(WeekTitleTest, TitleAndCirclesOfTheWeek) {
    const TitleCase& c = GetParam();
    RenderedPlanner planner(settings_2026(c.sunday), {});
    // The bookmark name found from the week's first day is checked first, because the queries
    // below look the page up by it.
    EXPECT_EQ(planner.generator.week_destination(c.start), c.destination);
    const auto texts = planner.texts(c.destination);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, c.title);
    // The title is right-aligned to 18 from the page edge, so its left end moves with its width,
    // and both circles are placed from that end.
    const double title_left = W - 18 - string_width(c.title, FONT_BOLD(), 12);
    EXPECT_NEAR(texts[0].x1, title_left, EPS);

    // "Y" at 34 to the year page, "M" at 16 to the month of the week's first day.
    const auto links = planner.links(c.destination);
    ASSERT_GE(links.size(), 2u);
    EXPECT_EQ(links[0].text, "page1");
    // A link begins 6 left of its circle's position, so 34 + 6 = 40 before the title for "Y" and
    // 16 + 6 = 22 for "M".
    EXPECT_NEAR(links[0].x1, title_left - 34 - 6, EPS);
    EXPECT_EQ(links[1].text, c.month_target);
    EXPECT_NEAR(links[1].x1, title_left - 16 - 6, EPS);
}

// Weeks are counted in steps of seven days from the one holding 1 January: 2 March is 63 days
// after 29 December, hence week 1 + 9 = 10. The month link uses only the month number of the first
// day, so a week starting in December 2025 goes to month12.
INSTANTIATE_TEST_SUITE_P(
    Forms, WeekTitleTest,
    ::testing::Values(
        TitleCase{"SameMonth", false, {2026, 3, 2}, "week10", "Mar 2 - 8, 2026", "month3"},
        TitleCase{"TwoMonths", false, {2026, 3, 30}, "week14", "Mar 30 - Apr 5, 2026", "month3"},
        TitleCase{"TwoYearsSundayStart",
                  true,
                  {2025, 12, 28},
                  "week1",
                  "Dec 28, 2025 - Jan 3, 2026",
                  "month12"},
        TitleCase{"TwoYearsMondayStart",
                  false,
                  {2025, 12, 29},
                  "week1",
                  "Dec 29, 2025 - Jan 4, 2026",
                  "month12"},
        TitleCase{"LastSundayWeek",
                  true,
                  {2026, 12, 27},
                  "week53",
                  "Dec 27, 2026 - Jan 2, 2027",
                  "month12"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(WeekPageTest, RowsLinesAndLabelsInBothWeekModes) {
    struct Mode {
        bool sunday;
        Date start;
        std::vector<std::string> labels;
    };
    for (const Mode& mode :
         {Mode{true, {2026, 3, 1}, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
          Mode{false, {2026, 3, 2}, {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}}}) {
        SCOPED_TRACE(mode.sunday ? "Sunday-start" : "Monday-start");
        RenderedPlanner planner(settings_2026(mode.sunday), {});
        const std::string page = planner.generator.week_destination(mode.start);

        const auto lines = planner.ops(page, DrawOp::Kind::line);
        ASSERT_EQ(lines.size(), 7u);  // one below each row, none above the first
        for (int i = 0; i < 7; ++i) {
            EXPECT_NEAR(lines[i].y1, row_bottom(i), EPS);
            EXPECT_NEAR(lines[i].y2, row_bottom(i), EPS);
            EXPECT_NEAR(lines[i].x1, 10, EPS);
            EXPECT_NEAR(lines[i].x2, W - 10, EPS);
            EXPECT_EQ(lines[i].stroke_color, colors::BLACK);
            EXPECT_EQ(lines[i].line_width, 0.5);
        }
        EXPECT_NEAR(row_bottom(6), 18, 1e-9);

        const auto links = planner.links(page);
        ASSERT_EQ(links.size(), 9u);  // Y, M and the seven label areas
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            const Date day = add_days(mode.start, i);
            // Left and right bounds are both 15, so a label must start at exactly that x. The
            // weekday, drawn first, is the upper of the two.
            const auto labels = planner.texts_in(page, 15, row_top(i) - 24, 15, row_top(i) - 12);
            ASSERT_EQ(labels.size(), 2u);
            EXPECT_EQ(labels[0].text, mode.labels[i]);
            EXPECT_NEAR(labels[0].y1, row_top(i) - 12, EPS);
            EXPECT_EQ(labels[1].text, "Mar " + std::to_string(day.day));
            EXPECT_NEAR(labels[1].y1, row_top(i) - 24, EPS);
            const bool weekend = mode.labels[i] == "Sat" || mode.labels[i] == "Sun";
            for (const DrawOp& label : labels) {
                EXPECT_EQ(label.fill_color, weekend ? colors::WEEKEND : colors::BLACK);
                EXPECT_EQ(label.font, FONT_BOLD());
                EXPECT_EQ(label.font_size, 10);
            }
            // The first two links are "Y" and "M", so row i has index i + 2.
            const DrawOp& link = links[2 + i];
            // 1 January is page66; 1 March is 59 days later and gives page125.
            EXPECT_EQ(link.text, "page" + std::to_string(66 + days_between(Date{2026, 1, 1}, day)));
            EXPECT_NEAR(link.x1, 10, EPS);
            EXPECT_NEAR(link.y1, row_bottom(i), EPS);
            EXPECT_NEAR(link.x2, 60, EPS);
            EXPECT_NEAR(link.y2, row_top(i), EPS);
        }
    }
}

TEST_F(WeekPageTest, DaysOfOtherYearsHaveLabelsButNoLinksOrEvents) {
    // One day before the planner year, one in it and one after it, each with two events, so that a
    // box drawn for the outer days would upset the counts below.
    const DayMap day_map = {{"2025-12-30", numbered_events(2)},
                            {"2026-01-01", numbered_events(2)},
                            {"2027-01-02", numbered_events(2)}};
    RenderedPlanner planner(settings_2026(true), day_map);

    // The first page: 28 to 31 December 2025, then 1 to 3 January 2026.
    EXPECT_EQ(planner.page("week1"), 13);
    const auto first_links = planner.links("week1");
    std::vector<std::string> targets;
    for (const DrawOp& link : first_links)
        targets.push_back(link.text);
    // The four December days add no link, leaving the two circles and page66 to page68 for 1 to 3
    // January.
    EXPECT_EQ(targets,
              (std::vector<std::string>{"page1", "month12", "page66", "page67", "page68"}));
    EXPECT_NEAR(first_links[2].y2, row_top(4), EPS);  // Thursday, 1 January
    const auto boxes = planner.ops("week1", DrawOp::Kind::round_rect);
    // Two boxes, both in row 4, are those of 1 January; the events of 30 December would have
    // appeared in row 2.
    ASSERT_EQ(boxes.size(), 2u);
    for (const DrawOp& box : boxes) {
        EXPECT_GT(box.y1, row_bottom(4));
        EXPECT_LT(box.y1, row_top(4));
    }
    const auto december =
        planner.texts_in("week1", 15, row_top(2) - 24, 15, row_top(2) - 12);  // Tuesday
    ASSERT_EQ(december.size(), 2u);
    EXPECT_EQ(december[1].text, "Dec 30");

    // The last page: 27 December 2026 to 2 January 2027.
    std::vector<std::string> last_targets;
    for (const DrawOp& link : planner.links("week53"))
        last_targets.push_back(link.text);
    // 31 December is 364 days after 1 January, so its page is 66 + 364 = 430; 2 January 2027 adds
    // none.
    EXPECT_EQ(last_targets, (std::vector<std::string>{"page1", "month12", "page426", "page427",
                                                      "page428", "page429", "page430"}));
    EXPECT_TRUE(planner.ops("week53", DrawOp::Kind::round_rect).empty());
}

// places lists the boxes in event order, and an empty marker means that the page must show none at
// all.
struct RowCase {
    const char* name;
    int events;
    std::vector<std::pair<int, int>> places;  // column, place of each box drawn
    std::string marker;
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class WeekRowTest : public PlannerPageTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(WeekRowTest, BoxesFillColumnsTopToBottom) {
    const RowCase& c = GetParam();
    // Wednesday 4 March 2026, row 2 of its Monday-start week.
    RenderedPlanner planner(settings_2026(false), {{"2026-03-04", numbered_events(c.events)}});
    const std::string page = planner.generator.week_destination({2026, 3, 2});
    const auto boxes = planner.ops(page, DrawOp::Kind::round_rect);
    ASSERT_EQ(boxes.size(), c.places.size());
    const double bottom = row_bottom(2);
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [column, place] = c.places[i];
        const double left = AREA_LEFT + column * COLUMN_W + 2;
        // The first box starts 5 below the row top, and boxes 14 high follow at steps of 16, so
        // the bottoms lie 19, 35 and 51 below the row top.
        const double box_bottom = bottom + ROW_H - 5 - place * 16 - 14;
        EXPECT_NEAR(boxes[i].x1, left, EPS);
        EXPECT_NEAR(boxes[i].y1, box_bottom, EPS);
        EXPECT_NEAR(boxes[i].x2, COLUMN_W - 4, EPS);
        EXPECT_EQ(boxes[i].y2, 14);
        EXPECT_EQ(boxes[i].radius, 2);
        EXPECT_TRUE(boxes[i].fill);
        EXPECT_FALSE(boxes[i].stroke);
        // Checks the expected place itself: the lowest box of a column must keep 2 points clear of
        // the row's line.
        EXPECT_GE(box_bottom, bottom + 2);
        // The right bound reaches 4 past the box, but text in the next column starts 3 further on,
        // so only this box's lines are found.
        const auto lines =
            planner.texts_in(page, left, box_bottom, left + COLUMN_W, box_bottom + 14);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NEAR(lines[0].x1, left + 3, EPS);
        EXPECT_EQ(lines[0].text, "9am");
        EXPECT_NEAR(lines[0].y1, box_bottom + 8.5, EPS);
        EXPECT_EQ(lines[1].text, "Event " + std::to_string(i + 1));
        EXPECT_NEAR(lines[1].y1, box_bottom + 2.5, EPS);
    }

    std::vector<DrawOp> markers;
    // Searches the whole page, so a marker in another day's row would be caught too.
    for (const DrawOp& t : planner.texts(page)) {
        if (t.text[0] == '+')
            markers.push_back(t);
    }
    if (c.marker.empty()) {
        EXPECT_TRUE(markers.empty());
        return;
    }
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].text, c.marker);
    // x1 is the left end, so the marker's right end is 5 inside the area, at W - 15.
    EXPECT_NEAR(markers[0].x1, AREA_LEFT + AREA_W - string_width(c.marker, FONT_BOLD(), 6) - 5,
                EPS);
    EXPECT_NEAR(markers[0].y1, bottom + 5, EPS);
    EXPECT_EQ(markers[0].font_size, 6);
    EXPECT_EQ(markers[0].fill_color, colors::BLACK);
}

// Three columns of three hold nine boxes, so the tenth event becomes "+1"; the fourth event opens
// the second column.
INSTANTIATE_TEST_SUITE_P(
    Counts, WeekRowTest,
    ::testing::Values(RowCase{"Empty", 0, {}, ""},
                      RowCase{"Four", 4, {{0, 0}, {0, 1}, {0, 2}, {1, 0}}, ""},
                      RowCase{
                          "Ten",
                          10,
                          {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}},
                          "+1"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(WeekPageTest, LongAndCjkTitlesAreShortenedToTheBox) {
    const std::vector<std::string> titles = {"Quarterly planning: roadmap, budget and hiring",
                                             "プロジェクト定例会議の準備と確認",
                                             "Call with Taipei office 台北辦公室"};
    EventList events;
    for (const std::string& title : titles)
        events.push_back(all_day_event(title));
    RenderedPlanner planner(settings_2026(false), {{"2026-03-04", events}});
    const std::string page = planner.generator.week_destination({2026, 3, 2});
    // The box is 4 narrower than its column and the text keeps 3 from either side of it.
    const double available = COLUMN_W - 4 - 6;
    const auto boxes = planner.ops(page, DrawOp::Kind::round_rect);
    ASSERT_EQ(boxes.size(), 3u);
    for (size_t i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(titles[i]);
        const auto lines = planner.texts_in(page, boxes[i].x1, boxes[i].y1,
                                            boxes[i].x1 + boxes[i].x2, boxes[i].y1 + 14);
        ASSERT_EQ(lines.size(), 1u);
        // All-day events have no time line, so the single title sits at 5.5, midway between the
        // two-line heights 8.5 and 2.5.
        EXPECT_NEAR(lines[0].y1, boxes[i].y1 + 5.5, EPS);
        expect_longest_fitting_prefix(lines[0].text, titles[i], available);
    }
}

}  // namespace
}  // namespace orvela::testing
