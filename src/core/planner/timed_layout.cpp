#include "core/planner/timed_layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <string>

#include "core/planner/enhanced_planner_generator.h"
#include "core/planner/timed_box_text.h"
#include "core/utils/fonts.h"

namespace orvela {

namespace {

constexpr int MAX_COLUMNS = 3;
constexpr double BOX_INSET = 2;
constexpr int CLIP_MINUTES = 15;
constexpr int COUNT_WINDOW_MINUTES = 24 * 60;
constexpr double MIN_BOX_HEIGHT = 8;
constexpr double BORDER_WIDTH = 1.5;  // the white border of a box beside one of its colour

// The span of the day over which entries are counted. Minutes outside it (more than a day
// away from the grid) are not counted; no event of a page reaches them.
struct CountWindow {
    int first = 0;
    int end = 0;
    int clip(int minute) const { return std::clamp(minute, first, end); }
};

CountWindow count_window(const std::vector<LayoutEntry>& entries) {
    int first = 0, end = 0;
    if (!entries.empty()) {
        first = entries.front().start_min;
        for (const LayoutEntry& entry : entries)
            end = std::max(end, entry.end_min);
    }
    const int low = std::clamp(first, -COUNT_WINDOW_MINUTES, 3 * COUNT_WINDOW_MINUTES);
    return {low, std::clamp(end, low, 3 * COUNT_WINDOW_MINUTES)};
}

// For each entry, the most entries active at one minute of its own span (itself included),
// at most MAX_COLUMNS. The count only changes where an entry starts or ends, so it is
// counted once per stretch between two such points, and the highest count over an entry's
// stretches is read from a sparse table: n log n rather than entries x minutes.
std::vector<int> peak_counts(const std::vector<LayoutEntry>& entries, const CountWindow& window) {
    std::vector<int> points;
    points.reserve(2 * entries.size());
    for (const LayoutEntry& entry : entries) {
        points.push_back(window.clip(entry.start_min));
        points.push_back(window.clip(entry.end_min));
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    const auto index_of = [&](int minute) {
        return static_cast<size_t>(std::lower_bound(points.begin(), points.end(), minute) -
                                   points.begin());
    };

    // counts[k]: entries active from points[k] up to points[k + 1].
    std::vector<int> counts(points.size() + 1, 0);
    for (const LayoutEntry& entry : entries) {
        ++counts[index_of(window.clip(entry.start_min))];
        --counts[index_of(window.clip(entry.end_min))];
    }
    for (size_t k = 1; k < counts.size(); ++k)
        counts[k] += counts[k - 1];
    for (int& count : counts)
        count = std::min(count, MAX_COLUMNS);

    // levels[j][k]: the highest count of the 2^j stretches from stretch k.
    std::vector<std::vector<int>> levels{counts};
    for (size_t width = 1; 2 * width <= counts.size(); width *= 2) {
        const std::vector<int>& below = levels.back();
        std::vector<int> level(counts.size() - 2 * width + 1);
        for (size_t k = 0; k < level.size(); ++k)
            level[k] = std::max(below[k], below[k + width]);
        levels.push_back(std::move(level));
    }

    std::vector<int> peaks(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t first = index_of(window.clip(entries[i].start_min));
        const size_t end = index_of(window.clip(entries[i].end_min));
        if (first >= end)
            continue;  // nothing of it lies in the window
        size_t level = 0;
        while ((size_t{2} << level) <= end - first)
            ++level;
        peaks[i] = std::max(levels[level][first], levels[level][end - (size_t{1} << level)]);
    }
    return peaks;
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

DrawnSpan drawn_span(const DayPageEvent& event, int start_hour, int end_hour) {
    const int start = std::max(event.start_minutes, grid_top_minutes(start_hour));
    const int clip = grid_bottom_minutes(start_hour, end_hour) + CLIP_MINUTES;
    return {start, rounded_length(std::min(event.end_minutes - start, clip - start))};
}

std::vector<LayoutEntry> _find_concurrent_events(const std::vector<DayPageEvent>& events,
                                                 int start_hour, int end_hour, double hour_height) {
    const int top = grid_top_minutes(start_hour);
    const int bottom = grid_bottom_minutes(start_hour, end_hour);
    const double points_per_minute = hour_height / 60;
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
        // A box is drawn at least 15 minutes and 8 points high and its length is rounded, so
        // it can reach past the event's end: the entry lasts until the first minute at which
        // another box could start without sharing any area with it.
        const DrawnSpan span = drawn_span(event, start_hour, end_hour);
        const double box_height = std::max(MIN_BOX_HEIGHT, span.length * points_per_minute - 1);
        // The box and the 1 point gap every box keeps below it.
        const int box_end =
            span.start + static_cast<int>(std::ceil((box_height + 1) / points_per_minute - 1e-9));
        entry.end_min = std::max(entry.end_min, box_end);
        entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LayoutEntry& a, const LayoutEntry& b) {
                         if (a.start_min != b.start_min)
                             return a.start_min < b.start_min;
                         return a.end_min - a.start_min > b.end_min - b.start_min;
                     });

    // Entries come in order of their start, so an earlier entry overlaps entry i exactly when
    // it ends after i starts; the latest end in each column tells whether it is taken.
    const std::vector<int> peaks = peak_counts(entries, count_window(entries));
    int column_end[MAX_COLUMNS] = {};
    bool column_used[MAX_COLUMNS] = {};
    for (size_t i = 0; i < entries.size(); ++i) {
        LayoutEntry& entry = entries[i];
        entry.max_concurrent = std::clamp(peaks[i], 1, MAX_COLUMNS);
        int column = 0;
        while (column < MAX_COLUMNS && column_used[column] && column_end[column] > entry.start_min)
            ++column;
        entry.column = std::min(column, MAX_COLUMNS - 1);
        if (!column_used[entry.column] || column_end[entry.column] < entry.end_min) {
            column_end[entry.column] = entry.end_min;
        }
        column_used[entry.column] = true;
    }

    // Groups of entries joined through overlaps: in layout order a group ends where the next
    // entry starts at or after the latest end so far. Each takes its group's largest count.
    for (size_t first = 0; first < entries.size();) {
        size_t end = first + 1;
        int group_end = entries[first].end_min;
        int group_count = entries[first].max_concurrent;
        while (end < entries.size() && entries[end].start_min < group_end) {
            group_end = std::max(group_end, entries[end].end_min);
            group_count = std::max(group_count, entries[end].max_concurrent);
            ++end;
        }
        for (size_t i = first; i < end; ++i)
            entries[i].max_concurrent = group_count;
        first = end;
    }
    return entries;
}

std::vector<bool> shown_entries(const std::vector<LayoutEntry>& entries) {
    // In layout order every shown entry started no later than the current one, so the most
    // shown entries at a minute of the current one are those at its first minute: the shown
    // entries that have not ended by then.
    std::vector<bool> shown(entries.size(), false);
    const CountWindow window = count_window(entries);
    std::priority_queue<int, std::vector<int>, std::greater<>> shown_ends;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int start = window.clip(entries[i].start_min);
        const int end = window.clip(entries[i].end_min);
        while (!shown_ends.empty() && shown_ends.top() <= start)
            shown_ends.pop();
        if (start < end && shown_ends.size() >= MAX_COLUMNS)
            continue;
        shown[i] = true;
        if (start < end)
            shown_ends.push(end);
    }
    return shown;
}

std::vector<bool> same_color_neighbours(const std::vector<LayoutEntry>& entries,
                                        const std::vector<bool>& shown,
                                        const std::vector<std::string>& colors) {
    // Walking in layout order, the shown entries that overlap the current one from before are
    // those still running at its start; there are only a few at any time.
    std::vector<bool> marked(entries.size(), false);
    std::vector<size_t> running;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!shown[i])
            continue;
        std::erase_if(running,
                      [&](size_t j) { return entries[j].end_min <= entries[i].start_min; });
        for (size_t j : running) {
            if (colors[j] == colors[i]) {
                marked[i] = true;
                marked[j] = true;
            }
        }
        running.push_back(i);
    }
    return marked;
}

