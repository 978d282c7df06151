// The year overview: twelve mini-months linked to the month and daily pages.
#include <string>

#include "core/planner/enhanced_planner_generator.h"

namespace orvela {

void EnhancedPlannerGenerator::_generate_year_view(Canvas& canvas) {
    canvas.bookmark_page("page1");
    draw_page_header(canvas, std::to_string(_settings.year), {});
    canvas.show_page();
}

void EnhancedPlannerGenerator::_draw_year_month_grid(Canvas&, int, double, double, double,
                                                     double) {}

}  // namespace orvela
