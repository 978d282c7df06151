#include "core/config/stored_run_settings.h"

#include <gtest/gtest.h>

#include "config_fixture.h"
#include "core/utils/diagnostics.h"

namespace orvela::testing {
namespace {

struct SettingsCase {
    const char* name;
    const char* file;
    PlannerSettings expected;  // year 2027 is the run's year
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name;
}

PlannerSettings settings(int start, int end, bool todos, bool sunday, bool clock24, int notes,
                         bool full_width) {
    PlannerSettings s;
    s.year = 2027;
    s.start_hour = start;
    s.end_hour = end;
    s.show_todos = todos;
    s.week_starts_sunday = sunday;
    s.use_24hr_clock = clock24;
    s.daily_note_pages = notes;
    s.show_note_lines = true;
    s.full_width_events = full_width;
    return s;
}

bool same(const PlannerSettings& a, const PlannerSettings& b) {
    return a.year == b.year && a.start_hour == b.start_hour && a.end_hour == b.end_hour &&
           a.show_todos == b.show_todos && a.week_starts_sunday == b.week_starts_sunday &&
           a.use_24hr_clock == b.use_24hr_clock && a.daily_note_pages == b.daily_note_pages &&
           a.show_note_lines == b.show_note_lines && a.full_width_events == b.full_width_events;
}

class StoredSettings : public ConfigTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(StoredSettings, BecomePlannerSettings) {
    write_file(config_file(), GetParam().file);
    auto config = open();
    EXPECT_TRUE(same(stored_planner_settings(*config, 2027), GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoredSettings,
    ::testing::Values(SettingsCase{"Defaults", "{}", settings(8, 18, true, false, false, 0, false)},
                      SettingsCase{"AllSet",
                                   R"({"start_hour": 6, "end_hour": 20, "show_todos": false,
                         "week_starts_sunday": true, "use_24hr_clock": true,
                         "daily_note_pages": 3, "full_width_events": true})",
                                   settings(6, 20, false, true, true, 3, true)},
                      SettingsCase{
                          "NumbersAsTextAndWholeFloats",
                          R"({"start_hour": "7", "end_hour": 19.0, "daily_note_pages": "2"})",
                          settings(7, 19, true, false, false, 2, false)},
                      SettingsCase{"WrongTypesAndRangesGiveDefaults",
                                   R"({"start_hour": 24, "end_hour": "late", "show_todos": "no",
                         "daily_note_pages": "many", "use_24hr_clock": 1, "full_width_events": null,
                         "week_starts_sunday": [true]})",
                                   settings(8, 18, true, false, true, 0, false)}),
    [](const auto& test) { return test.param.name; });

// The window offers 0 to 5 note pages and the command line takes the same range; a stored
// number beyond it (a hand-edited file) takes the nearest end with one line, never 0.
TEST_F(ConfigTest, StoredNotePagesOutOfRangeTakeTheNearestEndWithAWarning) {
    struct Case {
        const char* stored;
        int pages;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"7", 5, {"Warning: The stored daily_note_pages 7 lies outside 0 to 5; using 5"}},
        {"\"8\"", 5, {"Warning: The stored daily_note_pages 8 lies outside 0 to 5; using 5"}},
        {"-1", 0, {"Warning: The stored daily_note_pages -1 lies outside 0 to 5; using 0"}},
        {"18446744073709551615",
         5,
         {"Warning: The stored daily_note_pages 18446744073709551615 lies outside 0 to 5; using "
          "5"}},
        {"5", 5, {}},
        {"0", 0, {}},
        {"2.5", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        write_file(config_file(), std::string(R"({"daily_note_pages": )") + c.stored + "}");
        auto config = open();
        std::vector<std::string> lines;
        ScopedDiagnosticSink sink([&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(stored_planner_settings(*config, 2027).daily_note_pages, c.pages);
        EXPECT_EQ(lines, c.lines);
    }
    EXPECT_EQ(MAX_DAILY_NOTE_PAGES, 5);
}

// A stored tablet profile that is none gives the default tablet with one line through the
// caller's log (the diagnostic lines when the caller gives none); the planner is still made.
TEST_F(ConfigTest, StoredTabletProfileOrTheDefaultWithOneWarning) {
    struct Case {
        const char* stored;  // the device_profile member, or none
        const char* profile;
        std::vector<std::string> lines;
    };
    const std::string unknown = "; using paper-pro-move";
    const Case cases[] = {
        {nullptr, "paper-pro-move", {}},
        {"null", "paper-pro-move", {}},
        {"\"paper-pro\"", "paper-pro", {}},
        {"\"rm2\"", "rm2", {}},
        {"\"paper-pro-move\"", "paper-pro-move", {}},
        {"\"Paper-Pro\"",
         "paper-pro-move",
         {"Warning: Unknown tablet profile \"Paper-Pro\" (known: paper-pro-move, paper-pro or "
          "rm2)" +
          unknown}},
        {"\"\"",
         "paper-pro-move",
         {"Warning: Unknown tablet profile \"\" (known: paper-pro-move, paper-pro or rm2)" +
          unknown}},
        {"3",
         "paper-pro-move",
         {"Warning: Unknown tablet profile \"3\" (known: paper-pro-move, paper-pro or rm2)" +
          unknown}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing");
        write_file(config_file(), c.stored ? std::string(R"({"device_profile": )") + c.stored + "}"
                                           : std::string("{}"));
        auto config = open();
        std::vector<std::string> logged;
        const DeviceProfile& profile = stored_device_profile(
            *config, [&](const std::string& line) { logged.push_back(line); });
        EXPECT_EQ(profile.name, c.profile);
        EXPECT_EQ(logged, c.lines);
        std::vector<std::string> diagnostics;
        ScopedDiagnosticSink sink([&](std::string_view line) { diagnostics.emplace_back(line); });
        EXPECT_EQ(stored_planner_settings(*config, 2027).device.name, c.profile);
        EXPECT_EQ(diagnostics, c.lines);
    }
}

TEST_F(ConfigTest, StoredCalendarsGiveSourcesInOrderAndTheLaterColourWins) {
    write_file(config_file(), R"({"calendars": [
        {"url": "https://a.example/a.ics", "color": "#2196F3", "name": "A"},
        {"url": "", "color": "#F44336", "name": "empty address"},
        {"url": "/home/u/b.ics", "color": "#4CAF50"},
        {"url": "https://a.example/a.ics", "color": "#123456", "name": "again"}]})");
    auto config = open();
    const StoredCalendars calendars = stored_calendars(*config);
    EXPECT_EQ(calendars.sources,
              (std::vector<std::string>{"https://a.example/a.ics", "/home/u/b.ics",
                                        "https://a.example/a.ics"}));
    EXPECT_EQ(calendars.colors, (CalendarColors{{"https://a.example/a.ics", "#123456"},
                                                {"/home/u/b.ics", "#4CAF50"}}));
}

TEST_F(ConfigTest, StoredYearAndZone) {
    struct Case {
        const char* file;
        int year;
        std::optional<std::string> zone;
    };
    const Case cases[] = {
        {"{}", 2026, std::nullopt},
        {R"({"default_year": 2031, "timezone": "America/New_York"})", 2031, "America/New_York"},
        {R"({"default_year": "2029", "timezone": ""})", 2029, std::nullopt},
        {R"({"default_year": 0, "timezone": 5})", 2026, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write_file(config_file(), c.file);
        auto config = open();
        EXPECT_EQ(stored_year(*config), c.year);
        EXPECT_EQ(stored_time_zone(*config), c.zone);
    }
}

}  // namespace
}  // namespace orvela::testing
