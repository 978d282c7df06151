// What the two programs behind `orvela-cli` do differently. The full program reads calendars
// and uses the platform's credential store itself; the quick one, which writes a planner from
// a day map without loading the network, calendar and credential libraries, hands the whole
// command line over to the full program the moment it needs either. Each program defines
// these functions once.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar/day_map.h"
#include "core/config/config_manager.h"
#include "core/config/credential_store.h"

namespace orvela::cli {

// The check of `generate --timezone` while the command line is read.
const CLI::Validator& time_zone_check();

// The credential store the settings are opened with.
std::shared_ptr<CredentialStore> program_credential_store();

// The day map of `year` from the calendar `sources`, in the zone `timezone` (the --timezone
// value, or empty for the stored or local zone). Names the sources that could not be loaded
// on standard error; throws CliError (EXIT_NO_CALENDAR_DATA) when none could be.
DayMap load_calendar_day_map(const std::vector<std::string>& sources, const std::string& timezone,
                             const ConfigManager& config, int year);

}  // namespace orvela::cli
