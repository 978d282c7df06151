// Timed boxes on the daily page, drawn through a whole planner on the recording canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/planner/timed_layout.h"
#include "core/utils/fonts.h"
#include "daily_fixture.h"

namespace orvela::testing {
namespace {

// Positions and sizes as the layout rules state them, to 0.01 pt: the first row top (no
// all-day band), and the boxes of one event (half or full width), of halves and of thirds.
constexpr double TOLERANCE = 0.01;
// Each hour row is 24 high and a box starts 1 below its row top. On a grid from 06:00, an event at
// 09:00 has its top at T - 3 * 24 - 1 = T - 73, and one hour gives a height of 24 - 1 = 23.
constexpr double T = 402.55;
constexpr double X = 60;
// An event without neighbours takes COLUMN_W, or FULL_W when full-width events are set; the half
// and third boxes below divide FULL_W.
constexpr double COLUMN_W = 80.09, FULL_W = 180.18;
// Two halves with a gap of 4 fill the full width: 2 * 88.09 + 4 = 180.18. The second begins at 60
// + 88.09 + 4 = 152.09.
constexpr double HALF_X = 152.09, HALF_W = 88.09;
// Three thirds with two gaps of 4 fill the same width up to rounding: 3 * 57.39 + 8 = 180.17. Each
// column begins 61.39 or 61.40 after the one before, which TOLERANCE absorbs.
constexpr double THIRD_X1 = 121.39, THIRD_X2 = 182.79, THIRD_W = 57.39;
constexpr double MARGIN_X = 244.18;  // hidden-event markers, 2 pt into the right margin
const Date DAY{2026, 3, 4};
// Two calendars with different colours, so a case chooses same-colour or different-colour
// neighbours through the source of its events.
const CalendarColors COLORS{{"cal-a", "#1E88E5"}, {"cal-b", "#E53935"}};

// Times are "HH:MM" on DAY, and an end may come before its start. Events belong to cal-a unless a
// case names another source.
struct TimedEvent {
    std::string title, start, end, source = "cal-a";
};
// Expected geometry given by the top edge, while the recorded rectangle holds its bottom edge and
// its height. The border flag stands for the white outline between overlapping boxes of one
// colour.
struct Box {
    double x, top, width, height;
    bool border = false;
};
struct Marker {
    std::string text;
    double baseline;
};
// Input and expected drawing of one day. Designated initializers must follow the order of the
// fields, so a new field has to go where the existing cases still compile.
struct LayoutCase {
    const char* name;
    // The last hour has a row of its own: 6 to 17 gives 12 rows and a grid that ends at 18:00.
    int start_hour = 6, end_hour = 17;
    bool full_width = false;
    std::vector<TimedEvent> events;
    std::vector<Box> boxes;
    // Cases that leave this out expect no marker, since the test compares the number of markers
    // too.
    std::vector<Marker> markers = {};
};

// Turns a case into event records, groups them by day and renders the whole planner, so the tests
// see the same path as a real page and not the layout alone. The result is built directly in the
// caller's variable.
RenderedPlanner render_day(const LayoutCase& c) {
    PlannerSettings settings;
    settings.year = 2026;
    settings.start_hour = c.start_hour;
    settings.end_hour = c.end_hour;
    settings.full_width_events = c.full_width;
    EventList records;
    for (const TimedEvent& e : c.events) {
        records.push_back(timed_record(e.title, DAY, e.start, e.end, e.source));
    }
    return RenderedPlanner(settings, day_map_of(records), COLORS);
}

class TimedLayout : public ::testing::TestWithParam<LayoutCase> {};

// Boxes are compared in the order they were drawn, so a case must list them in layout order: by
// start, then longest first.
TEST_P(TimedLayout, PlacesTheBoxesAndMarkers) {
    // Declared before the planner, so it is set up first and outlives everything drawn in the
    // test.
    TempHome home;
    const LayoutCase& c = GetParam();
    const RenderedPlanner planner = render_day(c);
    const auto boxes = planner.daily(DAY, DrawOp::Kind::round_rect);
    // An assertion, not an expectation: the loop indexes both lists by the same number, so it must
    // not run when their lengths differ.
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE("box " + std::to_string(i));
        EXPECT_NEAR(boxes[i].x1, c.boxes[i].x, TOLERANCE);
        // For a rounded rectangle x2 and y2 are the width and height, so the top edge is y1 + y2.
        EXPECT_NEAR(boxes[i].y1 + boxes[i].y2, c.boxes[i].top, TOLERANCE);
        EXPECT_NEAR(boxes[i].x2, c.boxes[i].width, TOLERANCE);
        EXPECT_NEAR(boxes[i].y2, c.boxes[i].height, TOLERANCE);
        EXPECT_EQ(boxes[i].radius, 2);
        EXPECT_TRUE(boxes[i].fill);
        EXPECT_EQ(boxes[i].stroke, c.boxes[i].border);
        if (c.boxes[i].border) {
            EXPECT_EQ(boxes[i].stroke_color, colors::WHITE);
            EXPECT_EQ(boxes[i].line_width, 1.5);
        }
    }
    std::vector<Marker> markers;
    for (const DrawOp& text : planner.daily(DAY, DrawOp::Kind::text)) {
        // Markers are told from other text by their plus sign, so an event title in a case must
        // not begin with "+".
        if (text.text.starts_with("+")) {
            markers.push_back({text.text, text.y1});
            EXPECT_NEAR(text.x1, MARGIN_X, TOLERANCE);
            EXPECT_EQ(text.fill_color, colors::BLACK);
        }
    }
    ASSERT_EQ(markers.size(), c.markers.size());
    for (size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(markers[i].text, c.markers[i].text);
        EXPECT_NEAR(markers[i].baseline, c.markers[i].baseline, TOLERANCE);
    }
}

// An event is cut 15 minutes past the grid: 16:00 to 20:00 stops at 18:15, and 2.25 hours give 54
// - 1 = 53. A zero-length event counts as lasting to the grid bottom in the layout, so it shares
// halves with a later one, yet it is drawn at the minimum height of 8. Hidden events cause no
// border: with four at 10:00, B matches only the hidden D and stays plain. A "+1" has its baseline
// 15 below the top of its row, row 4 for 10:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimedLayout,
    ::testing::Values(
        LayoutCase{.name = "one_hour_takes_the_left_column",
                   .events = {{"Standup", "09:00", "10:00"}},
                   .boxes = {{X, T - 73, COLUMN_W, 23}}},
        LayoutCase{.name = "one_hour_full_width",
                   .full_width = true,
                   .events = {{"Standup", "09:00", "10:00"}},
                   .boxes = {{X, T - 73, FULL_W, 23}}},
        LayoutCase{.name = "start_before_first_hour_drawn_from_grid_top",
                   .events = {{"Early", "05:30", "07:00"}},
                   .boxes = {{X, T - 1, COLUMN_W, 23}}},
        LayoutCase{.name = "cut_fifteen_minutes_past_the_grid",
                   .events = {{"Long", "16:00", "20:00"}},
                   .boxes = {{X, T - 241, COLUMN_W, 53}}},
        LayoutCase{.name = "five_minutes_get_the_minimum_box",
                   .events = {{"Ping", "09:00", "09:05"}},
                   .boxes = {{X, T - 73, COLUMN_W, 8}}},
        LayoutCase{.name = "same_colour_halves_with_borders",
                   .events = {{"A", "09:00", "10:00"}, {"B", "09:00", "10:00"}},
                   .boxes = {{X, T - 73, HALF_W, 23, true}, {HALF_X, T - 73, HALF_W, 23, true}}},
        LayoutCase{.name = "different_colours_halves_without_borders",
                   .events = {{"A", "09:00", "10:00"}, {"B", "09:30", "10:30", "cal-b"}},
                   .boxes = {{X, T - 73, HALF_W, 23}, {HALF_X, T - 85, HALF_W, 23}}},
        LayoutCase{.name = "four_at_one_hour_three_shown_and_plus_one",
                   .events = {{"A", "10:00", "11:00"},
                              {"B", "10:00", "11:00", "cal-b"},
                              {"C", "10:00", "11:00"},
                              {"D", "10:00", "11:00", "cal-b"}},
                   .boxes = {{X, T - 97, THIRD_W, 23, true},
                             {THIRD_X1, T - 97, THIRD_W, 23},
                             {THIRD_X2, T - 97, THIRD_W, 23, true}},
                   .markers = {{"+1", T - 4 * 24 - 15}}},
        LayoutCase{.name = "long_event_and_its_neighbours_share_thirds",
                   .events = {{"A", "09:00", "12:00"},
                              {"B", "09:00", "10:00", "cal-b"},
                              {"C", "09:00", "10:00"},
                              {"D", "11:00", "12:00", "cal-b"}},
                   .boxes = {{X, T - 73, THIRD_W, 71, true},
                             {THIRD_X1, T - 73, THIRD_W, 23},
                             {THIRD_X2, T - 73, THIRD_W, 23, true},
                             {THIRD_X1, T - 121, THIRD_W, 23}}},
        LayoutCase{.name = "zero_length_reaches_grid_bottom_in_layout",
                   .events = {{"Zero", "14:00", "14:00"}, {"Later", "15:00", "16:00", "cal-b"}},
                   .boxes = {{X, T - 193, HALF_W, 8}, {HALF_X, T - 217, HALF_W, 23}}},
        LayoutCase{.name = "last_hour_23_clip_on_next_day",
                   .end_hour = 23,
                   .events = {{"Late", "22:00", "23:30"}},
                   .boxes = {{X, T - 385, COLUMN_W, 35}}},
        LayoutCase{.name = "end_before_start_drawn_fifteen_minutes",
                   .end_hour = 23,
                   .events = {{"Overnight", "23:00", "01:00"}},
                   .boxes = {{X, T - 409, COLUMN_W, 8}}},
        LayoutCase{.name = "outside_the_grid_not_drawn",
                   .events = {{"Night", "03:00", "05:00"}, {"Evening", "18:00", "19:00"}},
                   .boxes = {}},
        LayoutCase{.name = "hidden_early_event_marked_on_first_row",
                   .events = {{"A", "05:00", "07:00"},
                              {"B", "05:00", "07:00", "cal-b"},
                              {"C", "05:00", "07:00"},
                              {"D", "05:00", "07:00", "cal-b"}},
                   .boxes = {{X, T - 1, THIRD_W, 23, true},
                             {THIRD_X1, T - 1, THIRD_W, 23},
                             {THIRD_X2, T - 1, THIRD_W, 23, true}},
                   .markers = {{"+1", T - 15}}}),
    CaseName());

