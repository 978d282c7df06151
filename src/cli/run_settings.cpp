/*
 * Settles the calendars, year and tablet of a run: the command line comes first, then the stored
 * settings, and for the tablet a built-in default last. A year out of range, an unknown tablet or
 * an unusable planner name leaves as a CliError. The tablet is resolved before
 * run_planner_settings is called, which then puts it into the stored layout settings.
 */
#include "cli/run_settings.h"

#include <filesystem>

#include "cli/calendar_sources.h"
#include "cli/cli_error.h"
#include "core/config/stored_run_settings.h"
#include "core/utils/diagnostics.h"

namespace orvela::cli {

RunCalendars resolve_calendars(const std::vector<std::string>& values, ConfigManager& config) {
    // Given values replace the stored calendars as a whole; the two lists are not merged.
    if (values.empty()) {
        StoredCalendars stored = stored_calendars(config);
        return {std::move(stored.sources), std::move(stored.colors)};
    }
    CalendarSources given = parse_calendar_sources(values);
    return {std::move(given.sources), CalendarColors(given.colors.begin(), given.colors.end())};
}

int resolve_year(const std::optional<int>& value, const ConfigManager& config) {
    const int year = value.value_or(stored_year(config));
    // Checked after the fallback, so a stored year of 0 or 10000 is refused just like one from
    // --year.
    if (year < 1 || year > 9999)
        throw CliError("the year must lie between 1 and 9999");
    return year;
}

void add_device_option(CLI::App& command, std::string& value) {
    std::string profiles = device_profile_help();
    // pop_back needs a non-empty string, so device_profile_help must give at least one character,
    // and its last one must be the line end.
    profiles.pop_back();  // the last line end
    command
        .add_option("--device", value,
                    "Tablet the pages are sized for (default: the stored device_profile, else " +
                        std::string(DEFAULT_DEVICE_PROFILE.name) + "):\n" + profiles)
        ->option_text("PROFILE")
        ->check(CLI::Validator(
            [](std::string& name) -> std::string {
                // CLI11 reads an empty result as "accepted" and any other text as the error to
                // show.
                if (find_device_profile(name))
                    return {};
                return "unknown tablet profile \"" + name + "\" (give " + device_profile_names() +
                       ")";
            },
            ""));
}

// The result is a reference and sync passes its address on, so the profiles that
// find_device_profile points to must outlive the run.
const DeviceProfile& resolve_device_profile(const std::string& value, const ConfigManager& config) {
    if (!value.empty()) {
        if (const DeviceProfile* profile = find_device_profile(value))
            return *profile;
        throw CliError("unknown tablet profile \"" + value + "\" (give " + device_profile_names() +
                       ")");
    }
    const std::optional<std::string> stored = stored_device_profile_name(config);
    if (!stored)
        return DEFAULT_DEVICE_PROFILE;
    if (const DeviceProfile* profile = find_device_profile(*stored))
        return *profile;
    throw CliError("the stored device_profile \"" + *stored + "\" is no tablet profile (give " +
                   device_profile_names() + ")");
}

std::filesystem::path stored_planner_path(const ConfigManager& config, int year) {
    try {
        return config.get_pdf_path(year);
    } catch (const std::runtime_error& error) {
        throw CliError(error.what());  // a stored planner name that is not a file name
    }
}

PlannerSettings run_planner_settings(const ConfigManager& config, int year,
                                     const DeviceProfile& device) {
    // A stored profile that --device replaces is not warned about.
    PlannerSettings settings = stored_planner_settings(config, year, [](const std::string&) {});
    // Set after the stored settings are loaded; the other way round, the loaded settings would
    // overwrite the resolved tablet.
    settings.device = device;
    return settings;
}

}  // namespace orvela::cli
