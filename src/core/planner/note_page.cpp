// Note pages after each daily page: the day's header with a way back, and ruled lines.
#include <string>

#include "core/planner/enhanced_planner_generator.h"

namespace orvela {

void EnhancedPlannerGenerator::_generate_note_page(Canvas& canvas, const Date& date, int) {
    draw_page_header(canvas, daily_title(date),
                     {{"D", 70, "page" + std::to_string(_get_daily_page_number(date))},
                      {"Y", 52, "page1"},
                      {"M", 34, "month" + std::to_string(date.month)},
                      {"W", 16, week_destination_for_date(date)}});
    canvas.show_page();
}

}  // namespace orvela
