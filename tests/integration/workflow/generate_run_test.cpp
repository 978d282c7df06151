// A Generate run against feeds served on loopback: its lines, the file it writes, the stored
// last sync time, and a stop between steps.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/workflow/generate_run.h"
#include "support/feed_server.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using testing::FeedServer;
using testing::TempDir;
using testing::TempHome;

// Two entries that count as three events on three days. The meeting takes one day, 10 March 2026.
// The trip is given in whole days and its DTEND is exclusive, so 1 April to 3 April covers the 1st
// and the 2nd.
constexpr const char* ONE_EVENT_FEED =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvela tests//EN\r\n"
    "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260310T090000Z\r\n"
    "DTEND:20260310T100000Z\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b@test\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260401\r\n"
    "DTEND;VALUE=DATE:20260403\r\nSUMMARY:Trip\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";
// A valid calendar with no entries, which counts as loaded, unlike an address that cannot be
// fetched.
constexpr const char* EMPTY_FEED =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orvela tests//EN\r\nEND:VCALENDAR\r\n";
// A fixed time in the past: a run that stores its own time must change it, and one that fails or
// stops must leave it as it is.
constexpr const char* EARLIER_SYNC = "2025-01-05T15:07:00.000000";

struct LoggedLine {
    LogLevel level;
    std::string text;
    bool operator==(const LoggedLine&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison shows readable lines
// instead of raw bytes. It has to stay in the namespace of LoggedLine.
void PrintTo(const LoggedLine& line, std::ostream* out) {
    *out << log_level_name(line.level) << ": " << line.text;
}

class GenerateRunTest : public ::testing::Test {
  protected:
    // The sync folder set here does not exist yet, so a run has to make it before it can write the
    // planner.
    GenerateRunTest() : config(home.path() / ".orvela" / "config.json"), fetcher(cache.path()) {
        config.set("sync_folder", (home.path() / "out" / "planners").string());
        config.set("last_sync", EARLIER_SYNC);
    }

    // Runs with the fixture's settings and collects the log in `lines`. Nothing is cleared here,
    // so a test that runs more than once must empty `lines` itself. The year has to match the one
    // in planner_path().
    GenerateRunReport run(std::vector<CalendarEntry> calendars, const RunControl& control = {}) {
        const GenerateRunInputs inputs{std::move(calendars), 2026, "Europe/Berlin"};
        return run_generate(
            config, fetcher, inputs,
            [this](LogLevel level, const std::string& text) {
                lines.push_back({level, text});
            },
            control);
    }

    // Asked from the settings on each call, so the path follows a changed sync_folder.
    std::filesystem::path planner_path() { return config.get_pdf_path(2026); }
    std::string stored_last_sync() { return config.get("last_sync")->get<std::string>(); }

    // Members are built in this order and destroyed in reverse. Both folders must stay ahead of
    // `config` and `fetcher`, whose constructors take paths inside them.
    TempHome home;
    TempDir cache;
    FeedServer server{{{"/one.ics", ONE_EVENT_FEED}, {"/empty.ics", EMPTY_FEED}}};
    ConfigManager config;
    CalendarFetcher fetcher;
    std::vector<LoggedLine> lines;
};

TEST_F(GenerateRunTest, WritesThePlannerIntoAMissingFolderAndStoresTheTime) {
    // Makes sure that the run itself creates the folder, not the fixture.
    ASSERT_FALSE(std::filesystem::exists(planner_path().parent_path()));
    std::vector<RunProgress> steps;
    RunControl control;
    control.progress = [&steps](const RunProgress& progress) { steps.push_back(progress); };
    // A row without an address is left out.
    const GenerateRunReport report = run({{server.url("/one.ics"), "#112233", "Work"},
                                          {"", "#445566", "blank row"},
                                          {server.url("/empty.ics"), "#778899", "Empty"}},
                                         control);

    EXPECT_EQ(report.outcome, GenerateRunOutcome::Generated);
    EXPECT_EQ(report.path, planner_path());
    const std::vector<LoggedLine> expected{
        {LogLevel::Info, "Fetching calendar events..."},
        // The timed event on one day, the two-day trip on each of its days.
        {LogLevel::Info, "Found 3 events across 3 days"},
        {LogLevel::Info, "Generating PDF..."},
        {LogLevel::Success, "\u2713 Planner generated successfully: " + planner_path().string()},
    };
    // Comparing the whole list also fixes the order and rules out extra lines.
    EXPECT_EQ(lines, expected);
    // The step, then the two feeds counted as they are read; the blank row is no calendar.
    EXPECT_EQ(steps, (std::vector<RunProgress>{{RunStep::Fetching},
                                               {RunStep::Fetching, 1, 2},
                                               {RunStep::Fetching, 2, 2},
                                               {RunStep::Generating},
                                               {RunStep::Done}}));
    ASSERT_TRUE(std::filesystem::is_regular_file(planner_path()));
    EXPECT_EQ(testing::read_file(planner_path()).substr(0, 5), "%PDF-");
    // The new time comes from the run, so the test can only check that the old one was replaced.
    EXPECT_NE(stored_last_sync(), EARLIER_SYNC);
}

TEST_F(GenerateRunTest, NoEventsStillMakeAPlanner) {
    const struct {
        const char* name;
        std::vector<CalendarEntry> calendars;
    } cases[] = {
        {"an empty feed", {{server.url("/empty.ics"), "#112233", "Empty"}}},
        {"rows without addresses only", {{"", "#112233", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // Without this, the planner left by the previous case would satisfy the check for the file
        // below.
        std::filesystem::remove_all(planner_path().parent_path());
        const GenerateRunReport report = run(c.calendars);
        EXPECT_EQ(report.outcome, GenerateRunOutcome::Generated);
        // Stops the test here if lines are missing, since the next check reads by index.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1], (LoggedLine{LogLevel::Info, "Found 0 events across 0 days"}));
        EXPECT_TRUE(std::filesystem::is_regular_file(planner_path()));
    }
}

TEST_F(GenerateRunTest, AFailureGivesOneErrorLineAndKeepsTheLastSync) {
    const TempDir other;
    // A regular file stands where the second case needs a folder, so making "planners" below it
    // fails whatever the user's permissions. The temporary stream closes at the end of the
    // statement, so the file is complete before the run.
    std::ofstream(other.path() / "plain-file") << "x";
    const struct {
        const char* name;
        std::vector<CalendarEntry> calendars;
        std::string sync_folder;  // empty: the fixture's
        GenerateRunOutcome outcome;
        // Only the start of the message is compared. The second case leaves out the reason that
        // follows the colon.
        std::string error_start;
    } cases[] = {
        {"no calendar could be loaded",
         {{server.url("/missing.ics"), "#112233", ""}},
         "",
         GenerateRunOutcome::NoCalendarData,
         "\u2717 Error generating planner: no calendar could be loaded (" +
             server.url("/missing.ics") + ")"},
        {"the folder cannot be made",
         {{server.url("/one.ics"), "#112233", ""}},
         (other.path() / "plain-file" / "planners").string(),
         GenerateRunOutcome::Failed,
         "\u2717 Error generating planner: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // The setting stays in the shared config for the cases after this one. A case that relies
        // on the fixture's folder therefore has to come before those that name their own.
        if (!c.sync_folder.empty())
            config.set("sync_folder", c.sync_folder);
        std::vector<RunStep> steps;
        RunControl control;
        control.progress = [&steps](const RunProgress& p) { steps.push_back(p.step); };
        const GenerateRunReport report = run(c.calendars, control);

        EXPECT_EQ(report.outcome, c.outcome);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), (LoggedLine{LogLevel::Info, "Fetching calendar events..."}));
        EXPECT_EQ(lines.back().level, LogLevel::Error);
        // rfind with position 0 can match only at the start of the text, so this tests for a
        // prefix.
        EXPECT_EQ(lines.back().text.rfind(c.error_start, 0), 0u) << lines.back().text;
        int errors = 0;
        // The comparison adds 1 for an error line and 0 for any other.
        for (const LoggedLine& line : lines)
            errors += line.level == LogLevel::Error;
        EXPECT_EQ(errors, 1);
        // A failed run still ends its progress with Done, so a listener can rely on it as the last
        // step.
        EXPECT_EQ(steps.back(), RunStep::Done);
        EXPECT_FALSE(std::filesystem::exists(config.get_pdf_path(2026)));
        EXPECT_EQ(stored_last_sync(), EARLIER_SYNC);
    }
}

TEST_F(GenerateRunTest, AStoppedRunWritesNothingAndSaysNothingMore) {
    const auto fetching_only =
        std::vector<LoggedLine>{{LogLevel::Info, "Fetching calendar events..."}};
    const auto up_to_generating =
        std::vector<LoggedLine>{{LogLevel::Info, "Fetching calendar events..."},
                                {LogLevel::Info, "Found 3 events across 3 days"},
                                {LogLevel::Info, "Generating PDF..."}};
    // The three moments give growing logs: no line, one line, then three. The last case stops
    // after "Generating PDF..." is logged but before a planner exists.
    enum class StopAt { BeforeStart, WhileFetching, WhenGenerating };
    const struct {
        const char* name;
        StopAt at;
        std::vector<LoggedLine> expected;
    } cases[] = {
        {"before the start", StopAt::BeforeStart, {}},
        {"while the feed is read", StopAt::WhileFetching, fetching_only},
        {"as the generating step begins", StopAt::WhenGenerating, up_to_generating},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // Atomic because the server's handler sets it from another thread while the run reads it.
        // It is new for each case and must outlive the run, since `control` holds only its
        // address.
        std::atomic<bool> stop = c.at == StopAt::BeforeStart;
        // Called before the feed is answered, so the stop arrives while the fetch is still under
        // way.
        server.on_request = [&stop, &c] {
            if (c.at == StopAt::WhileFetching)
                stop = true;
        };
        RunControl control;
        control.stop = &stop;
        control.progress = [&stop, &c](const RunProgress& progress) {
            if (c.at == StopAt::WhenGenerating && progress.step == RunStep::Generating)
                stop = true;
        };
        const GenerateRunReport report = run({{server.url("/one.ics"), "#112233", ""}}, control);
        // The handler refers to `stop` and `c`, which end with this pass of the loop, while the
        // server lives on in the fixture.
        server.on_request = nullptr;

        EXPECT_EQ(report.outcome, GenerateRunOutcome::Stopped);
        EXPECT_EQ(lines, c.expected);
        EXPECT_FALSE(std::filesystem::exists(planner_path()));
        // A stopped run must not count as a sync.
        EXPECT_EQ(stored_last_sync(), EARLIER_SYNC);
    }
}

}  // namespace
}  // namespace orvela
