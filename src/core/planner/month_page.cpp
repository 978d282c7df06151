// The month pages: a grid of the month's weeks with each day's events. The event boxes drawn
// here are shared with the week pages.
#include <algorithm>
#include <string>
#include <vector>

#include "core/planner/enhanced_planner_generator.h"
#include "core/utils/fonts.h"
#include "core/utils/utf8.h"

namespace orvela {

namespace {

constexpr double GRID_LEFT = 10;
constexpr double GRID_BOTTOM = 18;

// A sixth event is never drawn as a box, even in a tall cell. It counts towards the "+N" marker
// instead.
constexpr int MAX_CELL_EVENTS = 5;
constexpr double CELL_BOX_HEIGHT = 15;
// One point more than the box height, which leaves a 1 pt gap between stacked boxes.
constexpr double CELL_BOX_STEP = 16;
constexpr double CELL_FIRST_BOX_TOP = 18;  // below the cell top, under the day number

constexpr double BOX_FONT_SIZE = 5;
constexpr double MARKER_FONT_SIZE = 6;

}  // namespace

// The bookmark is the target of links from other pages: month 3 gives "month3", the name the M
// circle of a note page uses. The cells link to the daily pages by number, so those names have to
// stay in step too.
void EnhancedPlannerGenerator::_generate_month_view(Canvas& canvas, int month) {
    canvas.bookmark_page("month" + std::to_string(month));
    draw_page_header(canvas,
                     std::string(format_month_name(month)) + " " + std::to_string(_settings.year),
                     {{"Y", 16, "page1"}});

    const std::string& bold = FONT_BOLD();
    const MonthGrid grid = get_month_calendar(_settings.year, month, _settings.week_starts_sunday);
    const int rows = static_cast<int>(grid.size());
    const double grid_width = _page_width - 20;
    const double grid_height = _page_height - 70 - TOP_PADDING;
    const double header_row_baseline = _page_height - 42 - TOP_PADDING;
    const double cell_width = grid_width / 7;
    // The week rows share a fixed grid height, so a month with more weeks gets lower cells, and
    // fewer event boxes may fit in each.
    const double cell_height = grid_height / rows;

    canvas.set_font(bold, 10);
    const auto& headers = get_weekday_headers(_settings.week_starts_sunday);
    for (int i = 0; i < 7; ++i) {
        const std::string_view header = headers[static_cast<size_t>(i)];
        // The weekend columns depend on the week start: 0 and 6 when weeks begin on Sunday, 5 and
        // 6 when they begin on Monday.
        const bool weekend = _settings.week_starts_sunday ? (i == 0 || i == 6) : i >= 5;
        canvas.set_fill_color(weekend ? colors::WEEKEND : colors::BLACK);
        canvas.draw_string(
            GRID_LEFT + i * cell_width + (cell_width - string_width(header, bold, 10)) / 2,
            header_row_baseline, header);
    }

    draw_grid_lines(canvas, GRID_LEFT, GRID_BOTTOM, grid_width, grid_height, rows, 7);

    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 7; ++column) {
            // Zero marks a cell outside the month. It gets no number, events or link.
            const int day = grid[static_cast<size_t>(row)][static_cast<size_t>(column)];
            if (day == 0)
                continue;
            const Date date{_settings.year, month, day};
            const double cell_left = GRID_LEFT + column * cell_width;
            // Page y grows upwards while rows count from the top, so row 0 of 5 lies four cell
            // heights above the grid's bottom.
            const double cell_bottom = GRID_BOTTOM + (rows - row - 1) * cell_height;
            const double cell_top = cell_bottom + cell_height;

            // Colour and font are set again for each cell because the event boxes of the cell
            // before leave white fill and the 5 pt font behind.
            canvas.set_fill_color(colors::WEEKEND);
            canvas.set_font(bold, 10);
            canvas.draw_string(cell_left + 5, cell_top - 14, std::to_string(day));
            _draw_month_cell_events(canvas, date, cell_left, cell_bottom, cell_width, cell_height);
            canvas.link_rect(cell_left, cell_bottom, cell_left + cell_width, cell_top,
                             "page" + std::to_string(_get_daily_page_number(date)));
        }
    }
    canvas.show_page();
}

