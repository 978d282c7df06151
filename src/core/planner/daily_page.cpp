// The daily page: header, all-day band, hour grid with the timed events, to-do section.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <string>

#include "core/planner/enhanced_planner_generator.h"
#include "core/planner/text_wrap.h"
#include "core/planner/timed_layout.h"
#include "core/utils/fonts.h"

namespace orvela {

namespace {

// Width of the hour labels' column. Event boxes begin 10 points before its end, 40 points right of
// the margin, while draw_daily_page subtracts the full 50 when it works out the width of the event
// column.
constexpr double TIME_COLUMN_WIDTH = 50;
constexpr double EVENT_COLUMN_START = PAGE_MARGIN + TIME_COLUMN_WIDTH - 10;
// All-day events beyond this number get no box; _draw_all_day_events shows how many were left out.
constexpr int MAX_ALL_DAY_BOXES = 3;
constexpr int MINUTES_PER_DAY = 24 * 60;
constexpr int DEFAULT_START_MINUTES = 9 * 60;
constexpr int DEFAULT_END_MINUTES = 10 * 60;

// Accepts a text only when all of it is one decimal number. from_chars stops at the first foreign
// character, so "9a" leaves ptr short of the end and fails, as do empty and overflowing texts. It
// does take a minus sign, which the last test rejects, so "-0" is no number either.
std::optional<int> read_number(std::string_view digits) {
    int value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, error] = std::from_chars(digits.data(), end, value);
    if (error != std::errc() || ptr != end || digits.empty() || digits.front() == '-') {
        return std::nullopt;
    }
    return value;
}

// "HH:MM" (further pieces after a second colon are ignored) as minutes from midnight.
std::optional<int> read_time(std::string_view text) {
    // Single digits pass, so "9:5" gives 9 * 60 + 5 = 545. "24:00" is refused because the hour
    // ends at 23.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view minutes = text.substr(colon + 1);
    // Without a second colon find() returns npos, and substr() then keeps the whole rest.
    minutes = minutes.substr(0, minutes.find(':'));
    const auto hour = read_number(text.substr(0, colon));
    const auto minute = read_number(minutes);
    if (!hour || !minute || *hour > 23 || *minute > 59)
        return std::nullopt;
    return *hour * 60 + *minute;
}

// Start and end of a timed record as minutes from midnight; 09:00-10:00 when either time
// cannot be read.
std::pair<int, int> timed_minutes(const Event& record) {
    // The defaults replace both times together: a start of 14:00 with an unreadable end gives 540
    // and 600, not a mix of the two. Readable times are returned as they stand, so 23:00 to 01:00
    // gives 1380 and 60 with the end before the start.
    const auto start = read_time(record.text_or("start_time", "09:00"));
    const auto end = read_time(record.text_or("end_time", "10:00"));
    if (!start || !end)
        return {DEFAULT_START_MINUTES, DEFAULT_END_MINUTES};
    return {*start, *end};
}

// Title, colour source and page date of a record's day-page event.
DayPageEvent day_page_event_of(const Event& record, const Date& page) {
    // Both dates begin as the page's date; the callers below move only the end date, and only for
    // all-day events.
    DayPageEvent event;
    event.title = record.text_or("title", "Untitled");
    if (const std::string* source = record.text("source_url"))
        event.source_url = *source;
    event.start_date = event.end_date = page;
    return event;
}

// An all-day event starts on the page's date even if the record began earlier, and without an end
// date it ends there too. For a timed event the dates stay on the page and only the minutes are
// filled in.
DayPageEvent record_day_page_event(const Event& record, const Date& page) {
    DayPageEvent event = day_page_event_of(record, page);
    event.all_day = record.flag("all_day").value_or(false);
    if (event.all_day) {
        const Date* end = record.date("end_date");
        event.end_date = end ? *end : page;
    } else {
        std::tie(event.start_minutes, event.end_minutes) = timed_minutes(record);
    }
    return event;
}

// The day-page event of the piece of `record` from `start` to `end`: the same as that of the
// piece made as a record, whose times and end date are those of the piece.
DayPageEvent piece_day_page_event(const Event& record, const DateTime& start, const DateTime& end,
                                  const Date& page) {
    // The all-day flag comes from the whole record, while the times or the end date come from the
    // piece. As in timed_minutes(), one unreadable time puts both defaults in place.
    DayPageEvent event = day_page_event_of(record, page);
    event.all_day = record.flag("all_day").value_or(false);
    if (event.all_day) {
        event.end_date = end.date;
    } else {
        const auto start_minutes = read_time(format_hh_mm(start));
        const auto end_minutes = read_time(format_hh_mm(end));
        event.start_minutes = start_minutes && end_minutes ? *start_minutes : DEFAULT_START_MINUTES;
        event.end_minutes = start_minutes && end_minutes ? *end_minutes : DEFAULT_END_MINUTES;
    }
    return event;
}

}  // namespace