// Picks out the event titles by their white fill and keeps the drawing order, so element 0 is the
// top line of a title. Hidden-event markers are black and drop out.
std::vector<DrawOp> white_texts(const RenderedPlanner& planner) {
    std::vector<DrawOp> result;
    for (const DrawOp& text : planner.daily(DAY, DrawOp::Kind::text)) {
        if (text.fill_color == colors::WHITE)
            result.push_back(text);
    }
    return result;
}

// The block of lines is centred in the box, and the last baseline sits 2 above the bottom of the
// block. The three scopes halve the duration each time, so the same long title meets a tall, a
// middling and a low box.
TEST(TimedTitle, LineCountFollowsTheBoxHeight) {
    TempHome home;
    const std::string many_words =
        "Alpha Bravo Charlie Delta Echo Foxtrot Golf Hotel India Juliett Kilo Lima Mike "
        "November Oscar Papa";
    {
        // 120 minutes: 47 high, room for four lines of 9.
        const RenderedPlanner planner =
            render_day({.name = "", .events = {{many_words, "09:00", "11:00"}}, .boxes = {}});
        // Copies the operation, so box does not depend on the list returned by daily(); at()
        // throws if nothing was drawn instead of reading past the end.
        const auto box = planner.daily(DAY, DrawOp::Kind::round_rect).at(0);
        ASSERT_EQ(box.y2, 47);
        const auto lines = white_texts(planner);
        ASSERT_EQ(lines.size(), 4u);
        // Three lines of 9 lie below the first baseline, hence 27. With 5.5 of space under the
        // block, the baselines are 34.5, 25.5, 16.5 and 7.5 above the box bottom.
        EXPECT_NEAR(lines[0].y1, box.y1 + (47 - 36) / 2.0 + 27 + 2, 1e-6);
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_NEAR(lines[i - 1].y1 - lines[i].y1, 9, 1e-6);
        EXPECT_TRUE(lines.back().text.ends_with("..."));
        for (const DrawOp& line : lines) {
            EXPECT_NEAR(line.x1, box.x1 + 4, 1e-6);
            EXPECT_EQ(line.font_size, 8);
        }
    }
    {
        // 60 minutes: 23 high, 17 of room would hold one line; it gets two, 8.5 apart.
        const RenderedPlanner planner =
            render_day({.name = "", .events = {{many_words, "09:00", "10:00"}}, .boxes = {}});
        const auto box = planner.daily(DAY, DrawOp::Kind::round_rect).at(0);
        const auto lines = white_texts(planner);
        ASSERT_EQ(lines.size(), 2u);
        // Two lines of 8.5 make a block of 17 with 3 free below it, so the baselines are 13.5 and
        // 5 above the box bottom.
        EXPECT_NEAR(lines[0].y1, box.y1 + (23 - 17) / 2.0 + 8.5 + 2, 1e-6);
        EXPECT_NEAR(lines[1].y1, lines[0].y1 - 8.5, 1e-6);
    }
    {
        // 30 minutes: one line, centred.
        const RenderedPlanner planner =
            render_day({.name = "", .events = {{many_words, "09:00", "09:30"}}, .boxes = {}});
        const auto box = planner.daily(DAY, DrawOp::Kind::round_rect).at(0);
        const auto lines = white_texts(planner);
        ASSERT_EQ(lines.size(), 1u);
        // Half an hour gives 12 - 1 = 11 of height, which puts the baseline 5.5 - 3 = 2.5 above
        // the bottom.
        EXPECT_NEAR(lines[0].y1, box.y1 + box.y2 / 2 - 3, 1e-6);
    }
}

