// What a run of `generate`, `events` or `sync` takes from the command line, falling back to
// the stored settings: the calendars with their colours, the year and the tablet (the time
// zone is in time_zone_options.h).
#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/config/config_manager.h"
#include "core/planner/enhanced_planner_generator.h"

namespace orvela::cli {

struct RunCalendars {
    std::vector<std::string> sources;
    CalendarColors colors;
};

// The --calendar values (SOURCE or SOURCE=#RRGGBB) when any are given, else the stored
// calendars with their colours.
RunCalendars resolve_calendars(const std::vector<std::string>& values, ConfigManager& config);

// --year when given (checked to lie in 1..9999), else the stored year.
int resolve_year(const std::optional<int>& value, const ConfigManager& config);

// Adds --device PROFILE to a subcommand, with the profiles in its help.
void add_device_option(CLI::App& command, std::string& value);
// --device when given, else the stored `device_profile`, else the default tablet. A stored
// value that names no profile is an error (exit 2) naming the profiles.
const DeviceProfile& resolve_device_profile(const std::string& value, const ConfigManager& config);
// Layout settings from the store for `year` on `device` (a stored profile has been checked
// by resolve_device_profile, or --device replaces it).
// Where the planner of `year` is written from the settings; a stored planner name that is not
// a file name is a CliError.
std::filesystem::path stored_planner_path(const ConfigManager& config, int year);

PlannerSettings run_planner_settings(const ConfigManager& config, int year,
                                     const DeviceProfile& device);

}  // namespace orvela::cli
