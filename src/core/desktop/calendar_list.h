// The calendar list of the window: default colours, the swatch's hover shade, the rows as they
// are stored, and the stored list as it is loaded back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/config_manager.h"

namespace orvela::desktop {

// The colour of a row added when the list holds `row_count` rows: blue, red, green, then grey.
std::string default_calendar_color(std::size_t row_count);
// Each of red, green and blue less 30 (at least 0), as "#" and lower-case hex:
// "#2196F3" -> "#0378d5". A text that is no colour is given back unchanged.
std::string darken_color(std::string_view hex_color);
// "#" and six hexadecimal digits.
bool is_hex_color(std::string_view text);

// A row's texts as the row shows them.
struct CalendarRowText {
    std::string url;
    std::string color;
    std::string name;
};
// The records to store: address and name trimmed, rows with a blank address left out.
std::vector<CalendarEntry> calendars_to_store(const std::vector<CalendarRowText>& rows);
// "Saved {n} calendar(s)".
std::string saved_calendars_line(std::size_t count);
// "Color changed for {first 30 characters of the address}... to {color}" (credentials masked).
std::string color_change_line(std::string_view url, std::string_view color);

struct StoredCalendars {
    std::vector<CalendarEntry> entries;
    std::optional<std::string> error;
};
// The stored records in order, up to the first one that cannot be loaded (not a record, no
// `url`, no `color`, or a colour that is not "#RRGGBB"); `error` then names its position
// (1-based) and its address with credentials masked. Older address-only lists are taken over
// as ConfigManager::get_calendars does (which throws std::runtime_error when that cannot be
// saved).
StoredCalendars load_stored_calendars(ConfigManager& config);

}  // namespace orvela::desktop
