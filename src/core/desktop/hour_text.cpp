/*
 * Converts hours to picker texts and back, and derives the option lists from them. The functions
 * that work on pickers take texts, read them into hours 0..23 with ampm_to_hour, calculate on the
 * numbers and write them out again with format_hour. End hours wrap at midnight, so an end can be
 * a smaller number than its start.
 */
#include "core/desktop/hour_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/desktop/whole_number.h"

namespace orvela::desktop {

namespace {

constexpr int HOURS_PER_DAY = 24;
// The Day End options lie 8 to 12 hours after the start; a reset puts the end 10 hours after.
constexpr int SHORTEST_DAY = 8;
constexpr int LONGEST_DAY = 12;
constexpr int RESET_DAY = 10;

// Both branches of ampm_to_hour pass through this range check: "25:00" is refused here, and so is
// "13pm", which read_ampm turns into 25.
std::optional<int> hour_in_day(std::optional<int> hour) {
    if (!hour || *hour < 0 || *hour >= HOURS_PER_DAY)
        return std::nullopt;
    return hour;
}

std::string lower_case(std::string_view text) {
    std::string lower(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// A 12-hour text: "12am" and "12pm" by name, "{n}am" as n, any other "{n}xx" as n + 12 unless
// n is 12.
std::optional<int> read_ampm(std::string_view text) {
    const std::string lower = lower_case(text);
    if (lower == "12am")
        return 0;
    if (lower == "12pm")
        return 12;
    // Without this check, size() - 2 would wrap around on a shorter text.
    if (lower.size() < 2)
        return std::nullopt;
    const std::string_view suffix = std::string_view(lower).substr(lower.size() - 2);
    const std::optional<int> number =
        read_whole_number(std::string_view(lower).substr(0, lower.size() - 2));
    if (!number)
        return std::nullopt;
    if (suffix == "am" || *number == 12)
        return number;
    // "3pm" gives 3 + 12 = 15.
    return *number + 12;
}

}  // namespace

std::string hour_to_ampm(int hour) {
    if (hour == 0)
        return "12am";
    if (hour < 12)
        return std::to_string(hour) + "am";
    if (hour == 12)
        return "12pm";
    return std::to_string(hour - 12) + "pm";
}

std::string hour_to_24hr(int hour) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:00", hour);
    return text;
}

std::string format_hour(int hour, bool use_24hr) {
    return use_24hr ? hour_to_24hr(hour) : hour_to_ampm(hour);
}

std::optional<int> ampm_to_hour(std::string_view text) {
    // A colon selects the 24-hour reading, and only the part before it counts: "08:00" is read
    // from "08".
    const auto colon = text.find(':');
    if (colon != std::string_view::npos)
        return hour_in_day(read_whole_number(text.substr(0, colon)));
    return hour_in_day(read_ampm(text));
}

std::vector<std::string> hour_options(bool use_24hr) {
    std::vector<std::string> options;
    for (int hour = 0; hour < HOURS_PER_DAY; ++hour)
        options.push_back(format_hour(hour, use_24hr));
    return options;
}

std::optional<DayEndChoice> update_end_hour_options(std::string_view start_text,
                                                    std::string_view end_text, bool use_24hr) {
    const std::optional<int> start = ampm_to_hour(start_text);
    if (!start)
        return std::nullopt;
    DayEndChoice choice;
    // A start of 16 gives 24 to 28, which wrap to 0, 1, 2, 3 and 4.
    for (int length = SHORTEST_DAY; length <= LONGEST_DAY; ++length)
        choice.options.push_back(format_hour((*start + length) % HOURS_PER_DAY, use_24hr));
    // Texts are compared, not hours, so `end_text` must already be in the form `use_24hr` asks
    // for: "18:00" is not found among "4pm" to "8pm" and would be reset.
    const bool offered =
        std::find(choice.options.begin(), choice.options.end(), end_text) != choice.options.end();
    choice.end_text = offered ? std::string(end_text)
                              : format_hour((*start + RESET_DAY) % HOURS_PER_DAY, use_24hr);
    return choice;
}

std::optional<HourPickers> switch_hour_form(std::string_view start_text, std::string_view end_text,
                                            bool new_use_24hr) {
    const std::optional<int> start = ampm_to_hour(start_text);
    const std::optional<int> end = ampm_to_hour(end_text);
    if (!start || !end)
        return std::nullopt;
    HourPickers pickers;
    pickers.start_options = hour_options(new_use_24hr);
    pickers.start_text = format_hour(*start, new_use_24hr);
    // The result has a value because the start text was just written from an hour in range.
    // `end_text` is still in the form it came in, so the end chosen here can be a reset one and
    // only the options are kept.
    pickers.end = *update_end_hour_options(pickers.start_text, end_text, new_use_24hr);
    // The end keeps its hour even when the options would reset it.
    pickers.end.end_text = format_hour(*end, new_use_24hr);
    return pickers;
}

}  // namespace orvela::desktop
