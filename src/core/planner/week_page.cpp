// The week pages: seven day rows with their events, one page per week touching the year.
#include <string>

#include "core/planner/enhanced_planner_generator.h"

namespace orvela {

namespace {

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
    for (const Date& start : week_starts()) _generate_week_page(canvas, start);
}

void EnhancedPlannerGenerator::_generate_week_page(Canvas& canvas, const Date& week_start) {
    canvas.bookmark_page(week_destination(week_start));
    draw_page_header(canvas, week_title(week_start, add_days(week_start, 6)),
                     {{"Y", 34, "page1"}, {"M", 16, "month" + std::to_string(week_start.month)}});
    canvas.show_page();
}

void EnhancedPlannerGenerator::_draw_week_row_events(Canvas&, const Date&, double, double, double,
                                                     double) {}

}  // namespace orvela