// Makes one complete page: it sets the bookmark that links aim at, gathers the day's events, draws
// them and ends the page. The bookmark has to come before show_page(), or it would belong to a
// later page.
void EnhancedPlannerGenerator::_generate_daily_page(Canvas& canvas, const Date& date) {
    canvas.bookmark_page("page" + std::to_string(_get_daily_page_number(date)));
    // The pieces of events that cross midnight are converted without being made as records.
    std::vector<DayPageEvent> day_events;
    // The two piece pointers work as a pair: only piece_start is tested, so a visit that passes it
    // must pass piece_end as well. Without them the record is converted whole.
    _day_map.visit(
        date, [&](const Event* record, const DateTime* piece_start, const DateTime* piece_end) {
            if (!record)
                return;
            day_events.push_back(piece_start
                                     ? piece_day_page_event(*record, *piece_start, *piece_end, date)
                                     : record_day_page_event(*record, date));
        });
    // Hours such as 20 to 2 make the last hour smaller than the first. Equal hours do not count as
    // running past midnight.
    if (_settings.end_hour < _settings.start_hour) {
        // The grid runs past midnight: its timed events come from the whole span it shows.
        std::erase_if(day_events, [](const DayPageEvent& e) { return !e.all_day; });
        // The day's own timed events were erased first, so an event is not listed both as a piece
        // and as a whole. All-day events keep their place at the front of the list.
        std::vector<DayPageEvent> overnight = _overnight_events_for(date);
        day_events.insert(day_events.end(), std::make_move_iterator(overnight.begin()),
                          std::make_move_iterator(overnight.end()));
    }
    draw_daily_page(canvas, date, day_events, _settings.start_hour, _settings.end_hour,
                    _settings.show_todos);
    canvas.show_page();
}

// Keeps the order of the records and skips null ones, so the result can be shorter than the input.
std::vector<DayPageEvent> EnhancedPlannerGenerator::_convert_events_to_original_format(
    const EventList& events, const Date& date) const {
    std::vector<DayPageEvent> converted;
    converted.reserve(events.size());
    for (const EventPtr& record : events) {
        if (record)
            converted.push_back(record_day_page_event(*record, date));
    }
    return converted;
}

// Prepares the list that _overnight_events_for() searches for each page. render() fills it once
// per run, before the pages are drawn, and only when the hours run past midnight.
void EnhancedPlannerGenerator::_collect_overnight_events(const DayMap& day_map) {
    _overnight_events.clear();
    for (const auto& [key, records] : day_map) {
        // The map's key stands in for a missing start date. A key that is no date matters only to
        // records without a start date of their own, which are then skipped.
        const auto key_date = parse_iso_date(key);
        for (const EventPtr& record : records) {
            if (!record || record->flag("all_day").value_or(false))
                continue;
            const Date* start_date = record->date("start_date");
            const Date* end_date = record->date("end_date");
            if (!start_date && !key_date)
                continue;
            const Date day = start_date ? *start_date : *key_date;
            auto [start_minutes, end_minutes] = timed_minutes(*record);
            // Minutes from midnight of `day`; an end that is not after the start makes a
            // zero-length event, which the layout stretches to the bottom of the grid.
            const long long span_days = end_date ? days_between(day, *end_date) : 0;
            // From 22:00 to 01:00 on the next date, start is 1320 and end is 1440 + 60 = 1500.
            // Without an end date the span is 0 days, so end would be 60 and is raised to 1320.
            const long long start = start_minutes;
            const long long end =
                std::max(start, span_days * MINUTES_PER_DAY + static_cast<long long>(end_minutes));
            _overnight_events.push_back({record, day, start, end});
        }
    }
}

