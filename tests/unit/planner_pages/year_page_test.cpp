// The year overview: mini-month places, grids, letters, day numbers and links.
#include <algorithm>
#include <set>

#include "core/utils/fonts.h"
#include "planner_page_fixture.h"

namespace orvela::testing {
namespace {

const double W = REMARKABLE_WIDTH;
const double H = REMARKABLE_HEIGHT;
const double MINI_W = (W - 50) / 3;
const double MINI_H = (H - 125) / 4;

double mini_x(int month) {
    return 15 + ((month - 1) % 3) * (MINI_W + 10);
}
double mini_y(int month) {
    return H - 65 - ((month - 1) / 3 + 1) * (MINI_H + 10);
}

class YearPageTest : public PlannerPageTest {};

TEST_F(YearPageTest, MiniMonthsStandInFourRowsOfThreeWithLinkedNames) {
    RenderedPlanner planner(settings_2026(false), {});
    EXPECT_NEAR(mini_y(12), 20, 1e-9);              // lowest row ends 20 above the edge
    EXPECT_NEAR(mini_y(1) + MINI_H, H - 75, 1e-9);  // top row below the year title
    EXPECT_NEAR(mini_x(3), 175.12, 0.01);

    const auto texts = planner.texts("page1");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().text, "2026");  // the header title
    EXPECT_NEAR(texts.front().x1, W - 18 - string_width("2026", FONT_BOLD(), 12), 1e-9);

