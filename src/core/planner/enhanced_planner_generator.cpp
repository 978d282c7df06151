/*
 * Checks the planner settings and drives the drawing of the whole document: the year page, twelve
 * months, the weeks, then each day followed by its note pages. The constructor fixes the page
 * size, and render() prepares the events and colours that the page methods then read from members.
 * The week and page numbering here supplies the names that bookmarks and links share, so both
 * sides must get them from the same methods. The header, hour label and event colour helpers serve
 * the individual pages.
 */
#include "core/planner/enhanced_planner_generator.h"

#include <cstdio>
#include <stdexcept>

#include "core/utils/date_utils.h"
#include "core/utils/fonts.h"

namespace orvela {

namespace {

constexpr double CIRCLE_RADIUS = 6;

// The Sunday or Monday on or before `date`.
Date week_start_on_or_before(const Date& date, bool week_starts_sunday) {
    // For a Wednesday monday0 is 2, which goes back 3 days to Sunday or 2 to Monday. The remainder
    // turns a Sunday's 6 + 1 into 0, so a Sunday is its own week start.
    const int monday0 = weekday_monday0(date);
    const int back = week_starts_sunday ? (monday0 + 1) % 7 : monday0;
    return add_days(date, -back);
}

}  // namespace

// Rejects settings the later code cannot work with, before the page size is computed: the density
// is a divisor there. An end hour before the start hour is allowed and means a grid that runs past
// midnight.
EnhancedPlannerGenerator::EnhancedPlannerGenerator(PlannerSettings settings) : _settings(settings) {
    if (_settings.year < 1 || _settings.year > 9999) {
        throw std::invalid_argument("The planner year must lie between 1 and 9999.");
    }
    if (_settings.start_hour < 0 || _settings.start_hour > 23 || _settings.end_hour < 0 ||
        _settings.end_hour > 23) {
        throw std::invalid_argument("The first and last hour must lie between 0 and 23.");
    }
    if (_settings.daily_note_pages < 0) {
        throw std::invalid_argument("The number of note pages cannot be negative.");
    }
    const DeviceProfile& device = _settings.device;
    if (device.width_pixels <= 0 || device.height_pixels <= 0 || device.pixels_per_inch <= 0) {
        throw std::invalid_argument("The tablet's screen size and density must be positive.");
    }
    _page_width = device.page_width();
    _page_height = device.page_height();
}

// Can be called repeatedly, as it replaces the events and colours of the last run. Both pointers
// may be null. Events and fonts must be ready before the first page, because the pages measure
// text and look up events while drawing.
void EnhancedPlannerGenerator::render(Canvas& canvas, const DayMap* day_map,
                                      const CalendarColors* calendar_colors) {
    // Nothing of an earlier run carries over: without events every page is drawn empty.
    _day_map = PreparedDayMap();
    _overnight_events.clear();
    if (day_map && !day_map->empty()) {
        // The range includes the days of neighbouring years that the first and last week show.
        const auto [first_shown, last_shown] = shown_days();
        _day_map = PreparedDayMap(*day_map, first_shown, last_shown, _settings.start_hour,
                                  _settings.end_hour);
        if (_settings.end_hour < _settings.start_hour)
            _collect_overnight_events(*day_map);
    }
    _calendar_colors = calendar_colors ? *calendar_colors : CalendarColors{};
    register_fonts();

    _generate_year_view(canvas);
    for (int month = 1; month <= 12; ++month)
        _generate_month_view(canvas, month);
    _generate_week_views(canvas);
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= days_in_month(_settings.year, month); ++day) {
            const Date date{_settings.year, month, day};
            _generate_daily_page(canvas, date);
            for (int note = 1; note <= _settings.daily_note_pages; ++note) {
                _generate_note_page(canvas, date, note);
            }
        }
    }
    canvas.save();
}

