/*
 * Carries settings between the config store and the texts and boxes of a form. Loading gives each
 * key a fallback and then fits the end hour to the start hour. Saving reads the texts back in a
 * fixed order and stops at the first unreadable one; save_settings stores what was gathered and
 * judges completeness by the last key. That order therefore ties the two functions together: a key
 * added after "pdf_filename" would make save_settings report false.
 */
#include "core/desktop/settings_form.h"

#include "core/desktop/hour_text.h"
#include "core/desktop/whole_number.h"

namespace orvela::desktop {

namespace {

constexpr int DEFAULT_START_HOUR = 8;
constexpr int DEFAULT_END_HOUR = 18;
constexpr int LAST_HOUR = 23;
constexpr std::string_view PDF_ENDING = ".pdf";

bool stored_flag(const ConfigManager& config, std::string_view key, bool absent) {
    const std::optional<ConfigValue> value = config.get(key);
    // A value of another type, such as the text "true", counts as absent.
    return value && value->is_boolean() ? value->get<bool>() : absent;
}

// A stored value as a text field shows it: text as it is, anything else as JSON.
std::string stored_text(const ConfigManager& config, std::string_view key,
                        std::string_view absent) {
    const std::optional<ConfigValue> value = config.get(key);
    // Null counts as absent, but a stored empty text is kept. A stored number 2026 shows as
    // "2026".
    if (!value || value->is_null())
        return std::string(absent);
    return value->is_string() ? value->get<std::string>() : value->dump();
}

// A stored hour as a whole number, or `absent` when it is none.
int stored_hour(const ConfigManager& config, std::string_view key, int absent) {
    const std::optional<ConfigValue> value = config.get(key);
    return value ? stored_whole_number(*value).value_or(absent) : absent;
}

}  // namespace

SettingsForm settings_form_from_store(const ConfigManager& config, std::string_view local_time_zone,
                                      int current_year) {
    SettingsForm form;
    // Read before the hours, because their texts are written in this form.
    form.use_24hr_clock = stored_flag(config, "use_24hr_clock", false);
    const std::string year = std::to_string(current_year);
    form.year = stored_text(config, "default_year", year);

    int start = stored_hour(config, "start_hour", DEFAULT_START_HOUR);
    if (start < 0 || start > LAST_HOUR)
        start = DEFAULT_START_HOUR;
    // Only a negative end falls back to 18; one above 23 is lowered to 23 when it is formatted.
    int end = stored_hour(config, "end_hour", DEFAULT_END_HOUR);
    if (end < 0)
        end = DEFAULT_END_HOUR;
    form.start_hour = format_hour(start, form.use_24hr_clock);
    form.end_hour = format_hour(std::min(end, LAST_HOUR), form.use_24hr_clock);
    // The result can be used unchecked because the start text was written from an hour in 0..23.
    // With start 8 and end 23, the options run from 16 to 20, so the end becomes 18.
    form.end_hour =
        update_end_hour_options(form.start_hour, form.end_hour, form.use_24hr_clock)->end_text;

    form.timezone = stored_text(config, "timezone", "");
    // A stored but empty zone is replaced as well, not only a missing one.
    if (form.timezone.empty())
        form.timezone = std::string(local_time_zone);
    form.show_todos = stored_flag(config, "show_todos", true);
    form.week_starts_sunday = stored_flag(config, "week_starts_sunday", false);
    form.show_sync_success_message = stored_flag(config, "show_sync_success_message", false);
    form.full_width_events = stored_flag(config, "full_width_events", false);
    form.daily_note_pages = stored_text(config, "daily_note_pages", "0");
    form.sync_folder = stored_text(config, "sync_folder", "");
    // Needs form.year to be set already: with "2026" the default is "2026 Daily Planner".
    form.pdf_filename = stored_text(config, "pdf_filename", form.year + " Daily Planner");
    form.auto_sync_on_connect = stored_flag(config, "auto_sync_on_connect", true);
    return form;
}

std::vector<std::pair<std::string, ConfigValue>> settings_to_store(const SettingsForm& form) {
    std::vector<std::pair<std::string, ConfigValue>> keys;
    const std::optional<int> year = read_whole_number(form.year);
    // This and the later early returns hand back the keys gathered so far, so an unreadable start
    // hour still leaves "default_year" to be stored.
    if (!year)
        return keys;
    keys.emplace_back("default_year", *year);
    const std::optional<int> start = ampm_to_hour(form.start_hour);
    if (!start)
        return keys;
    keys.emplace_back("start_hour", *start);
    const std::optional<int> end = ampm_to_hour(form.end_hour);
    if (!end)
        return keys;
    keys.emplace_back("end_hour", *end);
    keys.emplace_back("timezone", form.timezone);
    keys.emplace_back("show_todos", form.show_todos);
    keys.emplace_back("week_starts_sunday", form.week_starts_sunday);
    keys.emplace_back("use_24hr_clock", form.use_24hr_clock);
    keys.emplace_back("show_sync_success_message", form.show_sync_success_message);
    keys.emplace_back("full_width_events", form.full_width_events);
    // Read late, so an unreadable count holds back only itself, the folder and the file name; the
    // nine keys before it are returned.
    const std::optional<int> note_pages = read_whole_number(form.daily_note_pages);
    if (!note_pages)
        return keys;
    keys.emplace_back("daily_note_pages", *note_pages);
    keys.emplace_back("sync_folder", form.sync_folder);
    keys.emplace_back("pdf_filename", std::string(pdf_filename_to_store(form.pdf_filename)));
    return keys;
}

bool save_settings(ConfigManager& config, const SettingsForm& form) {
    auto keys = settings_to_store(form);
    // The last key is there only when every text before it could be read.
    const bool complete = !keys.empty() && keys.back().first == "pdf_filename";
    // Runs for an incomplete list too, so the readable keys are still stored. `complete` has to be
    // worked out first, as the list is moved away here.
    config.set_many(std::move(keys));
    return complete;
}

std::string_view pdf_filename_to_store(std::string_view name_text) {
    // Takes off one ending only: "plan.pdf.pdf" becomes "plan.pdf". The result is a view of the
    // caller's text, so settings_to_store copies it into a string.
    if (name_text.ends_with(PDF_ENDING))
        name_text.remove_suffix(PDF_ENDING.size());
    return name_text;
}

}  // namespace orvela::desktop
