/*
 * Renders whole planners with a chosen number of note pages and checks what the canvas recorded on
 * the pages after one fixed day. The settings helper feeds RenderedPlanner, page_of() finds the
 * daily page, and the notes are reached by adding one or two to that number. Texts, circles, links
 * and lines are then compared with positions worked out from the header baseline and the
 * right-aligned title.
 */
#include <gtest/gtest.h>

#include "core/utils/fonts.h"
#include "daily_fixture.h"

namespace orvela::testing {
namespace {

const Date DAY{2026, 3, 4};

PlannerSettings note_settings(int note_pages, bool lines) {
    PlannerSettings settings;
    settings.year = 2026;
    settings.daily_note_pages = note_pages;
    settings.show_note_lines = lines;
    return settings;
}

TEST(NotePage, FollowsItsDayWithTheWayBack) {
    TempHome home;
    const RenderedPlanner planner(note_settings(2, true), {});
    const int daily = planner.page_of(DAY);
    // Two note pages sit between neighbouring days, so the next day starts 1 + 2 = 3 pages later.
    EXPECT_EQ(planner.page_of(add_days(DAY, 1)), daily + 3);
    const std::string title = EnhancedPlannerGenerator::daily_title(DAY);
    // The title ends at the right edge, so its left end moves with its width; the circles are
    // placed from that left end.
    const double title_left = RIGHT_EDGE - string_width(title, FONT_BOLD(), 12);
    const std::string day_name =
        "page" + std::to_string(planner.generator._get_daily_page_number(DAY));
    const std::string week_name = planner.generator.week_destination_for_date(DAY);
    // The daily page's "W" circle and the notes' lead to the same week.
    std::string daily_week;
    for (const DrawOp& link : planner.ops(daily, DrawOp::Kind::link)) {
        if (link.text.starts_with("week"))
            daily_week = link.text;
    }
    EXPECT_EQ(daily_week, week_name);

    for (int note : {daily + 1, daily + 2}) {
        SCOPED_TRACE("page " + std::to_string(note));
        EXPECT_TRUE(planner.ops(note, DrawOp::Kind::bookmark).empty());
        const auto texts = planner.canvas.texts(note);
        // Whole-list equality also fixes the drawing order and rules out any further text on the
        // page.
        EXPECT_EQ(texts, (std::vector<std::string>{title, "D", "Y", "M", "W"}));
        const auto circles = planner.ops(note, DrawOp::Kind::circle);
        const auto links = planner.ops(note, DrawOp::Kind::link);
        ASSERT_EQ(circles.size(), 4u);
        ASSERT_EQ(links.size(), 4u);
        // One offset per letter in the order D, Y, M, W: the circles stand 18 apart, W nearest to
        // the title.
        const double offsets[] = {70, 52, 34, 16};
        const std::string targets[] = {day_name, "page1", "month3", week_name};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(circles[i].x1, title_left - offsets[i], 1e-6);
            EXPECT_NEAR(circles[i].y1, HEADER_BASELINE + 4, 1e-6);
            EXPECT_EQ(links[i].text, targets[i]);
        }
    }
}

TEST(NotePage, RuledLinesOnAndOff) {
    TempHome home;
    for (bool lines : {true, false}) {
        SCOPED_TRACE(lines ? "lines on" : "lines off");
        const RenderedPlanner planner(note_settings(1, lines), {});
        const auto drawn = planner.ops(planner.page_of(DAY) + 1, DrawOp::Kind::line);
        // Entry 0 is the rule under the header, drawn in both modes; 18 writing lines follow it
        // when they are on.
        ASSERT_EQ(drawn.size(), lines ? 19u : 1u);
        EXPECT_NEAR(drawn[0].y1, HEADER_BASELINE - 12, 1e-6);
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].stroke_color, colors::LIGHT_GREY);
            EXPECT_EQ(drawn[i].line_width, 0.5);
            EXPECT_EQ(drawn[i].x1, PAGE_MARGIN);
            EXPECT_NEAR(drawn[i].x2, RIGHT_EDGE, 1e-9);
            EXPECT_EQ(drawn[i].y1, drawn[i].y2);
            if (i > 0) {
                // Writing line i is number i - 1 of the ruled block, since the header rule holds
                // index 0. The last one, i = 18, lies 30.5 + 17 * 20 = 370.5 below the header
                // baseline.
                EXPECT_NEAR(drawn[i].y1, HEADER_BASELINE - 30.5 - 20.0 * static_cast<double>(i - 1),
                            1e-6);
            }
        }
        if (lines) {
            EXPECT_NEAR(drawn.back().y1, 44.05, 0.01);
        }
    }
}

TEST(NotePage, NoneWithoutNotePages) {
    TempHome home;
    const RenderedPlanner planner(note_settings(0, true), {});
    EXPECT_EQ(planner.page_of(add_days(DAY, 1)), planner.page_of(DAY) + 1);
    // The page count the generator announces must match the page the canvas stands on after the
    // whole render.
    EXPECT_EQ(planner.canvas.page, planner.generator.total_pages());
}

}  // namespace
}  // namespace orvela::testing
