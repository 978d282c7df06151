// The year overview: twelve mini-months linked to the month and daily pages.
#include <algorithm>
#include <string>

#include "core/planner/enhanced_planner_generator.h"
#include "core/utils/fonts.h"

namespace orvela {

namespace {

constexpr double SIDE_MARGIN = 15;
constexpr double GAP = 10;

// The size of a mini-month on the default tablet's page.
constexpr double DEFAULT_MONTH_WIDTH = (REMARKABLE_WIDTH - 2 * SIDE_MARGIN - 2 * GAP) / 3;
constexpr double DEFAULT_MONTH_HEIGHT = (REMARKABLE_HEIGHT - 50 - TOP_PADDING - 3 * GAP - 15) / 4;

}  // namespace

void EnhancedPlannerGenerator::_generate_year_view(Canvas& canvas) {
    canvas.bookmark_page("page1");
    draw_page_header(canvas, std::to_string(_settings.year), {});

    // Four rows of three mini-months; the lowest row ends 20 above the page's lower edge.
    const double width = (_page_width - 2 * SIDE_MARGIN - 2 * GAP) / 3;
    const double height = (_page_height - 50 - TOP_PADDING - 3 * GAP - 15) / 4;
    for (int month = 1; month <= 12; ++month) {
        const int row = (month - 1) / 3;
        const int column = (month - 1) % 3;
        const double x = SIDE_MARGIN + column * (width + GAP);
        const double y = _page_height - 35 - TOP_PADDING - (row + 1) * (height + GAP);
        _draw_year_month_grid(canvas, month, x, y, width, height);
    }
    canvas.show_page();
}

void EnhancedPlannerGenerator::_draw_year_month_grid(Canvas& canvas, int month, double x, double y,
                                                     double width, double height) {
    const std::string& regular = FONT_REGULAR();
    const std::string& bold = FONT_BOLD();
    const MonthGrid grid = get_month_calendar(_settings.year, month, _settings.week_starts_sunday);
    const int rows = static_cast<int>(grid.size());
    // On a larger page the mini-months' text and header grow with them, as far as both sides
    // allow, so the numbers do not stand lost in wide cells (the default page keeps 1).
    const double scale =
        std::max(1.0, std::min(width / DEFAULT_MONTH_WIDTH, height / DEFAULT_MONTH_HEIGHT));
    const double name_size = 7 * scale;
    const double text_size = 5 * scale;
    const double cell_width = width / 7;
    // One row more than the grid holds, so the space of a row stays free below it.
    const double cell_height = (height - 20 * scale) / (rows + 1);
    const double grid_top = y + height - 20 * scale;
    const double grid_bottom = grid_top - rows * cell_height;

    // Month name, linked to its month page (2 below to 9 above the baseline).
    const std::string name(format_month_name(month));
    canvas.set_fill_color(colors::BLACK);
    canvas.set_font(bold, name_size);
    canvas.draw_string(x + 2, y + height - 9 * scale, name);
    canvas.link_rect(x + 2, y + height - 11 * scale, x + 2 + string_width(name, bold, name_size),
                     y + height, "month" + std::to_string(month));

    // Weekday letters start 1 pt left of each column's middle.
    canvas.set_font(regular, text_size);
    const auto& letters = get_weekday_headers_short(_settings.week_starts_sunday);
    for (int i = 0; i < 7; ++i) {
        canvas.draw_string(x + i * cell_width + cell_width / 2 - scale, y + height - 18 * scale,
                           letters[static_cast<size_t>(i)]);
    }

    canvas.set_stroke_color(colors::MINI_GRID);
    canvas.set_line_width(0.25);
    for (int i = 0; i <= rows; ++i) {
        canvas.line(x, grid_top - i * cell_height, x + width, grid_top - i * cell_height);
    }
    for (int i = 0; i <= 7; ++i) {
        canvas.line(x + i * cell_width, grid_top, x + i * cell_width, grid_bottom);
    }

    canvas.set_fill_color(colors::BLACK);
    canvas.set_font(regular, text_size);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 7; ++column) {
            const int day = grid[static_cast<size_t>(row)][static_cast<size_t>(column)];
            if (day == 0)
                continue;
            const double cell_left = x + column * cell_width;
            const double cell_top = grid_top - row * cell_height;
            const double cell_bottom = cell_top - cell_height;
            const std::string number = std::to_string(day);
            canvas.draw_string(
                cell_left + (cell_width - string_width(number, regular, text_size)) / 2,
                cell_bottom + cell_height / 2 - 1.5 * scale, number);
            canvas.link_rect(
                cell_left, cell_bottom, cell_left + cell_width, cell_top,
                "page" + std::to_string(_get_daily_page_number(Date{_settings.year, month, day})));
        }
    }
}

}  // namespace orvela
