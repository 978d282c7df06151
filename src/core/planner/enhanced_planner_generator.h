// Turns one day map into the hyperlinked year planner: page order, destination names, the
// shared page header and links, event colours and time texts. Each page kind is drawn in its
// own file (year_page, month_page, week_page, daily_page, timed_layout, note_page).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/calendar/day_map.h"
#include "core/calendar/event.h"
#include "core/planner/day_page_event.h"
#include "core/planner/planner_settings.h"
#include "core/planner/prepared_day_map.h"
#include "core/utils/pdf_utils.h"

namespace orvela {

// Calendar source address -> "#RRGGBB".
using CalendarColors = std::map<std::string, std::string>;

// Layout values shared by the pages.
inline constexpr double PAGE_MARGIN = 18;
inline constexpr double TOP_PADDING = 30;
// On the default tablet's page; a generator gives those of its own page (content_width(),
// header_baseline()).
inline constexpr double CONTENT_WIDTH = REMARKABLE_WIDTH - 2 * PAGE_MARGIN;
inline constexpr double HEADER_BASELINE = REMARKABLE_HEIGHT - PAGE_MARGIN - TOP_PADDING;

// One navigation circle of a page header: letter, offset left of the title, target.
struct NavigationCircle {
    std::string letter;
    double offset;
    std::string destination;
};

class EnhancedPlannerGenerator {
  public:
    explicit EnhancedPlannerGenerator(PlannerSettings settings = {});

    // Draws every page and writes the PDF in one step at the end (through a temporary file in
    // the same folder). Throws std::runtime_error with a readable message; an earlier file at
    // `output_path` is then left as it was. Returns `output_path`.
    std::filesystem::path generate(const std::filesystem::path& output_path,
                                   const DayMap* day_map = nullptr,
                                   const CalendarColors* calendar_colors = nullptr);
    // The same pages drawn on any canvas (tests use a recording one); calls canvas.save().
    void render(Canvas& canvas, const DayMap* day_map = nullptr,
                const CalendarColors* calendar_colors = nullptr);

    const PlannerSettings& settings() const { return _settings; }

    // The page of the settings' tablet, in points, and the lengths every page takes from it.
    double page_width() const { return _page_width; }
    double page_height() const { return _page_height; }
    double content_width() const { return _page_width - 2 * PAGE_MARGIN; }
    double header_baseline() const { return _page_height - PAGE_MARGIN - TOP_PADDING; }
    // The right end of the lines and boxes of the daily and note pages.
    double right_edge() const { return _page_width - PAGE_MARGIN; }

    // Page map.
    int _get_week_number_for_date(const Date& date) const;
    int _get_total_weeks_in_year() const;
    int _get_daily_page_number(const Date& date) const;
    // First days of the week pages, in page order.
    std::vector<Date> week_starts() const;
    // The first day of the week page that shows `date`.
    Date week_start_for(const Date& date) const;
    // Destination name of the week page that starts on `week_start`. Monday-start weeks whose
    // ISO week number is used by two pages get "week{N}-{ISO year}" on the page that belongs
    // to another ISO year, so every name is unique.
    std::string week_destination(const Date& week_start) const;
    // Destination of the week page that shows `date`.
    std::string week_destination_for_date(const Date& date) const;
    int total_pages() const;

