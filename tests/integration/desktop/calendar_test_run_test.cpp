// Test Calendars against a real HTTP server on loopback: the lines it writes and their levels.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "core/desktop/calendar_test.h"
#include "core/utils/diagnostics.h"
#include "support/feed_server.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using namespace std::chrono_literals;
using testing::FeedServer;

std::string event(const std::string& uid, const std::string& start) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:Meeting " + uid + "\r\nDTSTART:" + start +
           "\r\nDTEND:" + start + "\r\nEND:VEVENT\r\n";
}
std::string calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n";
}

struct Line {
    LogLevel level;
    std::string message;
    bool operator==(const Line&) const = default;
};
void PrintTo(const Line& line, std::ostream* out) {
    *out << log_level_name(line.level) << ": " << line.message;
}

class CalendarTestRun : public ::testing::Test {
  protected:
    desktop::CalendarTestSummary run(const std::vector<CalendarEntry>& calendars,
                                     const std::string& timezone = "UTC") {
        return desktop::run_calendar_test(fetcher, calendars, timezone,
                                          [this](LogLevel level, const std::string& message) {
                                              lines.push_back({level, message});
                                          });
    }

    testing::TempHome home;
    // Diagnostic lines of failed loads are not part of the test's lines.
    ScopedDiagnosticSink quiet{[](std::string_view) {}};
    // The fetcher's year, since the test gives none, is the clock's: 2025.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(
        std::chrono::sys_days{std::chrono::year{2025} / 6 / 1} + std::chrono::hours{12});
    CalendarFetcher fetcher{std::nullopt, clock};
    FeedServer server{{
        {"/two.ics", calendar(event("a", "20250310T140000Z") + event("b", "20250312T090000Z"))},
        {"/one.ics", calendar(event("c", "20250401T100000Z"))},
        {"/empty.ics", calendar("")},
        // In the year in UTC, in the next one in Tokyo.
        {"/new-year.ics", calendar(event("d", "20251231T200000Z"))},
        // Events of another year only.
        {"/last-year.ics", calendar(event("e", "20240401T100000Z"))},
    }};
    std::vector<Line> lines;
};

TEST_F(CalendarTestRun, GoodMissingAndEmptyFeeds) {
    const std::string missing = server.url("/missing.ics");
    const auto summary = run({{server.url("/two.ics"), "#2196F3", "Work"},
                              {missing, "#F44336", ""},
                              {server.url("/empty.ics"), "#4CAF50", "Empty"},
                              {server.url("/one.ics"), "#4A4A4A", "One"},
                              {server.url("/last-year.ics"), "#4A4A4A", "Old"}});
    const std::vector<Line> expected = {
        {LogLevel::Info, "Testing calendar URLs..."},
        {LogLevel::Success, "✓ Work (2 events)"},
        {LogLevel::Warning, "✗ " + missing + "... (no events found)"},
        {LogLevel::Warning, "✗ Empty (no events found)"},
        {LogLevel::Success, "✓ One (1 events)"},
        {LogLevel::Warning, "✗ Old (no events found)"},
        {LogLevel::Warning, "Test complete: 2 successful, 3 failed"},
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(summary, (desktop::CalendarTestSummary{2, 3}));
}

TEST_F(CalendarTestRun, AllGoodEndsWithSuccess) {
    const auto summary = run({{server.url("/one.ics"), "#2196F3", "One"}});
    const std::vector<Line> expected = {
        {LogLevel::Info, "Testing calendar URLs..."},
        {LogLevel::Success, "✓ One (1 events)"},
        {LogLevel::Success, "Test complete: 1 successful, 0 failed"},
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(summary, (desktop::CalendarTestSummary{1, 0}));
}

TEST_F(CalendarTestRun, NoCalendarsOnlyWarns) {
    EXPECT_EQ(run({}), (desktop::CalendarTestSummary{0, 0}));
    EXPECT_EQ(lines,
              (std::vector<Line>{{LogLevel::Warning, "Please add at least one calendar URL"}}));
}

// The Timezone text decides which day, and so which year, an event falls on.
TEST_F(CalendarTestRun, FeedsAreReadInTheGivenZone) {
    const CalendarEntry entry{server.url("/new-year.ics"), "#2196F3", "Eve"};
    run({entry}, "UTC");
    run({entry}, "Asia/Tokyo");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], (Line{LogLevel::Success, "✓ Eve (1 events)"}));
    EXPECT_EQ(lines[4], (Line{LogLevel::Warning, "✗ Eve (no events found)"}));
}

TEST(CalendarDisplayText, NameElseTheAddressCut) {
    const std::string address70 = "https://calendar.example.com/feeds/" + std::string(35, 'x');
    ASSERT_EQ(address70.size(), 70u);
    const std::pair<CalendarEntry, std::string> cases[] = {
        {{address70, "#2196F3", "Family"}, "Family"},
        {{address70, "#2196F3", ""}, address70.substr(0, 50) + "..."},
        {{"https://a.io/c.ics", "#2196F3", ""}, "https://a.io/c.ics..."},
        {{"https://me:secret@a.io/c.ics", "#2196F3", ""}, "https://***@a.io/c.ics..."},
        {{"file:///home/u/" + std::string(20, 'x') + "/Müller-Kalender/ä.ics", "#2196F3", ""},
         "file:///home/u/" + std::string(20, 'x') + "/Müller-Kalende..."},
    };
    for (const auto& [entry, text] : cases)
        EXPECT_EQ(desktop::calendar_display_text(entry), text);
}

}  // namespace
}  // namespace orvela
