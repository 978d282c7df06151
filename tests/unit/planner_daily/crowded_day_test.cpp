// Crowded daily pages on the recording canvas: no two shown timed boxes share any area, boxes
// joined through overlaps divide the width alike, and every glyph of a title stays inside its
// box and off its white border (text measured with the font's glyph outlines).
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/utils/fonts.h"
#include "daily_fixture.h"

namespace orvela::testing {
namespace {

constexpr double EPSILON = 1e-6;
const Date DAY{2026, 3, 4};

int minutes(const std::string& hh_mm) {
    return std::stoi(hh_mm.substr(0, 2)) * 60 + std::stoi(hh_mm.substr(3, 2));
}

DayPageEvent timed(const std::string& title, const std::string& start, const std::string& end) {
    DayPageEvent event;
    event.title = title;
    event.start_minutes = minutes(start);
    event.end_minutes = minutes(end);
    return event;
}

struct DrawnBox {
    DrawOp box;
    std::vector<DrawOp> lines;  // the white title texts drawn after the box
};

struct Day {
    int start_hour = 6, end_hour = 17;
    bool full_width = false;
    std::vector<DayPageEvent> events;
};

std::vector<DrawnBox> draw(const Day& day) {
    PlannerSettings settings;
    settings.year = 2026;
    settings.start_hour = day.start_hour;
    settings.end_hour = day.end_hour;
    settings.full_width_events = day.full_width;
    EnhancedPlannerGenerator generator(settings);
    RecordingCanvas canvas;
    generator.draw_daily_page(canvas, DAY, day.events, day.start_hour, day.end_hour, false);
    std::vector<DrawnBox> boxes;
    for (const DrawOp& op : canvas.ops) {
        if (op.kind == DrawOp::Kind::round_rect)
            boxes.push_back({op, {}});
        else if (op.kind == DrawOp::Kind::text && op.fill_color == colors::WHITE && !boxes.empty())
            boxes.back().lines.push_back(op);
    }
    return boxes;
}

bool share_area(const DrawOp& a, const DrawOp& b) {
    const double across = std::min(a.x1 + a.x2, b.x1 + b.x2) - std::max(a.x1, b.x1);
    const double down = std::min(a.y1 + a.y2, b.y1 + b.y2) - std::max(a.y1, b.y1);
    return across > EPSILON && down > EPSILON;
}

bool rows_meet(const DrawOp& a, const DrawOp& b) {
    return std::min(a.y1 + a.y2, b.y1 + b.y2) - std::max(a.y1, b.y1) > EPSILON;
}

std::string describe(const DrawOp& box) {
    return "box at x " + std::to_string(box.x1) + " y " + std::to_string(box.y1) + " (" +
           std::to_string(box.x2) + " x " + std::to_string(box.y2) + ")";
}

// The properties every daily page keeps, however crowded; the first fault found is reported.
void expect_tidy(const std::vector<DrawnBox>& boxes) {
    // No two boxes share area.
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            ASSERT_FALSE(share_area(boxes[i].box, boxes[j].box))
                << describe(boxes[i].box) << " and " << describe(boxes[j].box);
        }
    }
    // Boxes joined through rows they share divide the width alike (one width per group).
    std::vector<size_t> group(boxes.size());
    std::iota(group.begin(), group.end(), 0);
    const auto root = [&](size_t i) {
        while (group[i] != i)
            i = group[i];
        return i;
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            if (rows_meet(boxes[i].box, boxes[j].box))
                group[root(j)] = root(i);
        }
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            if (root(i) == root(j)) {
                ASSERT_NEAR(boxes[i].box.x2, boxes[j].box.x2, EPSILON)
                    << describe(boxes[i].box) << " and " << describe(boxes[j].box);
            }
        }
    }
    // Every title shows, and its glyphs stay inside its box.
    for (const DrawnBox& drawn : boxes) {
        ASSERT_FALSE(drawn.lines.empty()) << describe(drawn.box) << " has no title";
        for (const DrawOp& line : drawn.lines) {
            const TextInk ink = text_ink(line.text, line.font, line.font_size);
            if (!ink.inked)
                continue;
            // A white border is stroked on the box's edge: half of it lies inside the box.
            DrawOp box = drawn.box;
            if (box.stroke) {
                box.x1 += box.line_width / 2;
                box.y1 += box.line_width / 2;
                box.x2 -= box.line_width;
                box.y2 -= box.line_width;
            }
            const bool inside = line.x1 + ink.left >= box.x1 - EPSILON &&
                                line.x1 + ink.right <= box.x1 + box.x2 + EPSILON &&
                                line.y1 + ink.bottom >= box.y1 - EPSILON &&
                                line.y1 + ink.top <= box.y1 + box.y2 + EPSILON;
            ASSERT_TRUE(inside) << "\"" << line.text << "\" at " << line.font_size << " pt, x "
                                << line.x1 + ink.left << ".." << line.x1 + ink.right << ", y "
                                << line.y1 + ink.bottom << ".." << line.y1 + ink.top << ", in "
                                << describe(box);
            EXPECT_GE(line.font_size, 6);
            EXPECT_LE(line.font_size, 8);
        }
    }
}

