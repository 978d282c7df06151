// The full program reads calendars and uses the platform's credential store itself.
#include <iostream>

#include "cli/cli_error.h"
#include "cli/program_hooks.h"
#include "cli/run_settings.h"
#include "cli/time_zone_options.h"
#include "core/calendar/calendar_fetcher.h"
#include "core/config/fallback_credential_store.h"
#include "core/utils/diagnostics.h"
#ifdef ORVELA_HAVE_PLATFORM
#include "platform/keychain_credential_store.h"
#endif

namespace orvela::cli {

// Lets `generate` check its time zone option through the hook, without naming the calendar code
// itself.
const CLI::Validator& time_zone_check() {
    return known_time_zone();
}

// The choice is made when the program is built, not while it runs.
std::shared_ptr<CredentialStore> program_credential_store() {
#ifdef ORVELA_HAVE_PLATFORM
    return platform::make_platform_credential_store();
#else
    return std::make_shared<FallbackCredentialStore>(nullptr);
#endif
}

// Fails only when no source could be read. With three sources of which one fails, the result holds
// the events of the other two and one warning is printed.
DayMap load_calendar_day_map(const std::vector<std::string>& sources, const std::string& timezone,
                             const ConfigManager& config, int year) {
    CalendarFetchResult fetched =
        CalendarFetcher().fetch_calendars(sources, resolve_time_zone(timezone, config), year);
    // An empty planner must not replace a full one when no calendar could be read.
    if (fetched.all_failed()) {
        throw CliError("no calendar could be loaded (" + fetched.failed_source_list() +
                           "); nothing was written",
                       EXIT_NO_CALENDAR_DATA);
    }
    for (const std::string& source : fetched.failed_sources) {
        // The whole line is made printable, since the source is text from outside.
        std::cerr << printable_message("orvela-cli: warning: calendar " + source +
                                       " could not be loaded; the planner leaves out its events")
                  << "\n";
    }
    // The move is needed: `day_map` is a member of a local object, so a plain return would copy
    // it.
    return std::move(fetched.day_map);
}

}  // namespace orvela::cli
