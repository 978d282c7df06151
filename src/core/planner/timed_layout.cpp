#include "core/planner/timed_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/planner/enhanced_planner_generator.h"
#include "core/planner/text_wrap.h"
#include "core/utils/fonts.h"

namespace orvela {

namespace {

constexpr int MAX_COLUMNS = 3;
constexpr double BOX_INSET = 2;
constexpr double LINE_HEIGHT = 9;
constexpr int CLIP_MINUTES = 15;
constexpr int COUNT_WINDOW_MINUTES = 24 * 60;

// Counts of entries per minute over a window of the day. Minutes outside the window (more
// than a day away from the grid) are not counted; no event of a page reaches them.
class MinuteCounts {
  public:
    MinuteCounts(int first_minute, int end_minute)
        : _first(first_minute), _counts(static_cast<size_t>(end_minute - first_minute), 0) {}

    void add(const LayoutEntry& entry) {
        for (int m = _clip(entry.start_min); m < _clip(entry.end_min); ++m)
            ++_counts[_index(m)];
    }
    int peak(const LayoutEntry& entry) const {
        int peak = 0;
        for (int m = _clip(entry.start_min); m < _clip(entry.end_min); ++m) {
            peak = std::max(peak, _counts[_index(m)]);
        }
        return peak;
    }

  private:
    int _clip(int minute) const {
        return std::clamp(minute, _first, _first + static_cast<int>(_counts.size()));
    }
    size_t _index(int minute) const { return static_cast<size_t>(minute - _first); }
    int _first;
    std::vector<int> _counts;
};

MinuteCounts counts_around_grid(const std::vector<LayoutEntry>& entries) {
    int first = 0, end = 0;
    if (!entries.empty()) {
        first = entries.front().start_min;
        for (const LayoutEntry& entry : entries)
            end = std::max(end, entry.end_min);
    }
    const int low = std::clamp(first, -COUNT_WINDOW_MINUTES, 3 * COUNT_WINDOW_MINUTES);
    return MinuteCounts(low, std::clamp(end, low, 3 * COUNT_WINDOW_MINUTES));
}

// Minutes rounded to the nearest multiple of 15, at least 15.
int rounded_length(int minutes) {
    const int rounded = static_cast<int>(std::lround(minutes / 15.0)) * 15;
    return std::max(15, rounded);
}

}  // namespace

int grid_top_minutes(int start_hour) {
    return start_hour * 60;
}

int grid_bottom_minutes(int start_hour, int end_hour) {
    return (end_hour + 1 + (end_hour < start_hour ? 24 : 0)) * 60;
}

int grid_row_count(int start_hour, int end_hour) {
    return (grid_bottom_minutes(start_hour, end_hour) - grid_top_minutes(start_hour)) / 60;
}

bool entries_overlap(const LayoutEntry& a, const LayoutEntry& b) {
    return a.start_min < b.end_min && b.start_min < a.end_min;
}

std::vector<LayoutEntry> _find_concurrent_events(const std::vector<DayPageEvent>& events,
                                                 int start_hour, int end_hour) {
    const int top = grid_top_minutes(start_hour);
    const int bottom = grid_bottom_minutes(start_hour, end_hour);
    std::vector<LayoutEntry> entries;
    for (const DayPageEvent& event : events) {
        if (event.all_day)
            continue;
        LayoutEntry entry;
        entry.event = &event;
        entry.start_min = event.start_minutes;
        // Zero length, or an end before the start (a piece that continues into the next
        // day): the entry reaches the bottom of the grid.
        entry.end_min = event.end_minutes > event.start_minutes ? event.end_minutes : bottom;
        if (entry.end_min <= top || entry.start_min >= bottom)
            continue;
        entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LayoutEntry& a, const LayoutEntry& b) {
                         if (a.start_min != b.start_min)
                             return a.start_min < b.start_min;
                         return a.end_min - a.start_min > b.end_min - b.start_min;
                     });

    MinuteCounts active = counts_around_grid(entries);
    for (const LayoutEntry& entry : entries)
        active.add(entry);
    for (size_t i = 0; i < entries.size(); ++i) {
        LayoutEntry& entry = entries[i];
        entry.max_concurrent = std::clamp(active.peak(entry), 1, MAX_COLUMNS);
        std::vector<bool> taken(entries.size() + 1, false);
        for (size_t j = 0; j < i; ++j) {
            if (entries_overlap(entries[j], entry)) {
                taken[static_cast<size_t>(entries[j].column)] = true;
            }
        }
        int column = 0;
        while (taken[static_cast<size_t>(column)])
            ++column;
        entry.column = std::min(column, MAX_COLUMNS - 1);
    }
    return entries;
}