// A box of the 15-minute minimum, 8 high: a title that fits keeps size 8 with its baseline one
// point above the bottom; one whose glyphs would leave the box (a tail below the baseline, too
// long) is set smaller, centred, and shortened with ".." once even size 6 is too wide.
struct ShortBoxCase {
    const char* name;
    std::string title;
    double font_size;  // 0: below 8, at least 6
    std::string text;  // the line drawn begins with it and ends in ".."; empty: the whole title
};

// GoogleTest prints the parameter through this overload, which shows the short name instead of its
// default dump of the object. It is found by argument-dependent lookup, so it must stay in the
// namespace of ShortBoxCase.
void PrintTo(const ShortBoxCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortBoxTitle : public ::testing::TestWithParam<ShortBoxCase> {};

TEST_P(ShortBoxTitle, StaysInsideTheBox) {
    TempHome home;
    const ShortBoxCase& c = GetParam();
    const RenderedPlanner planner =
        render_day({.name = "", .events = {{c.title, "09:00", "09:05"}}, .boxes = {}});
    const auto box = planner.daily(DAY, DrawOp::Kind::round_rect).at(0);
    // Five minutes are only 2 points at 24 per hour, so the box takes the minimum height.
    ASSERT_EQ(box.y2, 8);
    const auto lines = white_texts(planner);
    ASSERT_EQ(lines.size(), 1u);
    const DrawOp& line = lines.front();
    // Zero means the size depends on the glyphs, so only its range from 6 up to below 8 is
    // checked.
    if (c.font_size == 0) {
        EXPECT_LT(line.font_size, 8);
        EXPECT_GE(line.font_size, 6);
    } else {
        EXPECT_EQ(line.font_size, c.font_size);
    }
    EXPECT_NEAR(line.x1, box.x1 + 4, 1e-6);
    if (c.font_size == 8) {
        EXPECT_NEAR(line.y1, box.y1 + 1, 1e-6);
    }
    if (c.text.empty()) {
        EXPECT_EQ(line.text, c.title);
    } else {
        EXPECT_TRUE(line.text.starts_with(c.text)) << line.text;
        EXPECT_TRUE(line.text.ends_with("..")) << line.text;
        // The text starts 4 inside the left edge and must stop 2 before the right one, which
        // leaves the box width less 6.
        EXPECT_LE(string_width(line.text, line.font, line.font_size), box.x2 - 6);
    }
    // The ink offsets are relative to the baseline. A tail such as the "g" in "Ping" makes the
    // bottom negative, and at size 8 only one point is free below the baseline.
    const TextInk ink = text_ink(line.text, line.font, line.font_size);
    EXPECT_GE(line.y1 + ink.bottom, box.y1);
    EXPECT_LE(line.y1 + ink.top, box.y1 + box.y2);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, ShortBoxTitle,
    ::testing::Values(ShortBoxCase{"fits_at_eight", "Call", 8, ""},
                      ShortBoxCase{"tail_below_the_baseline", "Ping", 0, ""},
                      ShortBoxCase{"too_long_even_at_six",
                                   "Quarterly business review with the regional sales leads", 6,
                                   "Quarterly business"},
                      ShortBoxCase{"very_long_title",
                                   [] {
                                       std::string title;
                                       // Gives 5,000 * 10 = 50,000 characters, so shortening must
                                       // also cope with a title far longer than any box.
                                       for (int i = 0; i < 5000; ++i)
                                           title += "Quarterly ";
                                       return title;
                                   }(),
                                   6, "Quarterly Quarterly"}),
    CaseName());

// Calls the layout without drawing, on the thirds case above plus a fifth event, to check the
// columns and counts it assigns.
TEST(ConcurrentEvents, ColumnsAndCountsOfTheEntries) {
    // A 09-12, B 09-10, C 09-10, D 11-12 and a fifth event E 09:30-10:30 that cannot fit.
    std::vector<DayPageEvent> events(5);
    // Minutes from midnight: 540 is 09:00, 570 is 09:30 and 660 is 11:00.
    const int times[5][2] = {{540, 720}, {540, 600}, {540, 600}, {660, 720}, {570, 630}};
    for (size_t i = 0; i < events.size(); ++i) {
        events[i].start_minutes = times[i][0];
        events[i].end_minutes = times[i][1];
    }
    const auto entries = _find_concurrent_events(events, 6, 17);
    ASSERT_EQ(entries.size(), 5u);
    // Layout order: A, B, C (09:00, longest first), E (09:30), D (11:00).
    const std::vector<const DayPageEvent*> order = {&events[0], &events[1], &events[2], &events[4],
                                                    &events[3]};
    // E finds columns 0 to 2 taken and is held at column 2, which it shares with C; that causes no
    // overprinting because E is not shown. By 11:00 only A is still running, so D gets the free
    // column 1.
    const std::vector<int> columns = {0, 1, 2, 2, 1};
    // D overlaps only A, a count of 2 by itself, and is raised to 3 because A belongs to a busier
    // group. At 09:30 four events run, but counts stop at 3.
    const std::vector<int> counts = {3, 3, 3, 3, 3};  // one group through A
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entries point at the caller's events and hold no copies, so the vector must outlive them
        // and not be resized meanwhile.
        EXPECT_EQ(entries[i].event, order[i]) << i;
        EXPECT_EQ(entries[i].column, columns[i]) << i;
        EXPECT_EQ(entries[i].max_concurrent, counts[i]) << i;
    }
    EXPECT_EQ(shown_entries(entries), (std::vector<bool>{true, true, true, false, true}));
}

