#include "core/desktop/hour_text.h"

namespace orvela::desktop {

std::string hour_to_ampm(int) {
    return {};
}
std::string hour_to_24hr(int) {
    return {};
}
std::string format_hour(int hour, bool use_24hr) {
    return use_24hr ? hour_to_24hr(hour) : hour_to_ampm(hour);
}
std::optional<int> ampm_to_hour(std::string_view) {
    return std::nullopt;
}
std::vector<std::string> hour_options(bool) {
    return {};
}
std::optional<DayEndChoice> update_end_hour_options(std::string_view, std::string_view, bool) {
    return std::nullopt;
}
std::optional<HourPickers> switch_hour_form(std::string_view, std::string_view, bool) {
    return std::nullopt;
}

}  // namespace orvela::desktop