// Picks the collected events that touch the hours shown on this page and shifts their minutes so
// that 0 is midnight of the page's date. An event can be returned for several pages.
std::vector<DayPageEvent> EnhancedPlannerGenerator::_overnight_events_for(const Date& page) const {
    const int top = grid_top_minutes(_settings.start_hour);
    const int bottom = grid_bottom_minutes(_settings.start_hour, _settings.end_hour);
    std::vector<DayPageEvent> result;
    for (const OvernightEvent& overnight : _overnight_events) {
        // Pages from the day before the event's day to the last day it reaches may meet it.
        const long long days_after = days_between(overnight.day, page);
        // A value of -1 means the event's day is the one after the page, whose early hours the
        // grid may still show. This is a coarse filter: an end of exactly 1440 passes for the next
        // day too, and the overlap test below decides.
        if (days_after < -1 || days_after > overnight.end / MINUTES_PER_DAY)
            continue;
        // For an event from 1320 to 1500 seen from the page one day later, the offset is -1440 and
        // the event runs from -120 to 60. From the page one day earlier the offset is +1440.
        const long long offset = -days_after * MINUTES_PER_DAY;
        const long long page_start = overnight.start + offset;
        const long long page_end = overnight.end + offset;
        // An event that ends exactly at the grid top or starts exactly at its bottom does not meet
        // the grid. Zero-length events need their own test, since one that starts right at the top
        // would fail page_end > top.
        const bool meets = page_end > page_start ? page_start < bottom && page_end > top
                                                 : page_start >= top && page_start < bottom;
        if (!meets)
            continue;
        DayPageEvent event = day_page_event_of(*overnight.record, page);
        // Minutes from midnight of the page. Starts more than a day before it are drawn from
        // the grid top all the same, so the values stay in int range.
        event.start_minutes = static_cast<int>(std::max<long long>(page_start, -MINUTES_PER_DAY));
        // A page_end of 14400, ten days after the page's midnight, is stored as 4320.
        event.end_minutes = static_cast<int>(std::min<long long>(page_end, 3 * MINUTES_PER_DAY));
        result.push_back(std::move(event));
    }
    return result;
}

