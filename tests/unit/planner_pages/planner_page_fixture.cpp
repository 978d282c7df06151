#include "planner_page_fixture.h"

#include <filesystem>

#include "core/utils/fonts.h"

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

RenderedPlanner::RenderedPlanner(const PlannerSettings& settings, const DayMap& day_map,
                                 const CalendarColors& colors)
    : generator(settings) {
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
    return index < 0 ? std::vector<DrawOp>{} : canvas.of_kind(kind, index);
}

std::vector<DrawOp> RenderedPlanner::texts_in(std::string_view page_name, double left,
                                              double bottom, double right, double top) const {
    std::vector<DrawOp> result;
    for (const DrawOp& op : texts(page_name)) {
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