TEST(ConcurrentEvents, NeverMoreThanThreeShownAtAnyMinute) {
    // The fixed seed repeats the same 50 days on each run, so a failing round can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<DayPageEvent> events(static_cast<size_t>(1 + random() % 40));
        for (DayPageEvent& event : events) {
            event.start_minutes = static_cast<int>(random() % 1440);
            // Lengths run from -30 to 269 minutes, which includes events that end at or before
            // their start. The cast comes before the subtraction, since unsigned arithmetic would
            // wrap below zero.
            event.end_minutes = event.start_minutes + static_cast<int>(random() % 300) - 30;
        }
        const auto entries = _find_concurrent_events(events, 6, 17);
        const auto shown = shown_entries(entries);
        for (int minute = 0; minute < 24 * 60; ++minute) {
            int count = 0;
            for (size_t i = 0; i < entries.size(); ++i) {
                // The end minute is exclusive, so an event that ends at 10:00 and one that starts
                // then do not count together. The condition adds 0 or 1.
                count += shown[i] && entries[i].start_min <= minute && minute < entries[i].end_min;
            }
            ASSERT_LE(count, 3) << "round " << round << " minute " << minute;
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_GE(entries[i].max_concurrent, 1);
            EXPECT_LE(entries[i].max_concurrent, 3);
            EXPECT_LE(entries[i].column, 2);
            // The grid from hour 6 to hour 17 covers 06:00 to 18:00. An entry must reach into it,
            // though it may begin earlier or end later.
            EXPECT_LT(entries[i].start_min, 18 * 60);
            EXPECT_GT(entries[i].end_min, 6 * 60);
            if (i > 0) {
                EXPECT_LE(entries[i - 1].start_min, entries[i].start_min);
            }
        }
    }
}

