// `orvela-cli events` as a script runs it, and the --calendar SOURCE[=#RRGGBB] values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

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

    // The report still comes, before the error line: it tells why.
    const CliRun reported = run_cli(home, "events --calendar " + missing + " --year 2025 --report");
    EXPECT_EQ(reported.exit_code, 5) << reported.err;
    EXPECT_EQ(reported.out, "");
    const size_t report_at = reported.err.find(
        "calendar 1 of 1: " + missing + "\n  result: the source failed and has no fresh cache\n");
    ASSERT_NE(report_at, std::string::npos) << reported.err;
    EXPECT_LT(report_at, reported.err.find("orvela-cli: error: no calendar could be loaded"));
}

// --report adds the report to standard error, after the loading's own lines, and changes
// nothing on standard output. Addresses show no credentials and feed text no control codes.
TEST(EventsCommand, ReportGoesToStandardErrorAndLeavesTheDayMapAsItWas) {
    testing::TempHome home;
    const std::string club = "file://" ORVELA_TEST_DATA_DIR "/calendar/club_broken_rules.ics";
    const std::string own_file = home.path().string() + "/own.ics";
    testing::write_file(own_file,
                        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                        "SUMMARY:Dentist\r\nDTSTART;TZID=\"Room\x1b[2J\":20250310T090000\r\n"
                        "END:VEVENT\r\nEND:VCALENDAR\r\n");
    const std::string own = "file://" + own_file;
    // Loopback, a port where nothing listens: the load fails at once.
    const std::string secret = "http://user:secret@127.0.0.1:9/private.ics";
    const std::string arguments = "events --calendar " + club + " --calendar " + own +
                                  " --calendar " + secret + " --year 2025 --timezone Europe/Berlin";

    const CliRun plain = run_cli(home, arguments);
    const CliRun reported = run_cli(home, arguments + " --report");
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(reported.exit_code, 0) << reported.err;
    EXPECT_EQ(reported.out, plain.out);
    // The failed connection's wording is curl's, with the time it took.
    const auto steady = [](const std::string& text) {
        return std::regex_replace(text, std::regex("after [0-9]+ ms"), "after N ms");
    };
    const std::string plain_err = steady(plain.err);
    const std::string reported_err = steady(reported.err);
    ASSERT_EQ(reported_err.substr(0, plain_err.size()), plain_err);
    const std::string report =
        std::regex_replace(reported_err.substr(plain_err.size()), std::regex("  error: [^\n]*\n"),
                           "  error: (how the connection failed)\n");
    EXPECT_EQ(report,
              "import report (2025, Europe/Berlin)\n"
              "calendar 1 of 3: " +
                  club +
                  "\n"
                  "  result: read from the source\n"
                  "  events read: 11 (series 3, changes to occurrences 2)\n"
                  "  occurrences made: 6\n"
                  "  outside the year: 2\n"
                  "  skipped: 7 (no start 1, no title 1, unreadable date 2, refused rule 2, "
                  "cancelled 1)\n"
                  "  times without a zone: Europe/Amsterdam\n"
                  "  time zones by fallback: 0\n"
                  "calendar 2 of 3: " +
                  own +
                  "\n"
                  "  result: read from the source\n"
                  "  events read: 1 (series 0, changes to occurrences 0)\n"
                  "  occurrences made: 1\n"
                  "  outside the year: 0\n"
                  "  skipped: 0\n"
                  "  times without a zone: Europe/Berlin\n"
                  "  time zones by fallback: 1\n"
                  "    \"Room\\x1B[2J\" -> Europe/Berlin (unknown)\n"
                  "calendar 3 of 3: http://***@127.0.0.1:9/private.ics\n"
                  "  result: the source failed and has no fresh cache\n"
                  "  error: (how the connection failed)\n"
                  "  occurrences from the cache: 0\n");
    EXPECT_EQ(reported.err.find("secret"), std::string::npos) << reported.err;
    EXPECT_EQ(reported.err.find('\x1b'), std::string::npos) << reported.err;

    // Within the hour, a source that has gone is stood in for by its cache.
    std::filesystem::remove(own_file);
    const CliRun cached = run_cli(home, "events --calendar " + own +
                                            " --year 2025 --timezone "
                                            "Europe/Berlin --report");
    EXPECT_EQ(cached.exit_code, 0) << cached.err;
    EXPECT_EQ(
        cached.out,
        run_cli(home, "events --calendar " + own + " --year 2025 --timezone Europe/Berlin").out);
    EXPECT_NE(cached.err.find("calendar 1 of 1: " + own +
                              "\n"
                              "  result: the source failed; its cache stood in\n"
                              "  error: Cannot open " +
                              own_file +
                              ": No such file or directory\n"
                              "  occurrences from the cache: 1\n"),
              std::string::npos)
        << cached.err;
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
