#include "core/desktop/calendar_list.h"

namespace orvela::desktop {

std::string default_calendar_color(std::size_t) {
    return "#4A4A4A";
}
std::string darken_color(std::string_view hex_color) {
    return std::string(hex_color);
}
bool is_hex_color(std::string_view) {
    return false;
}
std::vector<CalendarEntry> calendars_to_store(const std::vector<CalendarRowText>&) {
    return {};
}
std::string saved_calendars_line(std::size_t) {
    return {};
}
std::string color_change_line(std::string_view, std::string_view) {
    return {};
}
StoredCalendars load_stored_calendars(ConfigManager&) {
    return {};
}

}  // namespace orvela::desktop