// Keeps a day with far more events than columns within the same three-box limit.
TEST(ConcurrentEvents, CrowdedDayStaysBounded) {
    // A minutely feed: 1,440 one-minute events and a few long ones on one day.
    std::vector<DayPageEvent> events;
    for (int minute = 0; minute < 24 * 60; ++minute) {
        DayPageEvent event;
        event.start_minutes = minute;
        event.end_minutes = minute + 1;
        events.push_back(event);
    }
    // Five events span the whole grid, two more than can be shown, so long events have to be
    // hidden as well.
    for (int i = 0; i < 5; ++i) {
        DayPageEvent event;
        event.start_minutes = 6 * 60;
        event.end_minutes = 18 * 60;
        events.push_back(event);
    }
    const auto entries = _find_concurrent_events(events, 6, 17);
    // Of the one-minute events only the 12 * 60 = 720 inside the grid are kept; the one ending at
    // 06:00 sharp and the one starting at 18:00 fall out. The five long ones make 725.
    ASSERT_EQ(entries.size(), 12u * 60 + 5);
    const auto shown = shown_entries(entries);
    // The three long events come first at 06:00 and fill every minute.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), true), 3);
}

// The layout rules stated minute by minute, to hold the layout against on random days.
struct MinuteByMinute {
    std::vector<int> counts, columns;
    std::vector<bool> shown, same_color;
};

