// The week pages: seven day rows with their events, one page per week touching the year.
#include <algorithm>
#include <string>

#include "core/planner/enhanced_planner_generator.h"
#include "core/utils/fonts.h"

namespace orvela {

namespace {

constexpr double ROW_LEFT = 10;
constexpr double LABEL_WIDTH = 50;
constexpr double EVENT_AREA_LEFT = ROW_LEFT + LABEL_WIDTH;

constexpr int EVENT_COLUMNS = 3;
constexpr int EVENTS_PER_COLUMN = 3;
constexpr double BOX_HEIGHT = 14;
// A step of 16 for boxes 14 high leaves a gap of 2 between stacked boxes.
constexpr double BOX_STEP = 16;
constexpr double MARKER_FONT_SIZE = 6;

// Writes each year or month just once when both ends of the week share it. The year is compared
// first because a week across New Year also changes month, and the month form prints only the
// start's year. A week from January 26 to February 1 names both months but ends in a single year.
std::string week_title(const Date& s, const Date& e) {
    const std::string s_month(abbreviated_month_name(s.month));
    const std::string e_month(abbreviated_month_name(e.month));
    if (s.year != e.year) {
        return s_month + " " + std::to_string(s.day) + ", " + std::to_string(s.year) + " - " +
               e_month + " " + std::to_string(e.day) + ", " + std::to_string(e.year);
    }
    if (s.month != e.month) {
        return s_month + " " + std::to_string(s.day) + " - " + e_month + " " +
               std::to_string(e.day) + ", " + std::to_string(s.year);
    }
    return s_month + " " + std::to_string(s.day) + " - " + std::to_string(e.day) + ", " +
           std::to_string(s.year);
}

}  // namespace

void EnhancedPlannerGenerator::_generate_week_views(Canvas& canvas) {
    for (const Date& start : week_starts())
        _generate_week_page(canvas, start);
}

void EnhancedPlannerGenerator::_generate_week_page(Canvas& canvas, const Date& week_start) {
    canvas.bookmark_page(week_destination(week_start));
    draw_page_header(canvas, week_title(week_start, add_days(week_start, 6)),
                     {{"Y", 34, "page1"}, {"M", 16, "month" + std::to_string(week_start.month)}});

    const std::string& bold = FONT_BOLD();
    // Heights are measured upwards from the page's lower edge. The top lies 42 and the height
    // takes 60 off the same page height, so the seventh row ends 18 above the lower edge on a page
    // of any height.
    const double grid_top = _page_height - 42 - TOP_PADDING;
    const double grid_height = _page_height - 60 - TOP_PADDING;
    // The area ends at the same right margin as the row lines: a page 400 wide leaves 330, from 60
    // to 390.
    const double event_area_width = _page_width - 2 * ROW_LEFT - LABEL_WIDTH;
    const double row_height = grid_height / 7;
    for (int i = 0; i < 7; ++i) {
        const Date day = add_days(week_start, i);
        const double row_top = grid_top - i * row_height;
        const double row_bottom = row_top - row_height;

        canvas.set_stroke_color(colors::BLACK);
        canvas.set_line_width(0.5);
        canvas.line(ROW_LEFT, row_bottom, _page_width - ROW_LEFT, row_bottom);

        // Saturday and Sunday are grey in both week modes.
        canvas.set_fill_color(weekday_monday0(day) >= 5 ? colors::WEEKEND : colors::BLACK);
        canvas.set_font(bold, 10);
        canvas.draw_string(ROW_LEFT + 5, row_top - 12, abbreviated_weekday_name(day));
        canvas.draw_string(
            ROW_LEFT + 5, row_top - 24,
            std::string(abbreviated_month_name(day.month)) + " " + std::to_string(day.day));

        // Days of the neighbouring years have no daily page here: label and line only.
        if (day.year != _settings.year)
            continue;
        // The link covers just the label column of the row, so it stays clear of the event boxes.
        canvas.link_rect(ROW_LEFT, row_bottom, EVENT_AREA_LEFT, row_top,
                         "page" + std::to_string(_get_daily_page_number(day)));
        _draw_week_row_events(canvas, day, EVENT_AREA_LEFT, row_bottom, event_area_width,
                              row_height);
    }
    canvas.show_page();
}

// Fills the row column by column with the day's first events, then counts those left over in a
// marker at the lower right.
void EnhancedPlannerGenerator::_draw_week_row_events(Canvas& canvas, const Date& date, double left,
                                                     double bottom, double width, double height) {
    // The taller rows of another tablet's page hold as many boxes per column as fit.
    const size_t per_column = std::max<size_t>(
        EVENTS_PER_COLUMN, static_cast<size_t>((height - 7 - BOX_HEIGHT) / BOX_STEP) + 1);
    // With three boxes per column this asks for at most nine events; a row 80 high fits four per
    // column, (80 - 21) / 16 + 1, and asks for twelve.
    const size_t limit = EVENT_COLUMNS * per_column;
    const std::optional<DayEvents> events = events_for(date, limit);
    if (!events)
        return;

    // Three columns over 85 % of the area, filled top to bottom; the rest keeps the marker.
    const double column_width = width * 0.85 / EVENT_COLUMNS;
    // Declared outside the loop because the marker needs the number of boxes really drawn, also
    // after an early break.
    size_t drawn = 0;
    for (; drawn < events->first.size(); ++drawn) {
        // Whole-number division before the cast: with three per column, event 4 goes to column 1,
        // place 1.
        const auto column = static_cast<double>(drawn / per_column);
        const auto place = static_cast<double>(drawn % per_column);
        const double box_left = left + column * column_width + 2;
        const double box_bottom = bottom + height - 5 - place * BOX_STEP - BOX_HEIGHT;
        // The minimum of three per column can exceed what a low row holds, so a box that would
        // come within 2 of the row's line ends the drawing.
        if (box_bottom < bottom + 2)
            break;
        _draw_event_box(canvas, events->first[drawn].get(), box_left, box_bottom, column_width - 4,
                        BOX_HEIGHT, box_left + 3);
    }

    if (drawn < events->total) {
        const std::string& bold = FONT_BOLD();
        const std::string marker = "+" + std::to_string(events->total - drawn);
        // The label may have left the fill grey on a weekend, so black is set again.
        canvas.set_fill_color(colors::BLACK);
        canvas.set_font(bold, MARKER_FONT_SIZE);
        canvas.draw_string(left + width - string_width(marker, bold, MARKER_FONT_SIZE) - 5,
                           bottom + 5, marker);
    }
}

}  // namespace orvela
