// What a Generate or Sync run takes from the settings: the planner's layout, the year, the
// time zone and the calendars with their colours. Stored values of the wrong type or out of
// range read as the store's defaults.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/config_manager.h"
#include "core/planner/device_profile.h"
#include "core/planner/enhanced_planner_generator.h"
#include "core/planner/planner_settings.h"

namespace orvela {

// The calendars' addresses in list order (empty addresses left out) and the colour of each
// address; when two entries share an address the later colour wins.
struct StoredCalendars {
    std::vector<std::string> sources;
    CalendarColors colors;
};

// Note pages after each daily page: 0 to this, in the window, the settings and the CLI.
inline constexpr int MAX_DAILY_NOTE_PAGES = 5;

// Layout settings for a planner of `year`. Note lines are always drawn. A stored
// `daily_note_pages` outside 0..MAX_DAILY_NOTE_PAGES gives a warning line and the nearest
// value in range. The tablet is stored_device_profile's, its warning going to `warn` (the
// diagnostic lines when not set).
PlannerSettings stored_planner_settings(const ConfigManager& config, int year,
                                        const DeviceProfileWarning& warn = {});
// `device_profile` as stored: nothing when it is missing or null (the default tablet), else
// the name; a value that is not text comes as its JSON form, which names no profile.
std::optional<std::string> stored_device_profile_name(const ConfigManager& config);
// The stored tablet profile, or the default one when none is stored. A stored name that is no
// profile gives one warning line through `warn` and the default.
const DeviceProfile& stored_device_profile(const ConfigManager& config,
                                           const DeviceProfileWarning& warn);
// `default_year`, or the current year when it is not a year from 1 to 9999.
int stored_year(const ConfigManager& config);
// `timezone`, or nothing (use the local zone) when it is null, empty or not text.
std::optional<std::string> stored_time_zone(const ConfigManager& config);
// May take over the older address list and save (see ConfigManager::get_calendars).
StoredCalendars stored_calendars(ConfigManager& config);
// The same from a list of entries: addresses in list order, entries without one left out;
// when two entries share an address the later colour wins.
StoredCalendars calendar_sources_of(const std::vector<CalendarEntry>& entries);

}  // namespace orvela
