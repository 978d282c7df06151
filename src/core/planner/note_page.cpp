// Note pages after each daily page: the day's header with a way back, and ruled lines.
#include <string>

#include "core/planner/enhanced_planner_generator.h"

namespace orvela {

namespace {

constexpr double RULE_PITCH = 20;
constexpr double LOWEST_RULE_LIMIT = PAGE_MARGIN + 20;

}  // namespace

// The note number does not enter the drawing, so the note pages of one date all look alike.
void EnhancedPlannerGenerator::_generate_note_page(Canvas& canvas, const Date& date, int) {
    draw_page_header(canvas, daily_title(date),
                     {{"D", 70, "page" + std::to_string(_get_daily_page_number(date))},
                      {"Y", 52, "page1"},
                      {"M", 34, "month" + std::to_string(date.month)},
                      {"W", 16, week_destination_for_date(date)}});
    const double right = right_edge();
    const double separator_y = header_baseline() - 12;
    const double first_rule_y = header_baseline() - 30.5;
    canvas.set_stroke_color(colors::LIGHT_GREY);
    canvas.set_line_width(0.5);
    canvas.line(PAGE_MARGIN, separator_y, right, separator_y);
    if (_settings.show_note_lines) {
        // The limit itself is excluded. On a page 600 pt high the first rule lies at 521.5 and the
        // last at 41.5, since the next one, 21.5, is not above 38.
        for (double y = first_rule_y; y > LOWEST_RULE_LIMIT; y -= RULE_PITCH) {
            canvas.line(PAGE_MARGIN, y, right, y);
        }
    }
    canvas.show_page();
}

}  // namespace orvela