// Draws from the top down; y grows upwards, so each step subtracts. The grid comes before the
// events because later drawing lies over earlier drawing, and the to-do list starts from wherever
// the last hour row ended.
void EnhancedPlannerGenerator::draw_daily_page(Canvas& canvas, const Date& date,
                                               const std::vector<DayPageEvent>& events,
                                               int start_hour, int end_hour, bool show_todos) {
    // The offsets run leftwards from the title, so the circles read Y, M, W. They lie 18 points
    // apart, which leaves 6 between circles of radius 6.
    draw_page_header(canvas, daily_title(date),
                     {{"Y", 52, "page1"},
                      {"M", 34, "month" + std::to_string(date.month)},
                      {"W", 16, week_destination_for_date(date)}});

    const double right = right_edge();
    const double separator_y = header_baseline() - 8;
    const double grid_top = header_baseline() - 12;
    // Half of what the time column and a gap of 6 leave; the other half of each row stays free
    // beside the events.
    const double event_column_width = (content_width() - TIME_COLUMN_WIDTH - 6) * 0.5;
    // A taller page gives the hour rows their share of the extra height, so the hours and the
    // to-do list keep their part of the page (and longer titles get more lines).
    const double hour_height = HOUR_ROW_HEIGHT * (page_height() / REMARKABLE_HEIGHT);
    const double half_hour = hour_height / 2;
    canvas.set_stroke_color(colors::LIGHT_GREY);
    canvas.set_line_width(0.5);
    canvas.line(PAGE_MARGIN, separator_y, right, separator_y);

    std::vector<DayPageEvent> all_day;
    // Only the band needs this filtered copy. _draw_events() later gets the full list together
    // with the band flag.
    std::copy_if(events.begin(), events.end(), std::back_inserter(all_day),
                 [](const DayPageEvent& e) { return e.all_day; });
    const bool band = !all_day.empty();
    double row_top = grid_top;
    // The band takes exactly one hour row and pushes the whole grid down by it. Without all-day
    // events the hours start at grid_top and nothing is reserved.
    if (band) {
        canvas.set_fill_color(colors::BLACK);
        canvas.set_font(FONT_BOLD(), 9);
        canvas.draw_string(PAGE_MARGIN, grid_top - half_hour, "All Day");
        _draw_all_day_events(canvas, all_day, EVENT_COLUMN_START, event_column_width,
                             grid_top - hour_height, hour_height);
        canvas.set_stroke_color(colors::GREY);
        canvas.set_line_width(0.5);
        canvas.line(PAGE_MARGIN, grid_top - hour_height, right, grid_top - hour_height);
        row_top -= hour_height;
    }

    // Labels, half-hour lines and hour lines each in one pass, so the page switches line
    // colour and width only twice.
    const int rows = grid_row_count(start_hour, end_hour);
    // Captures row_top by reference, so row_top must keep its value until the last grid line is
    // drawn.
    const auto row_top_of = [&](int row) { return row_top - row * hour_height; };
    canvas.set_fill_color(colors::BLACK);
    canvas.set_font(FONT_BOLD(), 9);
    for (int row = 0; row < rows; ++row) {
        // The remainder carries labels past midnight: with a start hour of 20, row 5 is hour 25
        // and is labelled as hour 1.
        canvas.draw_string(PAGE_MARGIN, row_top_of(row) - half_hour,
                           _format_hour_label((start_hour + row) % 24));
    }
    canvas.set_stroke_color(colors::LIGHT_GREY);
    canvas.set_line_width(0.25);
    for (int row = 0; row < rows; ++row) {
        const double y = row_top_of(row) - half_hour;
        canvas.line(EVENT_COLUMN_START, y, right, y);
    }
    canvas.set_stroke_color(colors::GREY);
    canvas.set_line_width(0.5);
    for (int row = 0; row < rows; ++row) {
        const double y = row_top_of(row) - hour_height;
        canvas.line(PAGE_MARGIN, y, right, y);
    }
    // From here on row_top_of() would count from the bottom of the grid, so it must not be called
    // again.
    row_top = row_top_of(rows);
    const double schedule_bottom = row_top;

    _draw_events(canvas, date, events, EVENT_COLUMN_START, event_column_width, hour_height,
                 start_hour, end_hour, band);

    if (show_todos) {
        // The band costs the list one of its four rows, and a grid of 11 or more hours draws the
        // rows at three quarters of their normal distance.
        _draw_todo_section(canvas, schedule_bottom, band ? 3 : 4, rows >= 11 ? 0.75 : 1.0);
    }
}