    // Shared helpers of the pages.
    std::string _get_event_color(const Event& event) const;
    std::string _get_event_color(const std::optional<std::string>& source_url) const;
    std::string _format_hour_label(int hour) const;
    std::string _format_event_time(std::string_view time) const;
    // Pieces are made for the days the planner shows only (see shown_days()).
    DayMap _split_multi_day_events(const DayMap& day_map) const;
    // The first and the last day the pages show: the first week page's first day and the
    // last week page's last day.
    std::pair<Date, Date> shown_days() const;
    // Title right-aligned at the header baseline, circles right to left.
    void draw_page_header(Canvas& canvas, std::string_view title,
                          const std::vector<NavigationCircle>& circles) const;
    // The first `limit` events of a day in the prepared map and how many it holds; nullopt
    // when the day has no key.
    std::optional<DayEvents> events_for(const Date& date, size_t limit = PreparedDayMap::ALL) const;
    // An event box of the month and week pages: the rounded box in the event's colour with
    // its time line (timed events with a start time) and its title line, in white bold 5 pt
    // at `text_x`. The title is shortened to the box width less 6. A null event draws as
    // a record without fields.
    void _draw_event_box(Canvas& canvas, const Event* event, double left, double bottom,
                         double width, double height, double text_x) const;
    // The title as drawn in an event box of `available_width`: whole when it fits, else its
    // longest prefix that fits with ".." behind it, else its first available_width / 8
    // characters with "..".
    static std::string _shorten_box_title(std::string_view title, double available_width);

    // Pages.
    void _generate_year_view(Canvas& canvas);
    void _draw_year_month_grid(Canvas& canvas, int month, double x, double y, double width,
                               double height);
    void _generate_month_view(Canvas& canvas, int month);
    void _draw_month_cell_events(Canvas& canvas, const Date& date, double cell_left,
                                 double cell_bottom, double cell_width, double cell_height);
    void _generate_week_views(Canvas& canvas);
    void _generate_week_page(Canvas& canvas, const Date& week_start);
    void _draw_week_row_events(Canvas& canvas, const Date& date, double left, double bottom,
                               double width, double height);
    void _generate_daily_page(Canvas& canvas, const Date& date);
    std::vector<DayPageEvent> _convert_events_to_original_format(const EventList& events,
                                                                 const Date& date) const;
    void draw_daily_page(Canvas& canvas, const Date& date, const std::vector<DayPageEvent>& events,
                         int start_hour, int end_hour, bool show_todos);
    void _generate_note_page(Canvas& canvas, const Date& date, int note_number);
    // Title of the daily and note pages: "Tue, Mar 04, 2025".
    static std::string daily_title(const Date& date);

    // ---- Daily page, timed layout and note pages (daily_page.cpp, timed_layout.cpp) ----
    void _draw_all_day_events(Canvas& canvas, const std::vector<DayPageEvent>& events,
                              double x_start, double column_width, double band_bottom,
                              double row_height) const;
    void _draw_rounded_rect(Canvas& canvas, double x, double y, double width, double height,
                            double radius = 3, std::string_view color = "#4A4A4A",
                            bool border = false) const;
    void _draw_todo_section(Canvas& canvas, double top_y, int rows = 4,
                            double multiplier = 1.0) const;
    void _draw_events(Canvas& canvas, const Date& date, const std::vector<DayPageEvent>& events,
                      double x_start, double column_width, double hour_height, int start_hour,
                      int end_hour, bool all_day_band) const;
    // When the last hour lies below the first, a daily page shows its date from the first
    // hour through midnight to the last hour of the next date. Its timed events are taken
    // from the unsplit day map, by the span they really cover, for each page they meet.
    void _collect_overnight_events(const DayMap& day_map);
    std::vector<DayPageEvent> _overnight_events_for(const Date& page) const;
    // ---- end of daily page block ----

  private:
    PlannerSettings _settings;
    double _page_width = REMARKABLE_WIDTH;
    double _page_height = REMARKABLE_HEIGHT;
    // A timed event of the unsplit day map for the pages whose hours run past midnight:
    // minutes from midnight of `day` (the end may lie many days later).
    struct OvernightEvent {
        EventPtr record;
        Date day;
        long long start = 0;
        long long end = 0;
    };

    PreparedDayMap _day_map;
    CalendarColors _calendar_colors;
    // Timed events for the daily pages whose hours run past midnight (daily_page.cpp), in
    // the day map's order; each page picks those that meet it.
    std::vector<OvernightEvent> _overnight_events;
};

}  // namespace orvela
