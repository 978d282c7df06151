/*
 * Turns raw stored values into typed ones, so that a value of the wrong type ends in a default or
 * in nothing instead of an exception. The getters read a key through ConfigManager::get and pass
 * the optional value through whole_number, yes_no or a check of their own. A number that does not
 * fit is dropped for the fallback, except in note_pages, which clamps it. stored_planner_settings
 * gathers the results but takes its year from the caller, so stored_year is a separate call.
 */
#include "core/config/stored_run_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "core/utils/diagnostics.h"

namespace orvela {

namespace {

// A whole number: a JSON number, or text holding one (as a window field may store it);
// anything else gives nothing.
std::optional<long long> whole_number(const std::optional<ConfigValue>& value) {
    if (!value)
        return std::nullopt;
    long long number = 0;
    // is_number_integer() is true for unsigned values as well, so this test has to come first.
    if (value->is_number_unsigned()) {
        // Beyond the signed range it would wrap to a negative number.
        const auto unsigned_number = value->get<unsigned long long>();
        // The cap lies above the ranges used here (the highest end is 9999), so a capped number
        // still fails a range check and note_pages still clamps it to its upper end.
        number = unsigned_number > 1000000000ULL ? 1000000000LL
                                                 : static_cast<long long>(unsigned_number);
    } else if (value->is_number_integer()) {
        number = value->get<long long>();
    } else if (value->is_number_float()) {
        const double real = value->get<double>();
        // 8.0 is taken as 8, while 8.5 gives nothing. The bound also keeps the cast below defined,
        // as converting a double beyond the range of long long is not.
        if (!std::isfinite(real) || real != std::trunc(real) || std::fabs(real) > 1e9) {
            return std::nullopt;
        }
        number = static_cast<long long>(real);
    } else if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        // The end is compared as well because from_chars stops quietly at the first character that
        // is no digit: "8" gives 8, but "8h" gives nothing. Empty text, a leading space and an
        // overflow give nothing too.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return number;
}

// A whole number from `low` to `high`, else nothing.
std::optional<int> whole_number(const std::optional<ConfigValue>& value, int low, int high) {
    const std::optional<long long> number = whole_number(value);
    // Compared as long long, before narrowing, so a large number cannot turn into one that fits.
    if (!number || *number < low || *number > high)
        return std::nullopt;
    return static_cast<int>(*number);
}

// The stored number of note pages; one beyond the range is brought to its nearest end, with a
// line, so that a hand-edited 7 does not silently become 0.
int note_pages(const ConfigManager& config) {
    const std::optional<ConfigValue> stored = config.get("daily_note_pages");
    const std::optional<long long> number = whole_number(stored);
    // A missing or unreadable value gives 0 without a line; the warning is for numbers out of
    // range.
    if (!number)
        return 0;
    // With a maximum of 5, a stored 7 becomes 5 and a stored -2 becomes 0.
    const long long pages = std::clamp<long long>(*number, 0, MAX_DAILY_NOTE_PAGES);
    // `stored` holds a value here, since `number` was read from it. Text is taken directly because
    // dump() would put it in JSON quotes.
    if (pages != *number) {
        // Shown as written: a huge number was read capped.
        const std::string shown = stored->is_string() ? stored->get<std::string>() : stored->dump();
        diagnostic("Warning: The stored daily_note_pages " + shown + " lies outside 0 to " +
                   std::to_string(MAX_DAILY_NOTE_PAGES) + "; using " + std::to_string(pages));
    }
    return static_cast<int>(pages);
}

// A number out of range gives the fallback, not the nearest end: a start_hour of 25 becomes 8, not
// 23.
int whole_number(const ConfigManager& config, const char* key, int low, int high, int fallback) {
    return whole_number(config.get(key), low, high).value_or(fallback);
}

bool yes_no(const ConfigManager& config, const char* key, bool fallback) {
    const std::optional<ConfigValue> value = config.get(key);
    if (!value)
        return fallback;
    if (value->is_boolean())
        return value->get<bool>();
    // Zero is false and another number true. Text is not interpreted, so a stored "true" gives the
    // fallback.
    if (value->is_number())
        return value->get<double>() != 0;
    return fallback;
}

}  // namespace

PlannerSettings stored_planner_settings(const ConfigManager& config, int year,
                                        const DeviceProfileWarning& warn) {
    PlannerSettings settings;
    settings.year = year;
    settings.start_hour = whole_number(config, "start_hour", 0, 23, 8);
    settings.end_hour = whole_number(config, "end_hour", 0, 23, 18);
    settings.show_todos = yes_no(config, "show_todos", true);
    settings.week_starts_sunday = yes_no(config, "week_starts_sunday", false);
    settings.use_24hr_clock = yes_no(config, "use_24hr_clock", false);
    settings.daily_note_pages = note_pages(config);
    settings.show_note_lines = true;
    settings.full_width_events = yes_no(config, "full_width_events", false);
    // An empty `warn` tests false and calling it would throw, so a callable one is put in its
    // place.
    settings.device = stored_device_profile(
        config, warn ? warn : [](const std::string& line) { diagnostic(line); });
    return settings;
}

std::optional<std::string> stored_device_profile_name(const ConfigManager& config) {
    const std::optional<ConfigValue> value = config.get("device_profile");
    if (!value || value->is_null())
        return std::nullopt;
    // A stored 5 becomes the text "5", so it goes through the profile lookup and its warning
    // instead of passing for no choice.
    return value->is_string() ? value->get<std::string>() : value->dump();
}

const DeviceProfile& stored_device_profile(const ConfigManager& config,
                                           const DeviceProfileWarning& warn) {
    const std::optional<std::string> name = stored_device_profile_name(config);
    // Without a stored name the lookup is skipped, so `warn` is not called.
    return name ? device_profile_or_default(*name, warn) : DEFAULT_DEVICE_PROFILE;
}

int stored_year(const ConfigManager& config) {
    if (auto year = whole_number(config.get("default_year"), 1, 9999))
        return *year;
    // The time comes from the config's clock, not straight from the system, and is read in the
    // local zone, which decides the year around New Year. tm_year counts from 1900, so 126 means
    // 2026.
    const std::time_t now = std::chrono::system_clock::to_time_t(config.clock().now());
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

std::optional<std::string> stored_time_zone(const ConfigManager& config) {
    const std::optional<ConfigValue> zone = config.get("timezone");
    // The type is tested before get_ref, which throws on a value that is not text.
    if (!zone || !zone->is_string() || zone->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return zone->get<std::string>();
}

StoredCalendars stored_calendars(ConfigManager& config) {
    return calendar_sources_of(config.get_calendars());
}

StoredCalendars calendar_sources_of(const std::vector<CalendarEntry>& entries) {
    StoredCalendars result;
    for (const CalendarEntry& entry : entries) {
        if (entry.url.empty())
            continue;
        result.sources.push_back(entry.url);
        // An entry without a colour leaves the map alone, so a colour set by an earlier entry with
        // the same address stays. The address itself is listed again.
        if (!entry.color.empty())
            result.colors[entry.url] = entry.color;
    }
    return result;
}

}  // namespace orvela