// Lays out up to three boxes side by side. With full-width events they share the space up to the
// right edge equally; otherwise the first fills the event column and the others share the area to
// its right.
void EnhancedPlannerGenerator::_draw_all_day_events(Canvas& canvas,
                                                    const std::vector<DayPageEvent>& events,
                                                    double x_start, double column_width,
                                                    double band_bottom, double row_height) const {
    const int boxes = std::min(static_cast<int>(events.size()), MAX_ALL_DAY_BOXES);
    const int overflow = static_cast<int>(events.size()) - boxes;
    // Leaves 3 points free above and below each box within the band.
    const double box_height = row_height - 6;
    const double box_bottom = band_bottom + 3;
    const std::string& bold = FONT_BOLD();
    for (int i = 0; i < boxes; ++i) {
        const DayPageEvent& event = events[static_cast<size_t>(i)];
        double x = 0, width = 0;
        if (_settings.full_width_events) {
            // Each box gives up 2 points on both sides, so neighbours stand 4 points apart.
            const double share = (right_edge() - x_start) / boxes;
            x = x_start + i * share + 2;
            width = share - 4;
        } else if (i == 0) {
            x = x_start;
            width = column_width;
        } else {
            // Reached only for the second box onwards, so boxes - 1 is at least 1 and the division
            // below holds. With two boxes the second takes the whole area; with three, each takes
            // half.
            const double notes_left = x_start + column_width + 10;
            const double share = (right_edge() - notes_left) / (boxes - 1);
            x = notes_left + (i - 1) * share;
            width = share;
        }
        _draw_rounded_rect(canvas, x, box_bottom, width, box_height, 2,
                           _get_event_color(event.source_url), false);

        // Allows 4 points per unit after 12 points of padding: a box 100 points wide gives (100 -
        // 12) / 4 = 22.
        const int budget = static_cast<int>((width - 12) / 4);
        const std::vector<std::string> lines = _wrap_text(event.title, budget, 2);
        canvas.set_fill_color(colors::WHITE);
        canvas.set_font(bold, 8);
        // A single line sits around the middle of the box. Otherwise a block of two 9-point lines
        // is centred: in a box 24 points high the baselines lie 14 and 5 points above its bottom.
        // An empty list draws nothing.
        if (lines.size() == 1) {
            canvas.draw_string(x + 4, box_bottom + box_height / 2 - 3, lines.front());
        } else {
            double baseline = box_bottom + (box_height - 18) / 2 + 9 + 2;
            for (const std::string& line : lines) {
                canvas.draw_string(x + 4, baseline, line);
                baseline -= 9;
            }
        }
        canvas.set_fill_color(colors::BLACK);
    }
    // Written 2 points beyond the right edge, in the margin, so it covers no box. Five events give
    // "+2".
    if (overflow > 0) {
        canvas.set_fill_color(colors::BLACK);
        canvas.set_font(bold, 8);
        canvas.draw_string(right_edge() + 2, band_bottom + row_height / 2 - 3,
                           "+" + std::to_string(overflow));
    }
}

// Fills with the default event colour when `color` cannot be read. It leaves fill and stroke black
// and the line width at 0.5, so callers must set their own colours after it, as the all-day titles
// do with white.
void EnhancedPlannerGenerator::_draw_rounded_rect(Canvas& canvas, double x, double y, double width,
                                                  double height, double radius,
                                                  std::string_view color, bool border) const {
    canvas.set_fill_color(Color::from_hex(color).value_or(colors::DEFAULT_EVENT));
    if (border) {
        canvas.set_stroke_color(colors::WHITE);
        canvas.set_line_width(1.5);
        canvas.round_rect(x, y, width, height, radius, true, true);
    } else {
        canvas.round_rect(x, y, width, height, radius, false, true);
    }
    canvas.set_fill_color(colors::BLACK);
    canvas.set_stroke_color(colors::BLACK);
    canvas.set_line_width(0.5);
}

// Spreads the rows over the space between the schedule and the bottom margin. The early return
// also keeps `rows` from dividing by zero.
void EnhancedPlannerGenerator::_draw_todo_section(Canvas& canvas, double top_y, int rows,
                                                  double multiplier) const {
    if (rows < 1)
        return;
    double y = top_y - 14;
    // With y 100 points above the margin and 4 rows, the pitch is (100 + 22) / 4 = 30.5, or about
    // 22.9 with a multiplier of 0.75, which leaves room below the list.
    const double pitch = (y - PAGE_MARGIN + 22) * multiplier / rows;
    canvas.set_fill_color(colors::BLACK);
    canvas.set_stroke_color(colors::BLACK);
    for (int row = 0; row < rows; ++row) {
        canvas.set_line_width(0.5);
        // The tick box stands on the same y as its writing line, which starts 6 points to the
        // right of it. The two widths differ, so both are set again for each row.
        canvas.rect(PAGE_MARGIN, y - 10, 10, 10, true, false);
        canvas.set_line_width(0.3);
        canvas.line(PAGE_MARGIN + 10 + 6, y - 10, right_edge(), y - 10);
        y -= pitch;
    }
}

}  // namespace orvela
