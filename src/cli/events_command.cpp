#include "cli/events_command.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>

#include "cli/calendar_sources.h"
#include "cli/cli_error.h"
#include "core/calendar/calendar_fetcher.h"
#include "core/calendar/event_json.h"
#include "core/calendar/time_zone.h"
#include "core/utils/clock.h"
#include "core/utils/diagnostics.h"

namespace orvela::cli {

namespace {

struct EventsOptions {
    std::vector<std::string> calendars;
    int year = 0;
    std::string timezone = std::string(DEFAULT_TIME_ZONE);
};

int current_year() {
    const auto now = std::chrono::system_clock::to_time_t(system_clock()->now());
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

void run(const EventsOptions& options) {
    const int year = options.year ? options.year : current_year();
    if (year < 1 || year > 9999)
        throw CliError("the year must lie between 1 and 9999");
    if (!Zone::find_iana(options.timezone)) {
        diagnostic("Warning: Unknown time zone \"" + options.timezone + "\"; using " +
                   std::string(DEFAULT_TIME_ZONE));
    }
    if (!daylight_saving_rules_known(options.timezone, year)) {
        diagnostic(
            "Warning: The time-zone database holds no daylight-saving rules after 2037; "
            "times in " +
            std::to_string(year) + " may be an hour off");
    }
    const CalendarSources calendars = parse_calendar_sources(options.calendars);
    const CalendarFetcher fetcher;
    const DayMap day_map =
        fetcher.fetch_multiple_calendars(calendars.sources, options.timezone, year);
    std::cout << dump_ascii_json(day_map_to_json(day_map)) << "\n";
    std::cout.flush();
}

}  // namespace

void add_events_command(CLI::App& app) {
    auto options = std::make_shared<EventsOptions>();
    CLI::App* command = app.add_subcommand(
        "events", "Load calendar sources and print the day map of one year as JSON.");
    command
        ->add_option("--calendar", options->calendars,
                     "Calendar source: an https://, http:// or webcal:// feed or a file:// "
                     "address, optionally followed by =#RRGGBB (repeatable, in order)")
        ->required();
    command->add_option("--year", options->year, "Planner year, 1 to 9999 (default: this year)");
    command->add_option("--timezone", options->timezone, "IANA time-zone name of the planner")
        ->capture_default_str();
    command->callback([options] { run(*options); });
}

}  // namespace orvela::cli
