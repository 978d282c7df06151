// Renders a planner on a recording canvas and picks out the operations of one named page.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar/day_map.h"
#include "core/planner/enhanced_planner_generator.h"
#include "support/recording_canvas.h"
#include "support/temp_home.h"

namespace orvela::testing {

inline constexpr double EPS = 1e-9;
inline constexpr const char* WORK = "https://example.com/work.ics";
inline constexpr const char* WORK_COLOR = "#1F77B4";

// A timed event as the parser makes it (no start/end, so the multi-day split keeps it).
EventPtr timed_event(const std::string& title, const std::string& start_time,
                     const std::string& source = WORK);
EventPtr all_day_event(const std::string& title, const std::string& source = WORK);
// n timed events "Event 1" .. "Event n" at 09:00.
EventList numbered_events(int n);

// The 2026 planner with day pages from 8 to 18.
PlannerSettings settings_2026(bool week_starts_sunday, bool use_24hr_clock = false);

// Checks that `drawn` is the longest prefix of `title` (whole characters) that fits
// `available` in the event-box font with ".." behind it.
void expect_longest_fitting_prefix(const std::string& drawn, const std::string& title,
                                   double available);

class RenderedPlanner {
  public:
    RenderedPlanner(const PlannerSettings& settings, const DayMap& day_map,
                    const CalendarColors& colors = {{WORK, WORK_COLOR}});

    // Page index of the page bookmarked `name`; fails the test when there is none.
    int page(std::string_view name) const;
    std::vector<DrawOp> ops(std::string_view page_name, DrawOp::Kind kind) const;
    std::vector<DrawOp> texts(std::string_view page_name) const {
        return ops(page_name, DrawOp::Kind::text);
    }
    std::vector<DrawOp> links(std::string_view page_name) const {
        return ops(page_name, DrawOp::Kind::link);
    }
    // Texts whose baseline lies within [bottom, top] and left end within [left, right].
    std::vector<DrawOp> texts_in(std::string_view page_name, double left, double bottom,
                                 double right, double top) const;
    std::vector<DrawOp> boxes_in(std::string_view page_name, double left, double bottom,
                                 double right, double top) const;

    EnhancedPlannerGenerator generator;
    RecordingCanvas canvas;
};

// Every test: HOME in a temporary folder, fonts from the source tree's resources.
class PlannerPageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    TempHome home;
};

}  // namespace orvela::testing
