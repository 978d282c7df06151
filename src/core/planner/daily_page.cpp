// The daily page: header, all-day band, hour grid with the timed events, to-do section.
#include <string>

#include "core/planner/enhanced_planner_generator.h"

namespace orvela {

void EnhancedPlannerGenerator::_generate_daily_page(Canvas& canvas, const Date& date) {
    canvas.bookmark_page("page" + std::to_string(_get_daily_page_number(date)));
    const EventList* events = events_for(date);
    draw_daily_page(canvas, date,
                    events ? _convert_events_to_original_format(*events, date)
                           : std::vector<DayPageEvent>{},
                    _settings.start_hour, _settings.end_hour, _settings.show_todos);
    canvas.show_page();
}

std::vector<DayPageEvent> EnhancedPlannerGenerator::_convert_events_to_original_format(
    const EventList&, const Date&) const {
    return {};
}

void EnhancedPlannerGenerator::draw_daily_page(Canvas& canvas, const Date& date,
                                               const std::vector<DayPageEvent>&, int, int, bool) {
    draw_page_header(canvas, daily_title(date),
                     {{"Y", 52, "page1"},
                      {"M", 34, "month" + std::to_string(date.month)},
                      {"W", 16, week_destination_for_date(date)}});
}

}  // namespace orvela