// Recomputes counts, columns, visibility and same-colour neighbours by plain counting, slowly but
// without the layout's own shortcuts. It takes the entries in layout order, because columns and
// visibility depend on what was placed earlier, and needs one colour per entry.
MinuteByMinute minute_by_minute(const std::vector<LayoutEntry>& entries,
                                const std::vector<std::string>& colors) {
    // Times may lie before midnight, so minutes are shifted to give a valid index: minute -60
    // becomes element -60 + 1440 = 1380.
    constexpr int FIRST = -24 * 60, END = 3 * 24 * 60;
    const auto overlap = [](const LayoutEntry& a, const LayoutEntry& b) {
        // Both comparisons are strict, so entries that merely touch, such as 09:00-10:00 and
        // 10:00-11:00, do not overlap.
        return a.start_min < b.end_min && b.start_min < a.end_min;
    };
    MinuteByMinute result;
    std::vector<int> shown_at(END - FIRST, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        // The largest number of entries running in any minute of this one. The entry counts
        // itself, and the result is held between 1 and 3.
        int peak = 0;
        for (int m = entries[i].start_min; m < entries[i].end_min; ++m) {
            int active = 0;
            for (const LayoutEntry& other : entries)
                active += other.start_min <= m && m < other.end_min;
            peak = std::max(peak, active);
        }
        result.counts.push_back(std::clamp(peak, 1, 3));
        int column = 0;
        // Tries columns from 0 upwards and stops at the first that no earlier overlapping entry
        // holds. Adding taken moves on only after a clash: with 0 and 1 in use, the third pass
        // ends at column 2.
        for (bool taken = true; taken; column += taken) {
            taken = false;
            for (size_t j = 0; j < i; ++j)
                taken = taken || (overlap(entries[j], entries[i]) && result.columns[j] == column);
        }
        // Later entries compare against this capped value, so column 2 counts as taken whether its
        // holder was capped or not.
        result.columns.push_back(std::min(column, 2));
        // An entry is hidden as a whole if three are already shown in even one of its minutes; it
        // is never shown in part.
        bool full = false;
        for (int m = entries[i].start_min; m < entries[i].end_min; ++m)
            full = full || shown_at[static_cast<size_t>(m - FIRST)] >= 3;
        result.shown.push_back(!full);
        // Only shown entries use up room, so a hidden one does not push out those that come later.
        for (int m = entries[i].start_min; m < entries[i].end_min && !full; ++m)
            ++shown_at[static_cast<size_t>(m - FIRST)];
    }
    // Entries joined through overlaps, directly or through others, take their largest count.
    for (bool changed = true; changed;) {
        // Passes repeat until nothing changes, because a count may travel through a chain of
        // overlaps. Counts only grow and stop at 3, so the loop ends.
        changed = false;
        for (size_t i = 0; i < entries.size(); ++i) {
            for (size_t j = 0; j < entries.size(); ++j) {
                if (overlap(entries[i], entries[j]) && result.counts[i] < result.counts[j]) {
                    result.counts[i] = result.counts[j];
                    changed = true;
                }
            }
        }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        bool same = false;
        for (size_t j = 0; j < entries.size(); ++j) {
            // Both entries must be shown, have the same colour and overlap; a hidden neighbour
            // does not call for a border.
            same = same || (i != j && result.shown[i] && result.shown[j] &&
                            colors[i] == colors[j] && overlap(entries[i], entries[j]));
        }
        result.same_color.push_back(same);
    }
    return result;
}

