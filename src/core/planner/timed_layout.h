// Placement of a day's timed events on the daily page's hour grid: which events are shown
// (never more than three at any minute), how overlapping events share the width, and where
// each box stands.
#pragma once

#include <string>
#include <vector>

#include "core/planner/day_page_event.h"

namespace orvela {

// Minutes from midnight of the page's date to the top and the bottom of the hour grid. When
// the last hour lies below the first, the grid runs through midnight into the next date, so
// the bottom lies beyond 1440.
int grid_top_minutes(int start_hour);
int grid_bottom_minutes(int start_hour, int end_hour);
// Number of hour rows of the grid.
int grid_row_count(int start_hour, int end_hour);

// The rows of the daily page's hour grid are this high, in points.
inline constexpr double HOUR_ROW_HEIGHT = 24;

// One timed event that touches the shown hours.
struct LayoutEntry {
    const DayPageEvent* event = nullptr;
    int start_min = 0;
    int end_min = 0;         // the event's end, or later where its drawn box reaches further
    int column = 0;          // 0..2, the event's column within its overlap
    int max_concurrent = 1;  // 1..3, how many columns the width is divided into
};

// Where an event's box is drawn: the minute its top stands at (the grid's top for an event
// that starts above it) and its length in minutes, a multiple of 15.
struct DrawnSpan {
    int start = 0;
    int length = 15;
};
DrawnSpan drawn_span(const DayPageEvent& event, int start_hour, int end_hour);

// The timed events that touch the grid, in layout order (start ascending, longer first,
// otherwise the day's order), with their columns and column counts. Every entry of a group of
// entries joined through overlaps has the group's largest column count, so the boxes of a
// group divide the width alike and never cover each other.
std::vector<LayoutEntry> _find_concurrent_events(const std::vector<DayPageEvent>& events,
                                                 int start_hour, int end_hour,
                                                 double hour_height = HOUR_ROW_HEIGHT);

// For each entry in layout order, whether it is shown: an entry is hidden when some minute
// of it already holds three shown entries.
std::vector<bool> shown_entries(const std::vector<LayoutEntry>& entries);

// For each entry in layout order, whether it is shown and overlaps another shown entry of the
// same colour text (`colors` holds each entry's colour).
std::vector<bool> same_color_neighbours(const std::vector<LayoutEntry>& entries,
                                        const std::vector<bool>& shown,
                                        const std::vector<std::string>& colors);

bool entries_overlap(const LayoutEntry& a, const LayoutEntry& b);

}  // namespace orvela
