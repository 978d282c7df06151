// The Settings and Sync panels' values: what each control shows when the window is built, and
// how the panel's texts are stored back.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config/config_json.h"
#include "core/config/config_manager.h"

namespace orvela::desktop {

// The texts and boxes of the Settings and Sync panels.
struct SettingsForm {
    std::string year;
    std::string start_hour;
    std::string end_hour;
    std::string timezone;
    bool show_todos = true;
    bool week_starts_sunday = false;
    bool use_24hr_clock = false;
    bool show_sync_success_message = false;
    bool full_width_events = false;
    std::string daily_note_pages;
    std::string sync_folder;
    std::string pdf_filename;
    bool auto_sync_on_connect = true;
    bool operator==(const SettingsForm&) const = default;
};

// What each control shows at build: the stored values or their defaults, an end hour of 24 or
// more shown as 23, then the Day End reset rule. `local_time_zone` stands in when no time zone
// is stored; `current_year` when no year is.
SettingsForm settings_form_from_store(const ConfigManager& config, std::string_view local_time_zone,
                                      int current_year);

// The twelve keys in their save order, stopping before the first key whose text cannot be read
// (Year or note pages not a whole number, an hour text that cannot be read).
std::vector<std::pair<std::string, ConfigValue>> settings_to_store(const SettingsForm& form);

// Stores settings_to_store in that order, in one write of the file; false when it stopped
// before the last key. A file that cannot be written throws std::runtime_error, as set does.
bool save_settings(ConfigManager& config, const SettingsForm& form);

// The Name text without a final lower-case ".pdf"; any other ending stays.
std::string_view pdf_filename_to_store(std::string_view name_text);

// The time zones the Timezone box offers, in their order.
inline constexpr std::array<std::string_view, 38> TIME_ZONE_CHOICES = {
    "America/Anchorage",   "America/Buenos_Aires",
    "America/Chicago",     "America/Denver",
    "America/Edmonton",    "America/Los_Angeles",
    "America/Mexico_City", "America/New_York",
    "America/Phoenix",     "America/Sao_Paulo",
    "America/Toronto",     "America/Vancouver",
    "Asia/Bangkok",        "Asia/Dubai",
    "Asia/Hong_Kong",      "Asia/Kolkata",
    "Asia/Seoul",          "Asia/Shanghai",
    "Asia/Singapore",      "Asia/Tokyo",
    "Australia/Brisbane",  "Australia/Melbourne",
    "Australia/Sydney",    "Europe/Amsterdam",
    "Europe/Athens",       "Europe/Berlin",
    "Europe/Brussels",     "Europe/Istanbul",
    "Europe/London",       "Europe/Madrid",
    "Europe/Paris",        "Europe/Rome",
    "Europe/Stockholm",    "Europe/Vienna",
    "Europe/Warsaw",       "Pacific/Auckland",
    "Pacific/Honolulu",    "UTC"};

// The years the Year box offers: ten fixed years.
inline constexpr std::array<std::string_view, 10> YEAR_CHOICES = {
    "2026", "2027", "2028", "2029", "2030", "2031", "2032", "2033", "2034", "2035"};

// The note-page counts the box offers.
inline constexpr std::array<std::string_view, 6> NOTE_PAGE_CHOICES = {"0", "1", "2", "3", "4", "5"};

}  // namespace orvela::desktop
