/*
 * Loads the calendars for one year and prints their events as a JSON day map. Options left out are
 * resolved against the stored settings, then one fetch yields the day map, the list of failed
 * sources and the report. Standard output receives only the JSON, while the report and errors go
 * to standard error, so the output can be piped even with the report switched on. A successful run
 * ends the process directly and does not return to the parser.
 */
#include "cli/events_command.h"

#include <iostream>
#include <memory>
#include <optional>

#include "cli/cli_error.h"
#include "cli/cli_main.h"
#include "cli/config_command.h"
#include "cli/run_settings.h"
#include "cli/time_zone_options.h"
#include "core/calendar/calendar_fetcher.h"
#include "core/calendar/event_json_writer.h"
#include "core/calendar/import_report_text.h"
#include "core/calendar/time_zone.h"
#include "core/utils/clock.h"
#include "core/utils/diagnostics.h"

namespace orvela::cli {

namespace {

// `year` is optional so that a year left out differs from any number given. For `timezone` and
// `config_path` an empty string plays that part.
struct EventsOptions {
    std::string config_path;
    std::vector<std::string> calendars;
    std::optional<int> year;
    std::string timezone;
    bool report = false;
};

void run(const EventsOptions& options) {
    const std::unique_ptr<ConfigManager> config = open_config(options.config_path);
    // The year and zone are settled before the fetch, which needs both: they go into the same call
    // as the sources.
    const int year = resolve_year(options.year, *config);
    const std::string timezone = resolve_time_zone(options.timezone, *config);
    const RunCalendars calendars = resolve_calendars(options.calendars, *config);
    const CalendarFetcher fetcher;
    const CalendarFetchResult fetched = fetcher.fetch_calendars(calendars.sources, timezone, year);
    // After the loading's own lines, before any error: it tells why a calendar gave nothing.
    if (options.report) {
        std::cerr << "import report (" << year << ", " << safe_for_terminal(timezone) << ")\n"
                  << import_report_text(fetched.report);
        std::cerr.flush();
    }
    // An empty day map would read as "no events" to a script: say that nothing could be loaded.
    if (fetched.all_failed()) {
        // Thrown before anything is written to standard output, so a failed run prints no JSON. If
        // only some sources fail, the run goes on with the events of the others.
        throw CliError("no calendar could be loaded (" + fetched.failed_source_list() + ")",
                       EXIT_NO_CALENDAR_DATA);
    }
    write_day_map_json(std::cout, fetched.day_map);
    std::cout << "\n";
    // This wait must come before `end_successful_run`, which ends the process without destructors
    // and would cut off cache files still being written.
    fetched.wait_for_cache_writes();  // written while the day map was printed
    end_successful_run();
}

}  // namespace

void add_events_command(CLI::App& app) {
    // The options outlive this function because the callback holds a share of them. The parser
    // stores the values through references into this object.
    auto options = std::make_shared<EventsOptions>();
    CLI::App* command = app.add_subcommand(
        "events", "Load calendar sources and print the day map of one year as JSON.");
    command->add_option("--calendar", options->calendars,
                        "Calendar source: an https://, http:// or webcal:// feed or a file:// "
                        "address, optionally followed by =#RRGGBB (repeatable, in order; default: "
                        "the stored calendars)");
    command->add_option("--year", options->year,
                        "Planner year, 1 to 9999 (default: the stored year)");
    command
        ->add_option("--timezone", options->timezone,
                     "IANA time-zone name (default: the stored zone, else this machine's)")
        ->check(known_time_zone());
    command->add_flag("--report", options->report,
                      "Print on standard error, per calendar, what became of its events: read, "
                      "made into occurrences, outside the year, skipped and why, time zones "
                      "guessed, and whether the cache stood in");
    add_config_file_option(*command, options->config_path);
    command->footer(
        "Calendars that cannot be loaded are named on standard error; the day map leaves out "
        "their events.\n"
        "Exit codes: 0 printed, 5 no calendar could be loaded (nothing printed), 2 bad options "
        "or settings, 1 any other failure.");
    command->callback([options] { run(*options); });
}

}  // namespace orvela::cli
