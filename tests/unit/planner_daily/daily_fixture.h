// Records for a day map and a planner rendered on the recording canvas, page by page.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/calendar/day_map.h"
#include "core/planner/enhanced_planner_generator.h"
#include "support/recording_canvas.h"
#include "support/temp_home.h"

namespace orvela::testing {

// Names a parameterised case after its `name` field.
struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return info.param.name;
    }
};

inline constexpr double FIRST_ROW_TOP = HEADER_BASELINE - 12;
inline constexpr double RIGHT_EDGE = REMARKABLE_WIDTH - PAGE_MARGIN;

// A timed record from "HH:MM" on `date` to "HH:MM" on `end_date` (default: the same date).
EventPtr timed_record(const std::string& title, const Date& date, const std::string& start,
                      const std::string& end, const std::string& source = "cal-a",
                      std::optional<Date> end_date = std::nullopt);
EventPtr all_day_record(const std::string& title, const Date& date,
                        const std::string& source = "cal-a",
                        std::optional<Date> end_date = std::nullopt);
// A day map keyed by each record's start date.
DayMap day_map_of(const EventList& records);

// Renders the whole planner and keeps the operations.
struct RenderedPlanner {
    RecordingCanvas canvas;
    EnhancedPlannerGenerator generator;

    RenderedPlanner(PlannerSettings settings, const DayMap& day_map,
                    const CalendarColors& colors = {});
    // Page index of the daily page of `date` (found by its destination name).
    int page_of(const Date& date) const;
    std::vector<DrawOp> ops(int page, DrawOp::Kind kind) const;
    std::vector<DrawOp> daily(const Date& date, DrawOp::Kind kind) const {
        return ops(page_of(date), kind);
    }
};

}  // namespace orvela::testing