    const auto links = planner.links("page1");
    for (int month = 1; month <= 12; ++month) {
        const std::string name(format_month_name(month));
        SCOPED_TRACE(name);
        const auto text = std::find_if(texts.begin(), texts.end(),
                                       [&](const DrawOp& op) { return op.text == name; });
        ASSERT_NE(text, texts.end());
        EXPECT_NEAR(text->x1, mini_x(month) + 2, EPS);
        EXPECT_NEAR(text->y1, mini_y(month) + MINI_H - 9, EPS);
        EXPECT_EQ(text->font, FONT_BOLD());
        EXPECT_EQ(text->font_size, 7);
        EXPECT_EQ(text->fill_color, colors::BLACK);

        const auto link = std::find_if(links.begin(), links.end(), [&](const DrawOp& op) {
            return op.text == "month" + std::to_string(month);
        });
        ASSERT_NE(link, links.end());
        EXPECT_NEAR(link->x1, mini_x(month) + 2, EPS);
        EXPECT_NEAR(link->y1, mini_y(month) + MINI_H - 11, EPS);
        EXPECT_NEAR(link->x2, mini_x(month) + 2 + string_width(name, FONT_BOLD(), 7), EPS);
        EXPECT_NEAR(link->y2, mini_y(month) + MINI_H, EPS);
    }
}

TEST_F(YearPageTest, OneLinkPerMonthNameAndPerDayOfTheYear) {
    for (bool sunday : {false, true}) {
        SCOPED_TRACE(sunday ? "Sunday-start" : "Monday-start");
        RenderedPlanner planner(settings_2026(sunday), {});
        std::set<std::string> days;
        int months = 0;
        for (const DrawOp& link : planner.links("page1")) {
            if (link.text.rfind("month", 0) == 0) {
                ++months;
            } else {
                days.insert(link.text);
            }
        }
        EXPECT_EQ(months, 12);
        ASSERT_EQ(days.size(), 365u);
        // 2026 daily pages are named page66 to page430 in both week modes.
        for (int d = 66; d <= 430; ++d)
            EXPECT_TRUE(days.count("page" + std::to_string(d))) << d;
    }
}

struct MiniGridCase {
    const char* name;
    bool sunday;
    int month;
    int rows;
    std::string letters;
    int first_day_column;
};

void PrintTo(const MiniGridCase& c, std::ostream* os) {
    *os << c.name;
}

class MiniMonthGridTest : public PlannerPageTest,
                          public ::testing::WithParamInterface<MiniGridCase> {};

TEST_P(MiniMonthGridTest, GridLettersDaysAndLinksFollowTheWeekStart) {
    const MiniGridCase& c = GetParam();
    RenderedPlanner planner(settings_2026(c.sunday), {});
    const double x = mini_x(c.month), y = mini_y(c.month);
    const double cell_w = MINI_W / 7;
    const double cell_h = (MINI_H - 20) / (c.rows + 1);
    const double grid_top = y + MINI_H - 20;

    // Grid: rows + 1 horizontal lines, 8 vertical ones, one empty row's space below.
    std::vector<double> horizontal;
    std::vector<double> vertical;
    for (const DrawOp& line : planner.ops("page1", DrawOp::Kind::line)) {
        if (line.x1 < x - EPS || line.x1 > x + MINI_W + EPS || line.y1 < y || line.y1 > y + MINI_H)
            continue;
        EXPECT_EQ(line.stroke_color, colors::MINI_GRID);
        EXPECT_EQ(line.line_width, 0.25);
        if (line.y1 == line.y2) {
            EXPECT_NEAR(line.x2, x + MINI_W, EPS);
            horizontal.push_back(line.y1);
        } else {
            EXPECT_NEAR(line.y1, grid_top, EPS);
            EXPECT_NEAR(line.y2, grid_top - c.rows * cell_h, EPS);
            vertical.push_back(line.x1);
        }
    }
    ASSERT_EQ(horizontal.size(), static_cast<size_t>(c.rows + 1));
    ASSERT_EQ(vertical.size(), 8u);
    for (int i = 0; i <= c.rows; ++i)
        EXPECT_NEAR(horizontal[i], grid_top - i * cell_h, EPS);
    for (int i = 0; i <= 7; ++i)
        EXPECT_NEAR(vertical[i], x + i * cell_w, EPS);
    EXPECT_NEAR(grid_top - c.rows * cell_h, y + cell_h, EPS);

    // Weekday letters start 1 pt left of each column's middle, not centred by width.
    std::string letters;
    for (const DrawOp& t :
         planner.texts_in("page1", x, y + MINI_H - 18, x + MINI_W, y + MINI_H - 18)) {
        EXPECT_NEAR(t.x1, x + letters.size() * cell_w + cell_w / 2 - 1, EPS);
        EXPECT_EQ(t.font, FONT_REGULAR());
        EXPECT_EQ(t.font_size, 5);
        letters += t.text;
    }
    EXPECT_EQ(letters, c.letters);

    // Day 1 in its column of the top row, the last day in the bottom row; both centred
    // by their measured width and linked to their daily pages.
    const int last = days_in_month(2026, c.month);
    const MonthGrid grid = get_month_calendar(2026, c.month, c.sunday);
    const int last_column = static_cast<int>(
        std::find(grid.back().begin(), grid.back().end(), last) - grid.back().begin());
    struct Cell {
        int day, row, column;
    };
    const auto links = planner.links("page1");
    for (const Cell& cell : {Cell{1, 0, c.first_day_column}, Cell{last, c.rows - 1, last_column}}) {
        SCOPED_TRACE(cell.day);
        const double left = x + cell.column * cell_w;
        const double bottom = grid_top - (cell.row + 1) * cell_h;
        const std::string number = std::to_string(cell.day);
        const auto in_cell =
            planner.texts_in("page1", left, bottom, left + cell_w, bottom + cell_h);
        ASSERT_EQ(in_cell.size(), 1u);
        EXPECT_EQ(in_cell[0].text, number);
        EXPECT_NEAR(in_cell[0].x1, left + (cell_w - string_width(number, FONT_REGULAR(), 5)) / 2,
                    EPS);
        EXPECT_NEAR(in_cell[0].y1, bottom + cell_h / 2 - 1.5, EPS);
        EXPECT_EQ(in_cell[0].font, FONT_REGULAR());

        const std::string target =
            "page" +
            std::to_string(66 + days_between(Date{2026, 1, 1}, Date{2026, c.month, cell.day}));
        const auto link = std::find_if(links.begin(), links.end(),
                                       [&](const DrawOp& op) { return op.text == target; });
        ASSERT_NE(link, links.end());
        EXPECT_NEAR(link->x1, left, EPS);
        EXPECT_NEAR(link->y1, bottom, EPS);
        EXPECT_NEAR(link->x2, left + cell_w, EPS);
        EXPECT_NEAR(link->y2, bottom + cell_h, EPS);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Months, MiniMonthGridTest,
    ::testing::Values(MiniGridCase{"Feb2026SundayStart", true, 2, 4, "SMTWTFS", 0},
                      MiniGridCase{"Feb2026MondayStart", false, 2, 5, "MTWTFSS", 6},
                      MiniGridCase{"Aug2026SundayStart", true, 8, 6, "SMTWTFS", 6},
                      MiniGridCase{"Dec2026MondayStart", false, 12, 5, "MTWTFSS", 1}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace orvela::testing