TEST(ConcurrentEvents, AgreeWithTheRulesCountedMinuteByMinute) {
    std::mt19937 random(11);
    // The rounds cycle through an ordinary day grid, all 24 hours, a grid that runs past midnight,
    // and a single hour.
    const std::pair<int, int> hours[] = {{6, 17}, {0, 23}, {16, 2}, {9, 9}};
    for (int round = 0; round < 300; ++round) {
        const auto [start_hour, end_hour] = hours[round % 4];
        // Quarter-hour times make many equal starts and ends; some end before they start.
        std::vector<DayPageEvent> events(static_cast<size_t>(1 + random() % 30));
        for (DayPageEvent& event : events) {
            // A grid past midnight reaches into the next day, so starts are spread over three days
            // for it and over one otherwise.
            const int span = end_hour < start_hour ? 3 * 24 : 24;
            // Starts fall on quarter hours from 60 minutes before midnight: with a span of 24
            // hours, from -60 to 95 * 15 - 60 = 1365.
            event.start_minutes = static_cast<int>(random() % (span * 4)) * 15 - 60;
            // Lengths run from -45 to 23 * 15 - 45 = 300 minutes, so zero and negative ones occur
            // as well.
            event.end_minutes = event.start_minutes + static_cast<int>(random() % 24) * 15 - 45;
        }
        const auto entries = _find_concurrent_events(events, start_hour, end_hour);
        const auto shown = shown_entries(entries);
        std::vector<std::string> colors;
        // With only two colours, overlapping entries often match, which gives the neighbour check
        // both outcomes to test.
        for (size_t i = 0; i < entries.size(); ++i)
            colors.push_back(random() % 2 ? "#111111" : "#222222");
        // The expected values start from the entries' own order and times, so this comparison
        // covers columns, counts, visibility and colours, but not the sorting or clipping that
        // came before.
        const MinuteByMinute expected = minute_by_minute(entries, colors);
        SCOPED_TRACE("round " + std::to_string(round));
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            // Stops at the first difference, since one wrong column or count would make many later
            // ones differ too.
            ASSERT_EQ(entries[i].max_concurrent, expected.counts[i]);
            ASSERT_EQ(entries[i].column, expected.columns[i]);
        }
        ASSERT_EQ(shown, expected.shown);
        ASSERT_EQ(same_color_neighbours(entries, shown, colors), expected.same_color);
    }
}

}  // namespace
}  // namespace orvela::testing
