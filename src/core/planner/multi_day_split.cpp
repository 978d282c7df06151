// Timed events that cross midnight become one piece per shown day they touch. An event whose
// end lies on an earlier date than its start stays whole under its own day.
#include "core/planner/enhanced_planner_generator.h"

namespace orvela {

DayMap EnhancedPlannerGenerator::_split_multi_day_events(const DayMap& day_map) const {
    const auto [first_shown, last_shown] = shown_days();
    return PreparedDayMap(day_map, first_shown, last_shown, _settings.start_hour,
                          _settings.end_hour)
        .to_day_map();
}

}  // namespace orvela
