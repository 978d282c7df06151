/*
 * Prepares the window's calendar rows for storing and checks the stored records on their way back.
 * load_stored_calendars works on the raw records, so that record_problem can say what is wrong
 * with the first bad one, and entry_of converts those that passed. is_hex_color and darken_color
 * both go by Color::from_hex, so they agree on what a colour is.
 */
#include "core/desktop/calendar_list.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/desktop/first_characters.h"
#include "core/desktop/whole_number.h"
#include "core/utils/color.h"
#include "core/utils/diagnostics.h"

namespace orvela::desktop {

namespace {

constexpr std::array<std::string_view, 3> FIRST_ROW_COLORS = {"#2196F3", "#F44336", "#4CAF50"};
constexpr std::string_view LATER_ROW_COLOR = "#4A4A4A";
constexpr int DARKEN_STEP = 30;
constexpr std::size_t COLOR_LINE_ADDRESS_CHARACTERS = 30;

// The subtraction is done as int, so 20 - 30 is -10 and becomes 0; in an unsigned char it would
// wrap to 246.
unsigned char darker(unsigned char part) {
    return static_cast<unsigned char>(std::max(0, part - DARKEN_STEP));
}

// Why a stored record cannot be loaded, or nothing when it can.
std::optional<std::string> record_problem(const ConfigValue& record, std::size_t position) {
    // The order of the checks matters: the address must be known to be text before it can be
    // masked and named in the colour messages.
    const std::string calendar = "Calendar " + std::to_string(position);
    if (!record.is_object())
        return calendar + " is not a calendar record";
    const auto url = record.find("url");
    if (url == record.end() || !url->is_string())
        return calendar + " has no address";
    const std::string named = calendar + " (" + mask_credentials(url->get<std::string>()) + ")";
    const auto color = record.find("color");
    if (color == record.end() || !color->is_string())
        return named + " has no colour";
    if (!is_hex_color(color->get<std::string>()))
        return named + " has the colour \"" + color->get<std::string>() +
               "\", which is not # and six hexadecimal digits";
    return std::nullopt;
}

// Call it only for a record that record_problem accepts, as at() throws on a missing key. The name
// is optional: a missing one, or one that is not text, becomes empty.
CalendarEntry entry_of(const ConfigValue& record) {
    const auto name = record.find("name");
    return CalendarEntry{
        record.at("url").get<std::string>(), record.at("color").get<std::string>(),
        name != record.end() && name->is_string() ? name->get<std::string>() : std::string()};
}

}  // namespace

std::string default_calendar_color(std::size_t row_count) {
    // The size test also guards the index: a count of 2 gives the third colour, 3 and above the
    // grey.
    return std::string(row_count < FIRST_ROW_COLORS.size() ? FIRST_ROW_COLORS[row_count]
                                                           : LATER_ROW_COLOR);
}

std::string darken_color(std::string_view hex_color) {
    const std::optional<Color> color = Color::from_hex(hex_color);
    if (!color)
        return std::string(hex_color);
    // Seven characters and the terminating null. For "#2196F3", red 33 becomes 3 (03), green 150
    // becomes 120 (78) and blue 243 becomes 213 (d5).
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", darker(color->r), darker(color->g),
                  darker(color->b));
    return text;
}

bool is_hex_color(std::string_view text) {
    return Color::from_hex(text).has_value();
}

std::vector<CalendarEntry> calendars_to_store(const std::vector<CalendarRowText>& rows) {
    std::vector<CalendarEntry> entries;
    for (const CalendarRowText& row : rows) {
        const std::string_view url = trim_spaces(row.url);
        if (!url.empty())
            entries.push_back({std::string(url), row.color, std::string(trim_spaces(row.name))});
    }
    return entries;
}

std::string saved_calendars_line(std::size_t count) {
    return "Saved " + std::to_string(count) + " calendar(s)";
}

std::string color_change_line(std::string_view url, std::string_view color) {
    // Masked before it is cut, so no part of a password is left where the mask would go.
    return "Color changed for " +
           first_characters(mask_credentials(url), COLOR_LINE_ADDRESS_CHARACTERS) + "... to " +
           std::string(color);
}

StoredCalendars load_stored_calendars(ConfigManager& config) {
    config.get_calendars();  // takes over an older address-only list
    StoredCalendars stored;
    // Read after get_calendars(), so that a list taken over there is already seen here.
    const std::optional<ConfigValue> records = config.get("calendars");
    // A missing list, or a value that is no array, counts as an empty list and not as an error.
    if (!records || !records->is_array())
        return stored;
    for (std::size_t index = 0; index < records->size(); ++index) {
        const ConfigValue& record = (*records)[index];
        // With a bad second record out of three, `entries` holds the first, `error` names Calendar
        // 2 and the third is not looked at.
        stored.error = record_problem(record, index + 1);
        if (stored.error)
            break;
        stored.entries.push_back(entry_of(record));
    }
    return stored;
}

}  // namespace orvela::desktop