std::vector<bool> shown_entries(const std::vector<LayoutEntry>& entries) {
    std::vector<bool> shown(entries.size(), false);
    MinuteCounts shown_at = counts_around_grid(entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        const LayoutEntry& entry = entries[i];
        if (shown_at.peak(entry) >= MAX_COLUMNS)
            continue;
        shown[i] = true;
        shown_at.add(entry);
    }
    return shown;
}

void EnhancedPlannerGenerator::_draw_events(Canvas& canvas, const Date&,
                                            const std::vector<DayPageEvent>& events, double x_start,
                                            double column_width, double hour_height, int start_hour,
                                            int end_hour, bool all_day_band) const {
    const std::vector<LayoutEntry> entries = _find_concurrent_events(events, start_hour, end_hour);
    if (entries.empty())
        return;
    const std::vector<bool> shown = shown_entries(entries);
    const double first_row_top = HEADER_BASELINE - 12 - (all_day_band ? hour_height : 0);
    const double full_width = REMARKABLE_WIDTH - PAGE_MARGIN - x_start;
    const int top = grid_top_minutes(start_hour);
    const int clip = grid_bottom_minutes(start_hour, end_hour) + CLIP_MINUTES;
    const std::string& bold = FONT_BOLD();

    std::vector<std::string> colors;
    colors.reserve(entries.size());
    for (const LayoutEntry& entry : entries)
        colors.push_back(_get_event_color(entry.event->source_url));

    for (size_t i = 0; i < entries.size(); ++i) {
        if (!shown[i])
            continue;
        const LayoutEntry& entry = entries[i];
        const DayPageEvent& event = *entry.event;

        bool border = false;
        if (entry.max_concurrent > 1) {
            for (size_t j = 0; j < entries.size() && !border; ++j) {
                border = j != i && shown[j] && colors[j] == colors[i] &&
                         entries_overlap(entries[j], entry);
            }
        }

        const int drawn_start = std::max(event.start_minutes, top);
        const double box_top =
            first_row_top - static_cast<double>(drawn_start - top) / 60.0 * hour_height - 1;
        const int length =
            rounded_length(std::min(event.end_minutes - drawn_start, clip - drawn_start));
        const double box_height = std::max(8.0, length / 60.0 * hour_height - 1);
        const double box_bottom = box_top - box_height;

        double box_x = x_start + BOX_INSET;
        double box_width = 0;
        if (entry.max_concurrent == 1) {
            box_width = (_settings.full_width_events ? full_width : column_width) - 2 * BOX_INSET;
        } else {
            const double share = full_width / entry.max_concurrent;
            box_x = x_start + entry.column * share + BOX_INSET;
            box_width = share - 2 * BOX_INSET;
        }
        _draw_rounded_rect(canvas, box_x, box_bottom, box_width, box_height, 2, colors[i], border);

        const double available_height = box_height - 6;
        double line_height = LINE_HEIGHT;
        int line_count = std::max(1, static_cast<int>(available_height / LINE_HEIGHT));
        if (length >= 60 && line_count < 2) {
            line_count = 2;
            line_height = available_height / 2;
        }
        const std::vector<std::string> lines =
            wrap_text_measured(event.title, box_width - 6, line_count);
        canvas.set_fill_color(colors::WHITE);
        canvas.set_font(bold, 8);
        const double text_x = box_x + 4;
        if (lines.size() == 1) {
            canvas.draw_string(text_x, box_bottom + box_height / 2 - 3, lines.front());
        } else if (!lines.empty()) {
            const auto n = static_cast<double>(lines.size());
            double baseline =
                box_bottom + (box_height - n * line_height) / 2 + (n - 1) * line_height + 2;
            for (const std::string& line : lines) {
                canvas.draw_string(text_x, baseline, line);
                baseline -= line_height;
            }
        }
        canvas.set_fill_color(colors::BLACK);
    }

    // Hidden events, counted by the hour they start in. An event that starts above the grid
    // is counted on the first row, so its marker stays on the grid.
    std::vector<std::pair<int, int>> hidden;  // (hour offset from the first row, count)
    for (size_t i = 0; i < entries.size(); ++i) {
        if (shown[i])
            continue;
        const int start = entries[i].event->start_minutes;
        const int row = start >= top ? (start - top) / 60 : 0;
        auto found = std::find_if(hidden.begin(), hidden.end(),
                                  [row](const auto& h) { return h.first == row; });
        if (found == hidden.end()) {
            hidden.emplace_back(row, 1);
        } else {
            ++found->second;
        }
    }
    canvas.set_fill_color(colors::BLACK);
    canvas.set_font(bold, 8);
    for (const auto& [row, count] : hidden) {
        canvas.draw_string(REMARKABLE_WIDTH - PAGE_MARGIN + 2,
                           first_row_top - row * hour_height - 12 - 3, "+" + std::to_string(count));
    }
}

}  // namespace orvela
