// The month pages: a grid of the month's weeks with each day's events.
#include <string>

#include "core/planner/enhanced_planner_generator.h"

namespace orvela {

void EnhancedPlannerGenerator::_generate_month_view(Canvas& canvas, int month) {
    canvas.bookmark_page("month" + std::to_string(month));
    draw_page_header(canvas,
                     std::string(format_month_name(month)) + " " + std::to_string(_settings.year),
                     {{"Y", 16, "page1"}});
    canvas.show_page();
}

void EnhancedPlannerGenerator::_draw_month_cell_events(Canvas&, const Date&, double, double,
                                                       double, double) {}

}  // namespace orvela
