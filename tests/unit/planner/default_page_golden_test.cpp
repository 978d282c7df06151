// The default tablet's planner is drawn exactly as it always was: every operation of a whole
// planner, reduced to one digest, against the digest recorded before the page size became a
// setting. The fonts are the built-in Helvetica metrics, so the digest does not depend on
// which font files are installed. The day map's boxes neither overlap nor run out of their
// boxes, so a change to crowded days does not touch it.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "core/planner/enhanced_planner_generator.h"
#include "core/utils/date_utils.h"
#include "core/utils/fonts.h"
#include "support/recording_canvas.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::DrawOp;
using testing::RecordingCanvas;

EventPtr make_event(const std::string& title, const char* source, const Date& start,
                    const Date& end, const char* start_time, const char* end_time) {
    auto event = std::make_shared<Event>();
    event->set("title", title);
    if (source)
        event->set("source_url", std::string(source));
    event->set("all_day", start_time == nullptr);
    if (start_time) {
        event->set("start_time", std::string(start_time));
        event->set("end_time", std::string(end_time));
    }
    event->set("start_date", start);
    event->set("end_date", end);
    return event;
}

constexpr const char* WORK = "https://example.com/work.ics";
constexpr const char* HOME = "file:///home/me/home.ics";

// Every month: two timed events on the 3rd, a three-day all-day event from the 10th, a
// timed event without a calendar colour on the 17th and seven back-to-back hours on the
// 24th (more than the month and week pages show).
DayMap fixture_day_map() {
    DayMap map;
    for (int month = 1; month <= 12; ++month) {
        const Date third{2026, month, 3};
        map[format_date_for_page_name(third)] = {
            make_event("Review", WORK, third, third, "09:00", "10:30"),
            make_event("Lunch", HOME, third, third, "12:00", "13:00")};
        const Date tenth{2026, month, 10};
        const Date twelfth{2026, month, 12};
        for (Date day = tenth; day <= twelfth; day = add_days(day, 1)) {
            map[format_date_for_page_name(day)] = {
                make_event("Trip", HOME, tenth, twelfth, nullptr, nullptr)};
        }
        const Date seventeenth{2026, month, 17};
        map[format_date_for_page_name(seventeenth)] = {
            make_event("Call", nullptr, seventeenth, seventeenth, "15:00", "16:00")};
        const Date day{2026, month, 24};
        EventList hours;
        for (int hour = 8; hour < 15; ++hour) {
            char start[6], end[6];
            std::snprintf(start, sizeof start, "%02d:00", hour);
            std::snprintf(end, sizeof end, "%02d:00", hour + 1);
            hours.push_back(make_event("E" + std::to_string(hour), WORK, day, day, start, end));
        }
        map[format_date_for_page_name(day)] = hours;
    }
    return map;
}

// FNV-1a over a text form of every operation; coordinates in hexadecimal floating point, so
// the last bit counts.
std::uint64_t digest(const RecordingCanvas& canvas) {
    std::uint64_t hash = 1469598103934665603ULL;
    const auto add = [&](const std::string& text) {
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 1099511628211ULL;
        }
    };
    char buffer[256];
    for (const DrawOp& op : canvas.ops) {
        std::snprintf(buffer, sizeof buffer, "%d %d %a %a %a %a %a %d %d %a %a %s %s ",
                      static_cast<int>(op.kind), op.page, op.x1, op.y1, op.x2, op.y2, op.radius,
                      op.stroke, op.fill, op.font_size, op.line_width,
                      op.fill_color.to_hex().c_str(), op.stroke_color.to_hex().c_str());
        add(buffer);
        add(op.text + "|" + op.font + "\n");
    }
    return hash;
}

class DefaultPageGoldenTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { reregister_fonts_for_testing(empty_fonts.path(), {}); }
    static void TearDownTestSuite() { reregister_fonts_for_testing(default_font_folder()); }
    static testing::TempDir empty_fonts;
};

testing::TempDir DefaultPageGoldenTest::empty_fonts;

TEST_F(DefaultPageGoldenTest, DefaultTabletPlannerIsDrawnAsBefore) {
    ASSERT_EQ(FONT_BOLD(), "Helvetica-Bold");
    struct Case {
        const char* name;
        bool sunday;
        int notes;
        bool full_width;
        std::uint64_t expected;
    };
    const std::vector<Case> cases = {
        {"monday_weeks", false, 0, false, 0xe59747b61379b761ULL},
        {"sunday_weeks_notes_full_width", true, 1, true, 0x24db98b282a01814ULL},
    };
    const DayMap day_map = fixture_day_map();
    const CalendarColors colors = {{WORK, "#1F77B4"}, {HOME, "#2CA02C"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerSettings settings;
        settings.year = 2026;
        settings.start_hour = 8;
        settings.end_hour = 18;
        settings.week_starts_sunday = c.sunday;
        settings.daily_note_pages = c.notes;
        settings.full_width_events = c.full_width;
        RecordingCanvas canvas;
        EnhancedPlannerGenerator(settings).render(canvas, &day_map, &colors);
        EXPECT_EQ(digest(canvas), c.expected) << std::hex << "0x" << digest(canvas) << "ULL";
    }
}

}  // namespace
}  // namespace orvela