void EnhancedPlannerGenerator::_draw_month_cell_events(Canvas& canvas, const Date& date,
                                                       double cell_left, double cell_bottom,
                                                       double cell_width, double cell_height) {
    // The limit bounds the list that is built, while the total still counts the whole day, which
    // the marker below relies on. A day without a key draws nothing.
    const std::optional<DayEvents> events = events_for(date, MAX_CELL_EVENTS);
    if (!events)
        return;

    const double cell_top = cell_bottom + cell_height;
    size_t drawn = 0;
    for (; drawn < events->first.size(); ++drawn) {
        // Boxes stack downwards; one that would be cut off by the cell is not drawn at all.
        const double top_offset = CELL_FIRST_BOX_TOP + static_cast<double>(drawn) * CELL_BOX_STEP;
        // The 5 pt kept free at the bottom leave room for the marker. In a cell 100 pt high the
        // fourth box ends at 18 + 48 + 15 = 81 and fits, but the fifth would end at 97, past 95.
        // Five boxes need a cell of at least 102 pt.
        if (top_offset + CELL_BOX_HEIGHT > cell_height - 5)
            break;
        _draw_event_box(canvas, events->first[drawn].get(), cell_left + 2,
                        cell_top - top_offset - CELL_BOX_HEIGHT, cell_width - 4, CELL_BOX_HEIGHT,
                        cell_left + 4);
    }

    // Counts the events past the limit as well as those that did not fit: 8 events with 4 boxes
    // drawn give "+4".
    if (drawn < events->total) {
        const std::string& bold = FONT_BOLD();
        const std::string marker = "+" + std::to_string(events->total - drawn);
        canvas.set_fill_color(colors::BLACK);
        canvas.set_font(bold, MARKER_FONT_SIZE);
        canvas.draw_string(
            cell_left + cell_width - string_width(marker, bold, MARKER_FONT_SIZE) - 3,
            cell_bottom + 2, marker);
    }
}

void EnhancedPlannerGenerator::_draw_event_box(Canvas& canvas, const Event* event_or_null,
                                               double left, double bottom, double width,
                                               double height, double text_x) const {
    // A null entry in a day's list is drawn as an event without fields.
    static const Event NO_FIELDS;
    const Event& event = event_or_null ? *event_or_null : NO_FIELDS;
    // A colour text that is not #RRGGBB gets the colour of events without a calendar colour.
    canvas.set_fill_color(Color::from_hex(_get_event_color(event)).value_or(colors::DEFAULT_EVENT));
    canvas.round_rect(left, bottom, width, height, 2, false, true);

    // A month cell starts its text 2 pt inside the box, so taking 6 off the width leaves 4 pt free
    // on the right.
    const std::string title = _shorten_box_title(event.text_or("title", "Event"), width - 6);
    const std::string* start_time = event.text("start_time");
    const bool all_day = event.flag("all_day").value_or(false);

    canvas.set_fill_color(colors::WHITE);
    canvas.set_font(FONT_BOLD(), BOX_FONT_SIZE);
    // A missing all_day flag counts as timed. A timed event whose start time is missing or empty
    // falls through to the single centred title line.
    if (!all_day && start_time && !start_time->empty()) {
        // A 10 pt block of two lines centred in a 15 pt box.
        canvas.draw_string(text_x, bottom + 8.5, _format_event_time(*start_time));
        canvas.draw_string(text_x, bottom + 2.5, title);
    } else {
        canvas.draw_string(text_x, bottom + 5.5, title);
    }
}

std::string EnhancedPlannerGenerator::_shorten_box_title(std::string_view title,
                                                         double available_width) {
    const std::string& bold = FONT_BOLD();
    if (string_width(title, bold, BOX_FONT_SIZE) <= available_width)
        return std::string(title);

    // Byte offset of the end of each prefix of k characters, k = 0 .. number of characters.
    std::vector<size_t> prefix_end{0};
    // Offsets are taken at character ends so that a cut never splits a UTF-8 sequence: "Né" gives
    // 0, 1, 3.
    for (size_t pos = 0; pos < title.size();) {
        next_code_point(title, pos);
        prefix_end.push_back(pos);
    }
    const size_t characters = prefix_end.size() - 1;
    const auto prefix = [&](size_t k) { return std::string(title.substr(0, prefix_end[k])); };

    // Largest k whose prefix with ".." fits; widths grow with k.
    size_t low = 0;
    size_t high = characters;
    while (low < high) {
        // Rounding up keeps the search moving. With low 3 and high 4 it tries 4, and either
        // outcome ends the loop, whereas rounding down would try 3 again without end.
        const size_t middle = (low + high + 1) / 2;
        if (string_width(prefix(middle) + "..", bold, BOX_FONT_SIZE) <= available_width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    // A measured cut is used when it keeps at least three characters. Low can also be 0 because
    // not even one character fits, as that prefix is never measured.
    if (low > 2)
        return prefix(low) + "..";
    // This cut goes by character count, not by measured width: 30 pt gives 3 characters. A
    // negative width counts as 0 and leaves just "..", and the minimum below keeps the index
    // inside prefix_end.
    const auto fallback = static_cast<size_t>(std::max(0.0, available_width / 8));
    return prefix(std::min(fallback, characters)) + "..";
}

}  // namespace orvela