struct CrowdedCase {
    const char* name;
    Day day;
};

void PrintTo(const CrowdedCase& c, std::ostream* os) {
    *os << c.name;
}

class CrowdedDay : public ::testing::TestWithParam<CrowdedCase> {};

TEST_P(CrowdedDay, BoxesAndTitlesStayApart) {
    TempHome home;
    expect_tidy(draw(GetParam().day));
}

const std::string LONG_WORD = "Supercalifragilisticexpialidocious";

INSTANTIATE_TEST_SUITE_P(
    Days, CrowdedDay,
    ::testing::Values(
        // A long event meeting three at once, a short one beside it meeting only it.
        CrowdedCase{"long_event_and_later_neighbour",
                    {.events = {timed("A", "09:00", "12:00"), timed("B", "09:00", "10:00"),
                                timed("C", "09:00", "10:00"), timed("D", "11:00", "12:00")}}},
        // Three at once, then a later box of halves over the thirds ("Standup" read "up").
        CrowdedCase{"run_swim_standup",
                    {.events = {timed("Swim", "13:00", "14:00"), timed("Standup", "13:15", "15:00"),
                                timed("Run", "13:30", "13:45"), timed("Call", "14:00", "15:00")}}},
        // A chain: A meets B, B meets C, A and C never meet; three at once at one end.
        CrowdedCase{"chain_through_a_middle_event",
                    {.events = {timed("A", "09:00", "10:00"), timed("Short", "09:00", "09:30"),
                                timed("B", "09:15", "11:00"), timed("C", "10:30", "11:30"),
                                timed("D", "11:15", "12:00")}}},
        CrowdedCase{"chain_full_width",
                    {.full_width = true,
                     .events = {timed("A", "09:00", "10:00"), timed("Short", "09:00", "09:30"),
                                timed("B", "09:15", "11:00"), timed("C", "10:30", "11:30"),
                                timed("Alone", "13:00", "14:00")}}},
        CrowdedCase{"chain_half_width_with_a_lone_event",
                    {.events = {timed("A", "09:00", "10:00"), timed("Short", "09:00", "09:30"),
                                timed("B", "09:15", "11:00"), timed("C", "10:30", "11:30"),
                                timed("Alone", "13:00", "14:00")}}},
        // Boxes are at least 15 minutes and 8 points high: back-to-back short events.
        CrowdedCase{"quarter_hours_back_to_back",
                    {.events = {timed("Standup", "09:00", "09:15"), timed("Sync", "09:15", "09:30"),
                                timed("Triage", "09:30", "09:45")}}},
        CrowdedCase{
            "five_minute_pings",
            {.full_width = true,
             .events = {timed("Ping 1", "09:00", "09:05"), timed("Ping 2", "09:05", "09:10"),
                        timed("Ping 3", "09:10", "09:15"), timed("Ping 4", "09:15", "09:20"),
                        timed("Ping 5", "09:20", "09:25")}}},
        // 53 minutes are drawn as an hour and reach into the next event's box.
        CrowdedCase{
            "length_rounded_up_into_the_next",
            {.events = {timed("Planning", "09:00", "09:53"), timed("Review", "09:53", "10:30")}}},
        // Titles: descenders in a short box, a long word after others in thirds, CJK.
        CrowdedCase{"titles_in_short_and_narrow_boxes",
                    {.events = {timed("Quick gym jog", "09:00", "09:15"),
                                timed("Review " + LONG_WORD, "10:00", "11:00"),
                                timed("Design " + LONG_WORD + " review", "10:00", "12:00"),
                                timed(LONG_WORD, "10:00", "10:30"),
                                timed("プロジェクト定例会議", "13:00", "13:15"),
                                timed("Ågot Øyen — Überprüfung", "14:00", "14:15")}}},
        CrowdedCase{
            "zero_length_and_overnight_pieces",
            {.end_hour = 23,
             .events = {timed("Zero", "14:00", "14:00"), timed("Later", "15:00", "16:00"),
                        timed("Overnight", "23:00", "01:00"), timed("Late", "22:00", "23:30")}}}),
    CaseName());