// With Sunday weeks, week 1 is the one that holds 1 January. If that is a Wednesday, the following
// Sunday lies 7 days after the first week start and gives 7 / 7 + 1 = 2. With Monday weeks the ISO
// number applies, so early January can belong to week 52 or 53.
int EnhancedPlannerGenerator::_get_week_number_for_date(const Date& date) const {
    if (_settings.week_starts_sunday) {
        const Date first = week_start_on_or_before(Date{_settings.year, 1, 1}, true);
        const Date sunday = week_start_on_or_before(date, true);
        return static_cast<int>(days_between(first, sunday) / 7 + 1);
    }
    return iso_week_number(date);
}

// 31 December may already lie in ISO week 1 of the next year, so its number cannot be used
// directly: anything other than 53 means the year has 52 weeks.
int EnhancedPlannerGenerator::_get_total_weeks_in_year() const {
    const Date last{_settings.year, 12, 31};
    if (_settings.week_starts_sunday)
        return _get_week_number_for_date(last);
    return iso_week_number(last) == 53 ? 53 : 52;
}

// Numbers the days consecutively after the year page, the months and the weeks; with 52 weeks 1
// January gets 65. Note pages are not counted, so the number identifies a day.
int EnhancedPlannerGenerator::_get_daily_page_number(const Date& date) const {
    return 13 + _get_total_weeks_in_year() +
           static_cast<int>(days_between(Date{_settings.year, 1, 1}, date));
}

// Lists every week that touches the year. The first start can lie in the previous year, and the
// list is never empty.
std::vector<Date> EnhancedPlannerGenerator::week_starts() const {
    std::vector<Date> starts;
    const Date last{_settings.year, 12, 31};
    for (Date s = week_start_on_or_before(Date{_settings.year, 1, 1}, _settings.week_starts_sunday);
         s <= last; s = add_days(s, 7)) {
        starts.push_back(s);
    }
    return starts;
}

Date EnhancedPlannerGenerator::week_start_for(const Date& date) const {
    return week_start_on_or_before(date, _settings.week_starts_sunday);
}

// Gives each week page a distinct name. For 2024 with Monday weeks, the last page is ISO week 1 of
// 2025 and shares its number with the first page, so it becomes "week1-2025" while the first stays
// "week1".
std::string EnhancedPlannerGenerator::week_destination(const Date& week_start) const {
    const int number = _get_week_number_for_date(week_start);
    std::string name = "week" + std::to_string(number);
    if (_settings.week_starts_sunday)
        return name;
    // ISO weeks belong to the year of their Thursday. Only the first and the last page can
    // belong to another ISO year; such a page is renamed when another page shares its number.
    const int iso_year = add_days(week_start, 3).year;
    if (iso_year == _settings.year)
        return name;
    for (const Date& other : week_starts()) {
        if (other != week_start && _get_week_number_for_date(other) == number) {
            return name + "-" + std::to_string(iso_year);
        }
    }
    return name;
}

std::string EnhancedPlannerGenerator::week_destination_for_date(const Date& date) const {
    return week_destination(week_start_for(date));
}

// The 13 are the year page and twelve months. With 53 week pages, 365 days and no note pages the
// total is 13 + 53 + 365 = 431.
int EnhancedPlannerGenerator::total_pages() const {
    return 13 + static_cast<int>(week_starts().size()) +
           days_in_year(_settings.year) * (1 + _settings.daily_note_pages);
}

std::string EnhancedPlannerGenerator::_get_event_color(const Event& event) const {
    const std::string* source = event.text("source_url");
    return _get_event_color(source ? std::optional<std::string>(*source) : std::nullopt);
}

std::string EnhancedPlannerGenerator::_get_event_color(
    const std::optional<std::string>& source_url) const {
    // The source must match a key of the colour map exactly; a missing, empty or unknown one gets
    // the fallback colour.
    if (source_url && !source_url->empty()) {
        if (auto found = _calendar_colors.find(*source_url); found != _calendar_colors.end()) {
            return found->second;
        }
    }
    return "#4A4A4A";
}