void EnhancedPlannerGenerator::_draw_events(Canvas& canvas, const Date&,
                                            const std::vector<DayPageEvent>& events, double x_start,
                                            double column_width, double hour_height, int start_hour,
                                            int end_hour, bool all_day_band) const {
    const std::vector<LayoutEntry> entries =
        _find_concurrent_events(events, start_hour, end_hour, hour_height);
    if (entries.empty())
        return;
    const std::vector<bool> shown = shown_entries(entries);
    const double first_row_top = header_baseline() - 12 - (all_day_band ? hour_height : 0);
    const double full_width = right_edge() - x_start;
    const int top = grid_top_minutes(start_hour);
    const std::string& bold = FONT_BOLD();

    std::vector<std::string> colors;
    colors.reserve(entries.size());
    for (const LayoutEntry& entry : entries)
        colors.push_back(_get_event_color(entry.event->source_url));
    const std::vector<bool> same_color = same_color_neighbours(entries, shown, colors);

    for (size_t i = 0; i < entries.size(); ++i) {
        if (!shown[i])
            continue;
        const LayoutEntry& entry = entries[i];
        const DayPageEvent& event = *entry.event;

        const bool border = entry.max_concurrent > 1 && same_color[i];

        const auto [drawn_start, length] = drawn_span(event, start_hour, end_hour);
        const double box_top =
            first_row_top - static_cast<double>(drawn_start - top) / 60.0 * hour_height - 1;
        const double box_height = std::max(MIN_BOX_HEIGHT, length / 60.0 * hour_height - 1);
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

        const BoxText text = timed_box_text(event.title, {box_x, box_bottom, box_width, box_height},
                                            length, border ? BORDER_WIDTH : 0);
        canvas.set_fill_color(colors::WHITE);
        canvas.set_font(bold, text.font_size);
        for (const BoxTextLine& line : text.lines)
            canvas.draw_string(box_x + 4, line.baseline, line.text);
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
        canvas.draw_string(right_edge() + 2,
                           first_row_top - row * hour_height - hour_height / 2 - 3,
                           "+" + std::to_string(count));
    }
}

}  // namespace orvela
