// The hours of the Day Start and Day End pickers as texts: "8am" on the 12-hour clock,
// "08:00" on the 24-hour clock, and the rules that keep the day 8 to 12 hours long.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvela::desktop {

// 0 -> "12am", 1 -> "1am", 12 -> "12pm", 13 -> "1pm".
std::string hour_to_ampm(int hour);
// 8 -> "08:00".
std::string hour_to_24hr(int hour);
std::string format_hour(int hour, bool use_24hr);
// Reads either form back; nullopt when the text cannot be read or the hour is not 0..23.
std::optional<int> ampm_to_hour(std::string_view text);
// The 24 hours 0..23 in one form.
std::vector<std::string> hour_options(bool use_24hr);

struct DayEndChoice {
    std::vector<std::string> options;
    std::string end_text;
    bool operator==(const DayEndChoice&) const = default;
};
// The Day End options start+8 .. start+12 (mod 24) and the end text: kept when it is one of
// them, else start+10 (mod 24). nullopt when the start text cannot be read.
std::optional<DayEndChoice> update_end_hour_options(std::string_view start_text,
                                                    std::string_view end_text, bool use_24hr);

struct HourPickers {
    std::vector<std::string> start_options;
    std::string start_text;
    DayEndChoice end;
    bool operator==(const HourPickers&) const = default;
};
// The 24-hour switch: both hours keep their values, only their form changes. nullopt when
// either text cannot be read (then nothing is to change).
std::optional<HourPickers> switch_hour_form(std::string_view start_text, std::string_view end_text,
                                            bool new_use_24hr);

}  // namespace orvela::desktop