// Expects 0 to 23, so callers reduce hours past midnight first. On the 12-hour clock 0 is "12 AM"
// and 13 is "1 PM".
std::string EnhancedPlannerGenerator::_format_hour_label(int hour) const {
    char buffer[16];
    if (_settings.use_24hr_clock) {
        std::snprintf(buffer, sizeof buffer, "%02d:00", hour);
    } else if (hour == 0) {
        return "12 AM";
    } else if (hour < 12) {
        std::snprintf(buffer, sizeof buffer, "%d AM", hour);
    } else if (hour == 12) {
        return "12 PM";
    } else {
        std::snprintf(buffer, sizeof buffer, "%d PM", hour - 12);
    }
    return buffer;
}

// Turns "14:05" into "2:05pm" and "00:00" into "12am". A text it cannot read comes back unchanged,
// including one with seconds, since everything after the first colon must be one or two digits.
std::string EnhancedPlannerGenerator::_format_event_time(std::string_view time) const {
    if (_settings.use_24hr_clock)
        return std::string(time);
    const size_t colon = time.find(':');
    const auto read = [](std::string_view digits, int& value) {
        if (digits.empty() || digits.size() > 2)
            return false;
        value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        return true;
    };
    int hour = 0, minute = 0;
    if (colon == std::string_view::npos || !read(time.substr(0, colon), hour) ||
        !read(time.substr(colon + 1), minute) || hour > 23 || minute > 59) {
        return std::string(time);
    }
    // "9am", "9:30am", "12pm": no leading zero, minutes only when there are some.
    std::string text = std::to_string(hour % 12 == 0 ? 12 : hour % 12);
    if (minute != 0) {
        text += ':';
        append_two_digits(text, minute);
    }
    text += hour < 12 ? "am" : "pm";
    return text;
}

// Sets the title against the right margin and places the circles from its left end, so they shift
// with the title's length. Each circle's link covers the square around it.
void EnhancedPlannerGenerator::draw_page_header(
    Canvas& canvas, std::string_view title, const std::vector<NavigationCircle>& circles) const {
    const std::string& bold = FONT_BOLD();
    const double title_width = string_width(title, bold, 12);
    const double title_left = _page_width - PAGE_MARGIN - title_width;
    const double baseline = header_baseline();
    canvas.set_fill_color(colors::BLACK);
    canvas.set_font(bold, 12);
    canvas.draw_string(title_left, baseline, title);
    for (const NavigationCircle& circle : circles) {
        const double cx = title_left - circle.offset;
        const double cy = baseline + 4;
        canvas.set_stroke_color(colors::BLACK);
        canvas.set_line_width(1);
        canvas.circle(cx, cy, CIRCLE_RADIUS, true, false);
        canvas.set_fill_color(colors::BLACK);
        canvas.set_font(bold, 8);
        // Half the letter's width is subtracted to centre it in the circle.
        canvas.draw_string(cx - string_width(circle.letter, bold, 8) / 2, cy - 3, circle.letter);
        canvas.link_rect(cx - CIRCLE_RADIUS, cy - CIRCLE_RADIUS, cx + CIRCLE_RADIUS,
                         cy + CIRCLE_RADIUS, circle.destination);
    }
}

std::optional<DayEvents> EnhancedPlannerGenerator::events_for(const Date& date,
                                                              size_t limit) const {
    return _day_map.events(date, limit);
}

// The last week start plus 6 days reaches 31 December or later, so the span covers the full weeks
// at both ends of the year.
std::pair<Date, Date> EnhancedPlannerGenerator::shown_days() const {
    const std::vector<Date> starts = week_starts();
    return {starts.front(), std::max(Date{_settings.year, 12, 31}, add_days(starts.back(), 6))};
}

// The "%.*s" fields take the length of each name, so the names need not end in a zero.
std::string EnhancedPlannerGenerator::daily_title(const Date& date) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*s, %.*s %02d, %04d",
                  static_cast<int>(abbreviated_weekday_name(date).size()),
                  abbreviated_weekday_name(date).data(),
                  static_cast<int>(abbreviated_month_name(date.month).size()),
                  abbreviated_month_name(date.month).data(), date.day, date.year);
    return buffer;
}

}  // namespace orvela
