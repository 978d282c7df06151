// `orvela-cli events` as a script runs it, and the --calendar SOURCE[=#RRGGBB] values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "cli/calendar_sources.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

struct CliRun {
    int exit_code;
    std::string out;
    std::string err;
};

// Runs orvela-cli with HOME in `home`; the arguments are test-made paths without quotes.
CliRun run_cli(const testing::TempHome& home, const std::string& arguments) {
    const auto out = home.path() / "out.txt";
    const auto err = home.path() / "err.txt";
    const std::string command = "HOME='" + home.path().string() +
                                "' '" ORVELA_BINARY_DIR "/src/cli/orvela-cli' " + arguments +
                                " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::read_file(out),
            testing::read_file(err)};
}

TEST(EventsCommand, PrintsTheDayMapAsJsonAndDiagnosticsOnStandardError) {
    testing::TempHome home;
    const std::string feed = "file://" ORVELA_TEST_DATA_DIR "/calendar/google.ics";
    const std::string missing = "file://" + home.path().string() + "/missing.ics";
    const CliRun run = run_cli(home, "events --calendar " + feed + " --calendar " + missing +
                                         " --year 2025 --timezone Europe/Berlin");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "Error fetching calendar from " + missing + ": Cannot open " +
                           home.path().string() + "/missing.ics: No such file or directory\n");

    const auto day_map = nlohmann::ordered_json::parse(run.out);
    std::vector<std::string> days;
    for (const auto& [day, events] : day_map.items())
        days.push_back(day);
    EXPECT_EQ(days,
              (std::vector<std::string>{"2025-03-31", "2025-04-07", "2025-06-15", "2025-07-04"}));
    const auto& planning = day_map["2025-03-31"][0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : planning.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"title", "uid", "description", "location",
                                              "source_url", "all_day", "start_time", "end_time",
                                              "start_date", "end_date", "start", "end"}));
    EXPECT_EQ(planning["source_url"], feed);
    EXPECT_EQ(planning["start"], "2025-03-31T18:00:00+02:00");
    EXPECT_EQ(planning["start_time"], "18:00");
    EXPECT_EQ(day_map["2025-07-04"][0]["start"], "2025-07-04");
    EXPECT_EQ(day_map["2025-07-04"][0]["all_day"], true);
}

TEST(EventsCommand, WithoutCalendarOptionsUsesTheStoredCalendarsYearAndZone) {
    testing::TempHome home;
    const std::string feed = "file://" ORVELA_TEST_DATA_DIR "/calendar/google.ics";
    testing::write_file(home.path() / ".orvela" / "config.json",
                        R"({"calendars": [{"url": ")" + feed +
                            R"(", "color": "#112233", "name": "G"}], "default_year": 2025,
                            "timezone": "Europe/Berlin"})");
    const CliRun run = run_cli(home, "events");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const auto day_map = nlohmann::ordered_json::parse(run.out);
    ASSERT_TRUE(day_map.contains("2025-03-31"));
    EXPECT_EQ(day_map["2025-03-31"][0]["start"], "2025-03-31T18:00:00+02:00");
    EXPECT_EQ(day_map["2025-03-31"][0]["source_url"], feed);

    // Options on the command line win for this run and are not stored.
    const CliRun other = run_cli(home, "events --year 2025 --timezone UTC");
    EXPECT_EQ(nlohmann::ordered_json::parse(other.out)["2025-03-31"][0]["start"],
              "2025-03-31T16:00:00+00:00");
    EXPECT_NE(testing::read_file(home.path() / ".orvela" / "config.json").find("Europe/Berlin"),
              std::string::npos);
}

TEST(EventsCommand, NoCalendarsAnywhereGiveAnEmptyDayMap) {
    testing::TempHome home;
    const CliRun run = run_cli(home, "events --year 2025");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(nlohmann::ordered_json::parse(run.out), nlohmann::ordered_json::object());
}

TEST(EventsCommand, NoCalendarLoadedIsAnErrorNotAnEmptyDayMap) {
    testing::TempHome home;
    const std::string missing = "file://" + home.path().string() + "/missing.ics";
    const CliRun run = run_cli(home, "events --calendar " + missing + " --year 2025");
    EXPECT_EQ(run.exit_code, 5) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("orvela-cli: error: no calendar could be loaded (" + missing + ")"),
              std::string::npos)
        << run.err;
}

struct SourcesCase {
    std::string name;
    std::vector<std::string> values;
    std::vector<std::string> sources;
    std::map<std::string, std::string> colors;
};

void PrintTo(const SourcesCase& c, std::ostream* out) {
    *out << c.name;
}

class CalendarSourceValues : public ::testing::TestWithParam<SourcesCase> {};

TEST_P(CalendarSourceValues, SplitIntoSourcesAndColours) {
    const auto result = cli::parse_calendar_sources(GetParam().values);
    EXPECT_EQ(result.sources, GetParam().sources);
    EXPECT_EQ(result.colors, GetParam().colors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalendarSourceValues,
    ::testing::Values(
        SourcesCase{"plain_source", {"https://a.test/c.ics"}, {"https://a.test/c.ics"}, {}},
        SourcesCase{"source_with_colour",
                    {"https://a.test/c.ics=#ff8800"},
                    {"https://a.test/c.ics"},
                    {{"https://a.test/c.ics", "#FF8800"}}},
        SourcesCase{"query_with_equals_sign_stays_whole",
                    {"https://a.test/c.ics?key=abc"},
                    {"https://a.test/c.ics?key=abc"},
                    {}},
        SourcesCase{"query_and_colour",
                    {"https://a.test/c.ics?key=abc=#00AA00"},
                    {"https://a.test/c.ics?key=abc"},
                    {{"https://a.test/c.ics?key=abc", "#00AA00"}}},
        SourcesCase{"order_is_kept",
                    {"file:///b.ics", "file:///a.ics=#000000"},
                    {"file:///b.ics", "file:///a.ics"},
                    {{"file:///a.ics", "#000000"}}}),
    [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace orvela