TEST(CrowdedDay, RandomDaysStayTidy) {
    TempHome home;
    const std::vector<std::string> titles = {"Run",
                                             "Swim",
                                             "Standup",
                                             "Call",
                                             "Design review with the platform group",
                                             LONG_WORD,
                                             "Yoga",
                                             "Q3 planning: budget, hiring and roadmap",
                                             "會議",
                                             "プロジェクト定例会議",
                                             "Ärztin",
                                             "gym jog",
                                             "1:1 with Björn",
                                             "Überprüfung der Jahresabschlussunterlagen"};
    const int lengths[] = {0, 5, 10, 15, 20, 25, 30, 45, 50, 53, 60, 75, 90, 120, 180, -60};
    const std::pair<int, int> hours[] = {{6, 17}, {8, 20}, {0, 23}, {16, 2}};
    std::mt19937 random(2026);
    for (int round = 0; round < 2000; ++round) {
        Day day;
        std::tie(day.start_hour, day.end_hour) = hours[random() % std::size(hours)];
        day.full_width = random() % 2 == 0;
        const size_t count = 1 + random() % 12;
        for (size_t i = 0; i < count; ++i) {
            DayPageEvent event;
            event.title = titles[random() % titles.size()];
            // Mostly within a few morning hours, so the days are crowded.
            event.start_minutes = static_cast<int>(8 * 60 + (random() % 60) * 5);
            if (random() % 4 == 0)
                event.start_minutes = static_cast<int>(5 * 60 + (random() % 180) * 5);
            if (day.end_hour < day.start_hour)  // the grid runs through midnight
                event.start_minutes += 14 * 60;
            event.end_minutes = event.start_minutes + lengths[random() % std::size(lengths)];
            event.source_url = random() % 2 ? "cal-a" : "cal-b";
            day.events.push_back(event);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        expect_tidy(draw(day));
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(TextInk, MeasuresTheGlyphOutlines) {
    TempHome home;
    const std::string& bold = FONT_BOLD();
    const TextInk capital = text_ink("H", bold, 10);
    ASSERT_TRUE(capital.inked);
    EXPECT_NEAR(capital.bottom, 0, 0.05);  // a flat-bottomed capital sits on the baseline
    EXPECT_GT(capital.top, 6);
    EXPECT_LT(capital.top, 8);
    const TextInk descender = text_ink("Hp", bold, 10);
    EXPECT_LT(descender.bottom, -1.5);  // the p's tail
    EXPECT_NEAR(descender.top, capital.top, 1e-9);
    EXPECT_GT(descender.right, capital.right + 4);  // measured along the pen's advance
    EXPECT_LE(descender.right, string_width("Hp", bold, 10));
    EXPECT_NEAR(text_ink("Hp", bold, 20).bottom, 2 * descender.bottom, 1e-9);
    EXPECT_FALSE(text_ink("   ", bold, 10).inked);
    // Measured a second time (the glyphs' boxes are kept), the same.
    const TextInk again = text_ink("Hp", bold, 10);
    EXPECT_EQ(again.bottom, descender.bottom);
    EXPECT_EQ(again.right, descender.right);
    // Text that is shaped and taken from a fallback face is measured through its layout.
    const TextInk shaped = text_ink("H \u0645\u0631\u062D\u0628\u0627", bold, 10);
    ASSERT_TRUE(shaped.inked);
    EXPECT_GT(shaped.right, capital.right + 10);
    EXPECT_LE(shaped.right, string_width("H \u0645\u0631\u062D\u0628\u0627", bold, 10) + 1);
    EXPECT_GE(shaped.top, capital.top);
}

}  // namespace
}  // namespace orvela::testing
