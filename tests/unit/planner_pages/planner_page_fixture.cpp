/*
 * Builds sample events and settings, draws a whole planner onto a recording canvas and picks
 * recorded operations out again by page and position. Constructing a RenderedPlanner renders once;
 * later queries read that recording. A query resolves the page name through its bookmark, filters
 * by operation kind and then, where asked, by coordinates. Text widths depend on the fonts
 * registered in the suite set-up, which therefore runs before the suite's tests render or measure.
 */
#include "planner_page_fixture.h"

#include <filesystem>

#include "core/utils/fonts.h"
#include "core/utils/utf8.h"

namespace orvela::testing {

EventPtr timed_event(const std::string& title, const std::string& start_time,
                     const std::string& source) {
    auto event = std::make_shared<Event>();
    event->set("title", title);
    event->set("source_url", source);
    event->set("all_day", false);
    event->set("start_time", start_time);
    event->set("end_time", std::string("23:00"));
    return event;
}

EventPtr all_day_event(const std::string& title, const std::string& source) {
    auto event = std::make_shared<Event>();
    event->set("title", title);
    event->set("source_url", source);
    event->set("all_day", true);
    return event;
}

EventList numbered_events(int n) {
    EventList events;
    for (int i = 1; i <= n; ++i)
        events.push_back(timed_event("Event " + std::to_string(i), "09:00"));
    return events;
}

PlannerSettings settings_2026(bool week_starts_sunday, bool use_24hr_clock) {
    PlannerSettings settings;
    settings.year = 2026;
    settings.week_starts_sunday = week_starts_sunday;
    settings.use_24hr_clock = use_24hr_clock;
    settings.start_hour = 8;
    settings.end_hour = 18;
    return settings;
}

void expect_longest_fitting_prefix(const std::string& drawn, const std::string& title,
                                   double available) {
    SCOPED_TRACE(title);
    // Guards the subtraction below, which would wrap round for a text shorter than the dots.
    ASSERT_GE(drawn.size(), 2u);
    ASSERT_EQ(drawn.substr(drawn.size() - 2), "..");
    const std::u32string prefix = utf8_to_code_points(drawn.substr(0, drawn.size() - 2));
    const std::u32string whole = utf8_to_code_points(title);
    // A strictly shorter prefix leaves a character to add in the last check.
    ASSERT_LT(prefix.size(), whole.size());
    EXPECT_EQ(whole.substr(0, prefix.size()), prefix);
    // Three or more characters rule out the fallback for narrow boxes, so callers must pass widths
    // where three fit.
    EXPECT_GT(prefix.size(), 2u);
    EXPECT_LE(string_width(drawn, FONT_BOLD(), 5), available);
    // One more character would not fit.
    EXPECT_GT(string_width(code_points_to_utf8(whole.substr(0, prefix.size() + 1)) + "..",
                           FONT_BOLD(), 5),
              available);
}

RenderedPlanner::RenderedPlanner(const PlannerSettings& settings, const DayMap& day_map,
                                 const CalendarColors& colors)
    : generator(settings) {
    // Callers pass temporaries for the day map and colours, so these pointers are good only while
    // the constructor runs.
    generator.render(canvas, &day_map, &colors);
}

int RenderedPlanner::page(std::string_view name) const {
    for (const DrawOp& op : canvas.of_kind(DrawOp::Kind::bookmark)) {
        if (op.text == name)
            return op.page;
    }
    ADD_FAILURE() << "no page named " << name;
    return -1;
}

std::vector<DrawOp> RenderedPlanner::ops(std::string_view page_name, DrawOp::Kind kind) const {
    const int index = page(page_name);
    // An unknown name has already failed the test in page(), and gives an empty list here so that
    // -1 is not used as a page filter.
    return index < 0 ? std::vector<DrawOp>{} : canvas.of_kind(kind, index);
}

std::vector<DrawOp> RenderedPlanner::texts_in(std::string_view page_name, double left,
                                              double bottom, double right, double top) const {
    std::vector<DrawOp> result;
    for (const DrawOp& op : texts(page_name)) {
        // Only the start of the text counts, so one running past the right bound is still found.
        // Bounds are inclusive, which lets a caller search a single x.
        if (op.x1 >= left && op.x1 <= right && op.y1 >= bottom && op.y1 <= top) {
            result.push_back(op);
        }
    }
    return result;
}

std::vector<DrawOp> RenderedPlanner::boxes_in(std::string_view page_name, double left,
                                              double bottom, double right, double top) const {
    std::vector<DrawOp> result;
    for (const DrawOp& op : ops(page_name, DrawOp::Kind::round_rect)) {
        if (op.x1 >= left && op.x1 + op.x2 <= right && op.y1 >= bottom && op.y1 + op.y2 <= top) {
            result.push_back(op);
        }
    }
    return result;
}

void PlannerPageTest::SetUpTestSuite() {
    reregister_fonts_for_testing(std::filesystem::path(ORVELA_SOURCE_DIR) / "resources" / "fonts");
}

}  // namespace orvela::testing
