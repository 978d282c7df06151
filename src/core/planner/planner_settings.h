// The layout settings of one planner, fixed for a generator's life.
#pragma once

#include "core/planner/device_profile.h"

namespace orvela {

struct PlannerSettings {
    int year = 2025;
    int start_hour = 6;  // first hour row of the daily page, 0..23
    int end_hour = 17;   // last hour row of the daily page, 0..23
    bool show_todos = true;
    bool week_starts_sunday = false;
    bool use_24hr_clock = false;
    int daily_note_pages = 0;
    bool show_note_lines = true;
    bool full_width_events = false;
    // The tablet: the size of every page.
    DeviceProfile device = DEFAULT_DEVICE_PROFILE;
};

}  // namespace orvela
